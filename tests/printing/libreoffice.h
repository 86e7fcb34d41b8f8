#pragma once
// A spreadsheet program reads what the exports write: LibreOffice, headless,
// converts a workbook to CSV (comma, double quote, UTF-8).

#include "support/unixtool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <gtest/gtest.h>

namespace vendrel::test {

struct Converted {
    QString csv;    // empty when the conversion failed
    QString errors; // what LibreOffice said
};

// The CSV of workbook, written beside it. With quoteTexts every text cell is quoted,
// so a number and a text that looks like one are told apart. profileDir holds
// LibreOffice's user profile for the run (a first start builds it).
inline Converted libreOfficeCsv(const QString &workbook, const QString &profileDir, bool quoteTexts = false,
                                int timeoutMs = 240000)
{
    const QFileInfo info(workbook);
    // Filter options: separator, text delimiter, UTF-8, first line, cell formats
    // (none), language (default), quote all text cells.
    const QString filter = quoteTexts ? QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true")
                                      : QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76");
    // Through runUnixTool, so that a test built for Windows runs Linux's LibreOffice too.
    const QString profile = QUrl::fromLocalFile(unixPath(profileDir)).toString();
    const QString said = runUnixTool(QStringLiteral("soffice"),
                                     {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
                                      QStringLiteral("--convert-to"), filter, QStringLiteral("--outdir"),
                                      info.absolutePath(), info.absoluteFilePath()},
                                     timeoutMs);
    QFile csv(info.absoluteDir().filePath(info.completeBaseName() + QStringLiteral(".csv")));
    if (!csv.open(QIODevice::ReadOnly))
        return {{}, said.isEmpty() ? QStringLiteral("LibreOffice made no CSV file: scripts/setup installs libreoffice-calc-nogui")
                                   : said};
    return {QString::fromUtf8(csv.readAll()), said};
}

inline QStringList csvLines(const QString &csv)
{
    return csv.split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
}

} // namespace vendrel::test
