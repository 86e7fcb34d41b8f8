#pragma once
// The client area of the main window: finding a subscriber by name, by user number,
// in the village tree or by stepping, and showing the subscriber in the detail box.
// Also holds the hidden controls other commands show over it.

#include "shell/mainview.h"
#include "subscribers/detailtext.h"
#include "subscribers/subscriberlist.h"

#include <QDateTime>
#include <QObject>
#include <QPersistentModelIndex>
#include <QPoint>
#include <array>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QModelIndex;
class QTextEdit;
class QPushButton;
class QTreeView;
class QWidget;

namespace vendrel {

class ChooserModel;
class Office;
class PrintGrid;
class ReceiptGridView;
class VillageTreeModel;
struct Services;

class BrowsingDisplay : public QObject {
    Q_OBJECT
public:
    // Places its controls on area at their design positions; all but the detail box
    // stay hidden until the display is built. The receipt grid is shown over the
    // detail box when asked.
    BrowsingDisplay(const Services &services, Office &office, PrintGrid &receiptGrid, QWidget *area);
    ~BrowsingDisplay() override;

    // The detail box under the name caption, width wide, clear of the caption labels.
    void placeDetailBox(int width);
    // Lists, tree and the current subscriber; readContent false keeps the lists and
    // the tree as they are.
    void build(bool readContent = true);
    // Build again with the detail box back under the name caption, detailWidth wide.
    // Lists and tree are read again only when the database or the village registry
    // changed since they were read.
    void refresh(int detailWidth);
    // Select the list item of record (none when it is not listed) as if picked by
    // name; the record becomes the current subscriber.
    void showRecord(int record);
    // Summary layout: only the detail box (holding text) and the village tree stay,
    // and the name chooser when the options keep it.
    void showSummary(const QString &text, SummaryOptions options);
    void setDetailVerticalScrollBar(bool on);
    // An empty detail box; the layout stays as it is.
    void clearDetail();
    // What 开始打印 prints: the receipt grid when it is shown, else printText().
    ShownContent shownContent() const;
    // The receipt grid over the detail box, where the detail box is now, until the
    // detail box is written again.
    void showReceiptGrid();
    // What 开始打印 prints when the receipt grid is not shown: a subscriber with the
    // captions beside the values, any other text as the detail box holds it.
    QString printText() const;

    void appendVillageNode(const QString &name);
    TreeSelection selectedTreeNode() const;
    void removeSelectedTreeNode();
    int treeTopLevelCount() const;

    QTextEdit *detailBox() const { return m_detail; }
    QPushButton *continueButton() const { return m_continue; }
    QPushButton *nextPageButton() const { return m_nextPage; }
    QPushButton *ledgerDetailButton(int n) const { return m_ledgerButtons[n - 1]; } // 1..4

signals:
    // The village tree was right-clicked at globalPos.
    void treeMenuRequested(const QPoint &globalPos);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls(QWidget *area, PrintGrid &receiptGrid);
    void fillTree(const SubscriberList &list);
    void setListsTo(int index);
    // How select finds the tree node to highlight: the node of the record shown, or,
    // for a name the operator typed, the first node beginning with that name.
    enum class TreeNodeBy { Record, TypedName };
    // The browsing's "select": both lists on index, the tree on its node, the record shown.
    void selectItem(int index, TreeNodeBy by = TreeNodeBy::Record);
    // The operator picked item index of combo: show the record that item holds.
    void pick(QComboBox *combo, int index);
    // The operator typed text into combo: select the first item of exactly that text.
    void selectByText(QComboBox *combo, const QString &text);
    void showFromTree(const QModelIndex &index);
    void step(bool forward);
    void showSubscriberOfItem(int index);
    // The current record in the detail box: nothing for the system record, the read
    // error for a record that cannot be read. True when a subscriber shows.
    bool showCurrentDetail();
    void setDetailText(const QString &text);
    void setChoosersVisible(bool visible);
    // 上一户 and 下一户 by the list item selected (-1 for none).
    void setStepButtons(int listItem);
    void hideLedgerButtons();
    RecordDb &db() const;

    // What the lists and the tree were read from: the pair, its change counter and
    // the village registry file.
    struct ContentStamp {
        QByteArray pair;
        qint64 changes = -1;
        QDateTime villagesModified;
        qint64 villagesSize = -1;
        bool operator==(const ContentStamp &) const = default;
    };
    ContentStamp contentStamp() const;
    std::optional<ContentStamp> m_readFrom; // set while the lists and tree are current

    const Services &m_services;
    Office &m_office;
    SubscriberList m_list; // records, names and numbers of the list items
    ChooserModel *m_names = nullptr;
    ChooserModel *m_numbers = nullptr;
    VillageTreeModel *m_treeModel = nullptr;
    bool m_updating = false; // set while the display moves its own controls
    QPersistentModelIndex m_treeShown; // the tree item last shown at the operator's choice
    std::optional<SubscriberDetail> m_shownDetail; // the subscriber in the detail box, if any
    // A summary printed in blocks: its text as given, its block starts, and what the
    // box showed of it (an operator's edit drops the blocks).
    QString m_blocksText;
    QList<int> m_blockStarts;
    QString m_blocksShownAs;

    QLabel *m_nameCaption = nullptr;
    QComboBox *m_nameChooser = nullptr;
    QLabel *m_numberCaption = nullptr;
    QComboBox *m_numberChooser = nullptr;
    QTreeView *m_tree = nullptr;
    QTextEdit *m_detail = nullptr;
    std::array<QLabel *, kDetailCaptionCount> m_captions{};
    QPushButton *m_previous = nullptr;
    QPushButton *m_next = nullptr;
    std::array<QPushButton *, 4> m_ledgerButtons{};
    QLineEdit *m_digits = nullptr;
    QPushButton *m_continue = nullptr;
    QPushButton *m_nextPage = nullptr;
    // The receipt grid: 6 rows by 4 columns, shown over the detail box on demand.
    ReceiptGridView *m_receiptGrid = nullptr;
};

} // namespace vendrel
