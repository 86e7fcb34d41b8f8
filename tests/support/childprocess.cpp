/*
 * Runs one registered job in a second copy of the running test program, which the parent can kill
 * or watch die. The constructor hands over job name, folder and argument in environment variables;
 * in the child, runChildJob() looks the name up in the table that registerChildJob() filled and
 * calls the job. Progress goes from report() through standard output to nextLine().
 */
#include "childprocess.h"

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <csignal>
#endif

namespace vendrel::test {

namespace {

const char *const kJobVariable = "VENDREL_CHILD_JOB";
const char *const kDirVariable = "VENDREL_CHILD_DIR";
const char *const kArgumentVariable = "VENDREL_CHILD_ARGUMENT";

// Filled while the program starts, before main runs any job.
std::map<std::string, ChildJob> &jobs()
{
    // Created on first use, because jobs register from initialisers in other source files, whose
    // order is not fixed.
    static std::map<std::string, ChildJob> registered;
    return registered;
}

} // namespace

ChildProcess::ChildProcess(const char *job, const QString &dir, const QString &argument)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kJobVariable), QString::fromLatin1(job));
    env.insert(QString::fromLatin1(kDirVariable), dir);
    env.insert(QString::fromLatin1(kArgumentVariable), argument);
    m_process.setProcessEnvironment(env);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QCoreApplication::applicationFilePath(), {});
    m_process.waitForStarted();
}

ChildProcess::~ChildProcess()
{
    kill();
}

QByteArray ChildProcess::nextLine(int timeoutMs)
{
    while (!m_process.canReadLine()) {
        // The timeout covers each wait, not the whole call, so output arriving in pieces can
        // extend it.
        if (m_process.state() == QProcess::NotRunning || !m_process.waitForReadyRead(timeoutMs))
            return m_process.canReadLine() ? m_process.readLine().trimmed() : QByteArray();
    }
    return m_process.readLine().trimmed();
}

bool ChildProcess::kill()
{
    if (m_process.state() == QProcess::NotRunning)
        return false;
    m_process.kill(); // SIGKILL, or TerminateProcess: no cleanup runs in the child
    m_process.waitForFinished(30000);
    return true;
}

bool ChildProcess::endsKilled(int timeoutMs)
{
    // After a timeout the child is left running; kill() or the destructor ends it.
    if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(timeoutMs))
        return false;
    return m_process.exitStatus() == QProcess::CrashExit;
}

bool registerChildJob(const char *name, ChildJob job)
{
    jobs()[name] = job;
    return true;
}

QString childArgument()
{
    return qEnvironmentVariable(kArgumentVariable);
}

void report(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    // Output to a pipe is buffered, so without the flush a killed child would take its reported
    // lines with it.
    std::fflush(stdout);
}

void killSelf()
{
#ifdef Q_OS_WIN
    // The exit code QProcess::kill() gives, which the parent reads as a crash.
    TerminateProcess(GetCurrentProcess(), 0xf291);
#else
    std::raise(SIGKILL);
#endif
    std::abort(); // not reached
}

std::optional<int> runChildJob()
{
    const QByteArray name = qgetenv(kJobVariable);
    if (name.isEmpty())
        return std::nullopt;
    const auto job = jobs().find(name.toStdString());
    if (job == jobs().end()) {
        std::fprintf(stderr, "no child job %s in this program\n", name.constData());
        // Returning nothing here would make the child run the tests, which start children
        // themselves.
        return 2;
    }
    const int result = job->second(qEnvironmentVariable(kDirVariable));
    std::fflush(stdout);
    return result;
}

} // namespace vendrel::test
