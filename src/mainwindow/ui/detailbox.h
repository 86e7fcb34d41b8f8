#pragma once
// The detail box: the current subscriber beside the caption labels, or a text that
// another command shows there, and what a print of the box takes.

#include "shell/stage.h"
#include "subscribers/detailtext.h"

#include <QTextEdit>
#include <optional>

namespace vendrel {

class DetailBox : public QTextEdit {
    Q_OBJECT
public:
    explicit DetailBox(QWidget *parent);

    void showSubscriber(SubscriberDetail detail);
    // Any other text, printBlockStarts as SummaryOptions::printBlockStarts.
    void showText(const QString &text, QList<int> printBlockStarts = {});
    // What 开始打印 prints of the box (receiptGrid false): a subscriber with the
    // captions beside the values, a text printed in blocks as given until the
    // operator edits it, any other text as the box holds it.
    ShownContent content() const;

signals:
    // Something new is about to be written: what was shown over the box is stale.
    void aboutToWrite();

private:
    void write(const QString &text);

    std::optional<SubscriberDetail> m_subscriber; // the subscriber shown, if any
    // A summary printed in blocks: its text as given, its block starts, and what the
    // box showed of it (an operator's edit drops the blocks).
    QString m_blocksText;
    QList<int> m_blockStarts;
    QString m_blocksShownAs;
};

} // namespace vendrel
