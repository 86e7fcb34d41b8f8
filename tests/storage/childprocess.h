#pragma once
// Crash tests start this test program again as a child process that does one
// job on the files of a folder and reports its progress as lines on its output,
// so that the parent can kill it (SIGKILL) at a moment of its choosing.

#include <QByteArray>
#include <QProcess>
#include <QString>

namespace vendrel::test {

// Parent side: starts the child at once; the destructor kills it if it still runs.
class ChildProcess {
public:
    ChildProcess(const char *job, const QString &dir);
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    // The next line the child writes, without its end; empty when none comes in time.
    QByteArray nextLine(int timeoutMs = 30000);
    // Kills the child with SIGKILL and waits until it is gone.
    void kill();

private:
    QProcess m_process;
};

// Child side. A job registered under a name runs instead of the tests when the
// program is started as a child for that job; the program then ends with the
// job's result. Register at namespace scope, before main:
//   const bool registered = registerChildJob("name", &job);
using ChildJob = int (*)(const QString &dir);
bool registerChildJob(const char *name, ChildJob job);
// Writes one progress line for the parent.
void report(const QByteArray &line);

} // namespace vendrel::test
