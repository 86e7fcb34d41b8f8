#pragma once
// A spreadsheet program reads what the exports write: LibreOffice, headless,
// converts a workbook to CSV (comma, double quote, UTF-8).

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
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
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        return {{}, QStringLiteral("soffice is missing: scripts/setup installs libreoffice-calc-nogui")};
    const QFileInfo info(workbook);
    QProcess office;
    office.setWorkingDirectory(info.absolutePath());
    // Filter options: separator, text delimiter, UTF-8, first line, cell formats
    // (none), language (default), quote all text cells.
    const QString filter = quoteTexts ? QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true")
                                      : QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76");
    office.start(soffice, {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profileDir).toString(),
                           QStringLiteral("--headless"), QStringLiteral("--convert-to"), filter,
                           QStringLiteral("--outdir"), info.absolutePath(), workbook});
    if (!office.waitForFinished(timeoutMs)) {
        office.kill();
        office.waitForFinished();
        return {{}, QStringLiteral("LibreOffice did not finish in time")};
    }
    QFile csv(info.absoluteDir().filePath(info.completeBaseName() + QStringLiteral(".csv")));
    const QString errors = QString::fromLocal8Bit(office.readAllStandardError());
    if (!csv.open(QIODevice::ReadOnly))
        return {{}, errors};
    return {QString::fromUtf8(csv.readAll()), errors};
}

inline QStringList csvLines(const QString &csv)
{
    return csv.split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
}

} // namespace vendrel::test
