#pragma once
// The client area of the main window: finding a subscriber by name, by user number,
// in the village tree or by stepping, and showing the subscriber in the detail box.
// Its stage holds the controls other commands show over it.

#include "mainwindow/ui/detailbox.h"
#include "mainwindow/ui/displaystage.h"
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
class QPushButton;
class QTreeView;
class QWidget;

namespace vendrel {

class ChooserModel;
class Office;
class PrintGrid;
class VillageTreeModel;
struct Services;

class BrowsingDisplay : public QObject {
    Q_OBJECT
public:
    // Places its controls on area at their design positions, then the stage's; all
    // but the detail box stay hidden until the display is built. The stage shows the
    // receipt grid over the detail box when asked.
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

    void appendVillageNode(const QString &name);
    TreeSelection selectedTreeNode() const;
    void removeSelectedTreeNode();
    int treeTopLevelCount() const;

    DisplayStage &stage() const { return *m_stage; }
    QTextEdit *detailBox() const { return m_detail; }
    // The stage's buttons, for callers that reach them through the client area.
    QPushButton *continueButton() const { return m_stage->continueButton(); }
    QPushButton *nextPageButton() const { return m_stage->nextPageButton(); }
    QPushButton *ledgerDetailButton(int n) const { return m_stage->ledgerDetailButton(n); }

signals:
    // The village tree was right-clicked at globalPos.
    void treeMenuRequested(const QPoint &globalPos);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls(QWidget *area);
    // Summary layout: only the detail box (holding a summary) and the village tree
    // stay, and the name chooser when keepNameChooser.
    void stepAsideForSummary(bool keepNameChooser);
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
    void setChoosersVisible(bool visible);
    // 上一户 and 下一户 by the list item selected (-1 for none).
    void setStepButtons(int listItem);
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

    QLabel *m_nameCaption = nullptr;
    QComboBox *m_nameChooser = nullptr;
    QLabel *m_numberCaption = nullptr;
    QComboBox *m_numberChooser = nullptr;
    QTreeView *m_tree = nullptr;
    DetailBox *m_detail = nullptr;
    std::array<QLabel *, kDetailCaptionCount> m_captions{};
    QPushButton *m_previous = nullptr;
    QPushButton *m_next = nullptr;
    QLineEdit *m_digits = nullptr;
    DisplayStage *m_stage = nullptr;
};

} // namespace vendrel
