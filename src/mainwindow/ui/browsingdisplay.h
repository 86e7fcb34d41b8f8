#pragma once
// The client area of the main window: finding a subscriber by name, by user number,
// in the village tree or by stepping, and showing the subscriber in the detail box.
// Also holds the hidden controls other commands show over it.

#include "mainwindow/subscriberlist.h"
#include "shell/mainview.h"

#include <QObject>
#include <QPersistentModelIndex>
#include <QPoint>
#include <array>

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
class ReceiptGridView;
class VillageTreeModel;
struct Services;

class BrowsingDisplay : public QObject {
    Q_OBJECT
public:
    // Places its controls on area at their design positions; all but the detail box
    // stay hidden until the display is built.
    BrowsingDisplay(const Services &services, Office &office, QWidget *area);
    ~BrowsingDisplay() override;

    // Setup: the detail box from the right edge of the village tree, width wide.
    void widenDetailBox(int width);
    // Lists, tree and the current subscriber.
    void build();
    // Build again with the detail box back under the name caption, detailWidth wide.
    void refresh(int detailWidth);
    // Select the list item of record (none when it is not listed) as if picked by
    // name; the record becomes the current subscriber.
    void showRecord(int record);
    // Summary layout: only the detail box (holding text) and the village tree stay,
    // and the name chooser when the options keep it.
    void showSummary(const QString &text, SummaryOptions options);
    void setDetailVerticalScrollBar(bool on);
    ShownContent shownContent() const;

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
    void createControls(QWidget *area);
    void fillTree(const SubscriberList &list);
    void setListsTo(int index);
    // The browsing's "select": both lists on index, the tree on the name, the record shown.
    void selectItem(int index);
    void selectByText(QComboBox *combo, const QString &text);
    void showFromTree(const QModelIndex &index);
    void step(bool forward);
    void showSubscriberOfItem(int index);
    void setDetailText(const QString &text);
    void setChoosersVisible(bool visible);
    void setStepButtons(bool previous, bool next);
    void hideLedgerButtons();
    RecordDb &db() const;

    const Services &m_services;
    Office &m_office;
    SubscriberList m_list; // records, names and numbers of the list items
    ChooserModel *m_names = nullptr;
    ChooserModel *m_numbers = nullptr;
    VillageTreeModel *m_treeModel = nullptr;
    bool m_updating = false; // set while the display moves its own controls
    QPersistentModelIndex m_treeShown; // the tree item last shown at the operator's choice

    QLabel *m_nameCaption = nullptr;
    QComboBox *m_nameChooser = nullptr;
    QLabel *m_numberCaption = nullptr;
    QComboBox *m_numberChooser = nullptr;
    QTreeView *m_tree = nullptr;
    QTextEdit *m_detail = nullptr;
    std::array<QLabel *, 8> m_captions{};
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
