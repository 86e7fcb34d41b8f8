/*
 * Runs a command-line tool and returns its standard output as text: directly through QProcess on
 * Unix, through a detached /bin/sh under Wine. Under Wine, names are translated both ways: the
 * shell is started by its DOS name, while the output file and path arguments are handed over as
 * Unix names. The shell's final rename tells the polling loop that the output is complete.
 */
#include "unixtool.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace vendrel::test {

#ifdef Q_OS_WIN
namespace {

// Wine's own exports, absent on Windows itself.
using UnixFileName = char *(CDECL *)(LPCWSTR);
using DosFileName = WCHAR *(CDECL *)(LPCSTR);

template <typename F>
F wineExport(const char *name)
{
    return reinterpret_cast<F>(GetProcAddress(GetModuleHandleW(L"kernel32"), name));
}

QString dosName(const char *unixPath)
{
    // Looked up once; where the export is absent the result is empty, and runUnixTool returns
    // before starting anything.
    static const auto convert = wineExport<DosFileName>("wine_get_dos_file_name");
    WCHAR *name = convert ? convert(unixPath) : nullptr;
    if (!name)
        return {};
    const QString result = QString::fromWCharArray(name);
    // Wine allocates the name on the process heap, so the caller frees it there after copying.
    HeapFree(GetProcessHeap(), 0, name);
    return result;
}

} // namespace

QString unixPath(const QString &path)
{
    static const auto convert = wineExport<UnixFileName>("wine_get_unix_file_name");
    char *name = convert ? convert(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(path).utf16())) : nullptr;
    if (!name)
        return {};
    const QString result = QString::fromUtf8(name);
    HeapFree(GetProcessHeap(), 0, name);
    return result;
}

QString runUnixTool(const QString &tool, const QStringList &args, int timeoutMs)
{
    const QString sh = dosName("/bin/sh");
    if (sh.isEmpty())
        return {};
    // The Linux process has no handle to wait on: it writes into a file that is
    // renamed into place once the tool has ended.
    QTemporaryDir dir;
    const QString done = dir.filePath(QStringLiteral("out"));
    // After -c and the script, "sh" becomes $0 and the output path $1; the shift leaves the tool
    // and its arguments in "$@", each still one word.
    QStringList unixArgs{QStringLiteral("-c"),
                         QStringLiteral("out=$1; shift; PATH=/usr/bin:/bin \"$@\" >\"$out.part\" 2>/dev/null;"
                                        " mv \"$out.part\" \"$out\""),
                         QStringLiteral("sh"), unixPath(done), tool};
    // C:/t/a.pdf is translated, while an option such as -layout passes unchanged.
    for (const QString &arg : args)
        unixArgs << (QDir::isAbsolutePath(arg) && arg.contains(QLatin1Char(':')) ? unixPath(arg) : arg);
    if (!QProcess::startDetached(sh, unixArgs))
        return {};
    QElapsedTimer timer;
    timer.start();
    while (!QFile::exists(done) && timer.elapsed() < timeoutMs)
        QThread::msleep(10);
    // After a timeout the file does not exist, so open fails and the result is empty.
    QFile out(done);
    return out.open(QIODevice::ReadOnly) ? QString::fromUtf8(out.readAll()) : QString();
}
#else
QString unixPath(const QString &path)
{
    return path;
}

QString runUnixTool(const QString &tool, const QStringList &args, int timeoutMs)
{
    QProcess p;
    p.start(tool, args);
    p.waitForFinished(timeoutMs);
    return QString::fromUtf8(p.readAllStandardOutput());
}
#endif

} // namespace vendrel::test
