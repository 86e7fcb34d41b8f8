#pragma once
// Runs a Linux tool the tests use to read back what the program wrote (pdftotext,
// pdfinfo, pdftoppm) and gives its standard output. A test program built for
// Windows runs under Wine, which starts a Linux program through CreateProcess as
// that program itself: paths are handed over as Unix names.

#include <QString>
#include <QStringList>

namespace vendrel::test {

// Arguments that are absolute paths are given to the tool as this system sees
// them. Empty when the tool cannot be run or prints nothing in the time.
QString runUnixTool(const QString &tool, const QStringList &args, int timeoutMs = 60000);
// The name a Linux program knows a file by; empty when there is none.
QString unixPath(const QString &path);

} // namespace vendrel::test
