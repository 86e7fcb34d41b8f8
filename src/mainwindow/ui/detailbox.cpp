#include "mainwindow/ui/detailbox.h"

#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>

namespace vendrel {

namespace {

// Three detail lines from one caption label to the next.
constexpr int kLineHeight = 16;
constexpr int kSideMargin = 4;

} // namespace

DetailBox::DetailBox(QWidget *parent) : QTextEdit(parent)
{
    setAcceptRichText(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void DetailBox::showSubscriber(SubscriberDetail detail)
{
    write(detailText(detail));
    m_subscriber = std::move(detail);
}

void DetailBox::showText(const QString &text, QList<int> printBlockStarts)
{
    write(text);
    if (!printBlockStarts.isEmpty()) {
        m_blocksText = text;
        m_blockStarts = std::move(printBlockStarts);
        m_blocksShownAs = toPlainText();
    }
}

ShownContent DetailBox::content() const
{
    if (!m_blockStarts.isEmpty() && toPlainText() == m_blocksShownAs)
        return {false, m_blocksText, m_blockStarts};
    return {false, m_subscriber ? detailPrintText(*m_subscriber) : toPlainText()};
}

void DetailBox::write(const QString &text)
{
    emit aboutToWrite();
    m_subscriber.reset();
    m_blocksText.clear();
    m_blockStarts.clear();
    m_blocksShownAs.clear();
    setPlainText(text);
    // Lines of a fixed height from the top edge, whatever the font, so the blocks of
    // the detail text line up with the caption labels beside the box.
    QTextDocument *document = this->document();
    QTextFrameFormat frame = document->rootFrame()->frameFormat();
    frame.setMargin(0);
    frame.setLeftMargin(kSideMargin);
    frame.setRightMargin(kSideMargin);
    document->rootFrame()->setFrameFormat(frame);
    QTextBlockFormat lines;
    lines.setLineHeight(kLineHeight, QTextBlockFormat::FixedHeight);
    QTextCursor all(document);
    all.select(QTextCursor::Document);
    all.mergeBlockFormat(lines);
}

} // namespace vendrel
