#pragma once
// Crash tests start their own test program again as a child process that does one
// job on the files of a folder and reports its progress as lines on its output, so
// that the parent can kill it at a moment of its choosing, or see it die by its own
// hand. Killed means no cleanup of any kind runs: SIGKILL, TerminateProcess on Windows.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <optional>

namespace vendrel::test {

// Parent side: starts the child at once; the destructor kills it if it still runs.
class ChildProcess {
public:
    // The argument reaches the job through childArgument().
    ChildProcess(const char *job, const QString &dir, const QString &argument = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    // The next line the child writes, without its end; empty when none comes in time.
    // Lines written before the child ended can still be read afterwards.
    QByteArray nextLine(int timeoutMs = 30000);
    // Kills the child and waits until it is gone; false when it had
    // ended already.
    bool kill();
    // Waits for the child to end by itself; true when a signal ended it, false when
    // it exited or still runs after the time.
    bool endsKilled(int timeoutMs = 120000);

private:
    QProcess m_process;
};

// Child side. A job registered under a name runs instead of the tests when the
// program is started as a child for that job; the program then ends with the
// job's result. Register at namespace scope:
//   const bool registered = registerChildJob("name", &job);
using ChildJob = int (*)(const QString &dir);
bool registerChildJob(const char *name, ChildJob job);
// The argument the parent gave.
QString childArgument();
// Writes one progress line for the parent.
void report(const QByteArray &line);
// Ends this process at once, the way the parent's kill() would.
[[noreturn]] void killSelf();

// For the test programs' main: the result of the job this program was started
// for, after running it; nothing when it runs the tests.
std::optional<int> runChildJob();

} // namespace vendrel::test
