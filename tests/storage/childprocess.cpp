/*
 * Starts the helper binary with a job name and a folder in two environment variables, reads its
 * output by lines and kills it on request. In the started process registerChildJob compares its
 * name with the job variable: on a match it runs the job and ends the process, otherwise it
 * returns true and the program goes on.
 */
#include "childprocess.h"

#include <QProcessEnvironment>
#include <cstdio>
#include <cstdlib>

namespace vendrel::test {

namespace {
const char *const kJobVariable = "VENDREL_CHILD_JOB";
const char *const kDirVariable = "VENDREL_CHILD_DIR";
} // namespace

ChildProcess::ChildProcess(const char *job, const QString &dir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kJobVariable), QString::fromLatin1(job));
    env.insert(QString::fromLatin1(kDirVariable), dir);
    m_process.setProcessEnvironment(env);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(VENDREL_TEST_HELPER_BINARY), {});
    m_process.waitForStarted();
}

ChildProcess::~ChildProcess()
{
    kill();
}

QByteArray ChildProcess::nextLine(int timeoutMs)
{
    while (!m_process.canReadLine()) {
        // The timeout limits one wait, not the whole call. After the child has ended, complete
        // lines still buffered are returned one per call.
        if (m_process.state() == QProcess::NotRunning || !m_process.waitForReadyRead(timeoutMs))
            return m_process.canReadLine() ? m_process.readLine().trimmed() : QByteArray();
    }
    return m_process.readLine().trimmed();
}

void ChildProcess::kill()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill(); // SIGKILL: no cleanup of any kind runs in the child
    m_process.waitForFinished(30000);
}

bool registerChildJob(const char *name, ChildJob job)
{
    if (qgetenv(kJobVariable) != name)
        return true;
    const int result = job(QString::fromLocal8Bit(qgetenv(kDirVariable)));
    // _Exit may drop buffered output, so flush first.
    std::fflush(stdout);
    std::_Exit(result);
}

void report(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace vendrel::test
