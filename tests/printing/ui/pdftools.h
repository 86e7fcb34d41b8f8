#pragma once
// Reading printed PDF files back: text (pdftotext), page count and size (pdfinfo),
// and a page as PNG (pdftoppm) to look at; windows rendered to PNG likewise.

#include "support/unixtool.h"

#include <QRegularExpression>
#include <QString>
#include <QDir>
#include <QWidget>

namespace vendrel::test {

inline QString pdfText(const QString &pdf, bool layout = false)
{
    QStringList args;
    if (layout)
        args << QStringLiteral("-layout");
    return runUnixTool(QStringLiteral("pdftotext"), args << pdf << QStringLiteral("-"));
}

// Text of one page (1-based).
inline QString pdfPageText(const QString &pdf, int page)
{
    const QString p = QString::number(page);
    return runUnixTool(QStringLiteral("pdftotext"),
                       {QStringLiteral("-f"), p, QStringLiteral("-l"), p, pdf, QStringLiteral("-")});
}

inline int pdfPageCount(const QString &pdf)
{
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(runUnixTool(QStringLiteral("pdfinfo"), {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// "width x height" in points, rounded.
inline QString pdfPageSize(const QString &pdf)
{
    const auto m = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+)"))
                       .match(runUnixTool(QStringLiteral("pdfinfo"), {pdf}));
    if (!m.hasMatch())
        return {};
    return QStringLiteral("%1x%2").arg(qRound(m.captured(1).toDouble())).arg(qRound(m.captured(2).toDouble()));
}

// Pictures for a developer to look at go to the folder VENDREL_RENDER_DIR names;
// without it nothing is written.
inline QString renderDir()
{
    return qEnvironmentVariable("VENDREL_RENDER_DIR");
}

inline void saveForALook(QWidget &widget, const QString &name)
{
    if (!renderDir().isEmpty())
        widget.grab().save(QDir(renderDir()).filePath(name));
}

// Page 1 of pdf as PNG, named name-1.png.
inline void pdfForALook(const QString &pdf, const QString &name)
{
    if (renderDir().isEmpty())
        return;
    const QString pngBase = QDir(renderDir()).filePath(name);
    runUnixTool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"),
                                             QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                             QStringLiteral("1"), pdf, pngBase});
}

} // namespace vendrel::test
