/*
 * Lets an operator browse households through two choosers, a village tree and the step buttons,
 * and shows the chosen one in the detail box. build() fills the lists and tree, and refresh() has
 * them read again only when their stamp differs. Picks, typed text and steps go through
 * selectItem(), tree nodes through showFromTree(); for a household both set the office's current
 * record, move the database there and read the detail. These routes also move the other controls,
 * so m_updating is held true meanwhile to have their signals ignored. One row number means the
 * same household in m_list and both choosers.
 */
#include "mainwindow/ui/browsingdisplay.h"

#include "mainwindow/stepbuttons.h"
#include "mainwindow/ui/choosermodel.h"
#include "mainwindow/ui/placing.h"
#include "mainwindow/ui/villagetreemodel.h"
#include "platform/ui/busycursor.h"
#include "session/office.h"
#include "session/services.h"
#include "storage/datafiles.h"
#include "subscribers/treecache.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTreeView>

namespace vendrel {

namespace {

// Design positions (left, top, width, height) in the client area.
const QRect kNameCaption(237, 58, 112, 24);
const QRect kNameChooser(352, 58, 152, 24);
const QRect kNumberCaption(504, 58, 96, 24);
const QRect kNumberChooser(600, 58, 128, 24);
const QRect kTree(8, 82, 136, 400);
const QRect kDetail(239, 82, 424, 400);
const QRect kPrevious(512, 489, 80, 32);
const QRect kNext(592, 489, 80, 32);
const QRect kDigits(648, 490, 56, 32);
constexpr int kCaptionLeft = 167;
constexpr int kCaptionTops[8] = {86, 130, 177, 230, 273, 323, 373, 425};
const char *const kCaptionNames[8] = {"captionAddress", "captionPhone",     "captionNumber",
                                      "captionInstallFee", "captionInstallDate", "captionPaidUntil",
                                      "captionArrears", "captionRemarks"};
// The combo boxes' drop-down lists reach 440 pixels down from their top.
constexpr int kChooserListHeight = 440;

QComboBox *makeChooser(QWidget *area, const char *name, const QRect &rect, ChooserModel **model)
{
    auto *box = place(new QComboBox(area), name, rect);
    box->setEditable(true);
    // Typing selects only an exact match, and Enter never adds an item.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setCompleter(nullptr);
    // Never measure every item for the box's size.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(4);
    *model = new ChooserModel(box);
    box->setModel(*model);
    if (auto *list = qobject_cast<QListView *>(box->view()))
        list->setUniformItemSizes(true);
    // Rows that fit below the box: with a font 16 pixels high, (440 - 24) / (16 + 4) gives 20.
    box->setMaxVisibleItems((kChooserListHeight - rect.height()) / (box->fontMetrics().height() + 4));
    return box;
}

} // namespace

BrowsingDisplay::BrowsingDisplay(const Services &services, Office &office, PrintGrid &receiptGrid, QWidget *area)
    : QObject(area), m_services(services), m_office(office)
{
    // Has to come before the stage, which takes a reference to the detail box made here. The
    // controls are children of area, so the destructor has none to delete.
    createControls(area);
    // The stage's controls come after the browsing's, so that they lie above them.
    m_stage = new DisplayStage(*m_detail, receiptGrid, area);
    connect(m_stage, &DisplayStage::summaryShown, this, &BrowsingDisplay::stepAsideForSummary);
}

BrowsingDisplay::~BrowsingDisplay() = default;

void BrowsingDisplay::createControls(QWidget *area)
{
    const QStringList captionTexts = detailCaptions();
    for (int i = 0; i < kDetailCaptionCount; ++i) {
        auto *caption = place(new QLabel(captionTexts[i], area), kCaptionNames[i],
                              QRect(kCaptionLeft, kCaptionTops[i], 64, 24));
        caption->setAttribute(Qt::WA_TranslucentBackground);
        caption->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
        caption->hide();
        m_captions[i] = caption;
    }

    m_tree = place(new QTreeView(area), "villageTree", kTree);
    m_treeModel = new VillageTreeModel(m_tree);
    m_tree->setModel(m_treeModel);
    m_tree->setHeaderHidden(true);
    m_tree->setUniformRowHeights(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tree->hide();
    // This fires for moves made by the program too; showFromTree() drops those through m_updating.
    // The connection has to follow setModel(), which installs a new selection model.
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { showFromTree(current); });
    // A click on the item the browsing itself made current changes no selection,
    // yet the operator asks for that item.
    connect(m_tree, &QTreeView::clicked, this, [this](const QModelIndex &index) {
        // A click on another node changes the current index first, which sets m_treeShown; this
        // test keeps the same click from loading the household twice.
        if (index != m_treeShown)
            showFromTree(index);
    });
    connect(m_tree, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // The pop-up acts on the household shown: a household's node right-clicked is
        // shown first, even the highlighted one a typed name found for another household.
        const QModelIndex at = m_tree->indexAt(pos);
        const int item = m_treeModel->itemOf(at);
        if (item >= 0) {
            const int record = m_treeModel->tree().items()[item].value;
            if (record != 0 && record != m_office.currentRecord())
                showFromTree(at);
        }
        emit treeMenuRequested(m_tree->viewport()->mapToGlobal(pos));
    });

    m_detail = place(new DetailBox(area), "detailBox", kDetail);

    m_nameCaption = place(new QLabel(QStringLiteral("按用户名称查"), area), "nameCaption", kNameCaption);
    m_nameChooser = makeChooser(area, "nameChooser", kNameChooser, &m_names);
    m_numberCaption = place(new QLabel(QStringLiteral("按用户编号查"), area), "numberCaption", kNumberCaption);
    m_numberChooser = makeChooser(area, "numberChooser", kNumberChooser, &m_numbers);
    for (QWidget *w : {static_cast<QWidget *>(m_nameCaption), static_cast<QWidget *>(m_nameChooser),
                       static_cast<QWidget *>(m_numberCaption), static_cast<QWidget *>(m_numberChooser)})
        w->hide();
    // A pick (mouse, arrow keys, Enter in the drop-down) names one item, and its record
    // is shown. Only text the operator typed is searched for: the box's text after a
    // pick would find the first of several equal names instead of the one picked.
    for (QComboBox *combo : {m_nameChooser, m_numberChooser}) {
        connect(combo, &QComboBox::currentIndexChanged, this, [this, combo](int index) { pick(combo, index); });
        // textEdited, unlike textChanged, stays silent when setCurrentIndex() rewrites the text,
        // so a pick or a step does not start a search.
        connect(combo->lineEdit(), &QLineEdit::textEdited, this,
                [this, combo](const QString &text) { selectByText(combo, text); });
    }
    // Key events reach the combo box or, forwarded, its line edit: watch both.
    m_numberChooser->installEventFilter(this);
    m_numberChooser->lineEdit()->installEventFilter(this);

    m_previous = place(new QPushButton(QStringLiteral("上一户"), area), "previousButton", kPrevious);
    m_next = place(new QPushButton(QStringLiteral("下一户"), area), "nextButton", kNext);
    m_previous->hide();
    m_next->hide();
    connect(m_previous, &QPushButton::clicked, this, [this] { step(false); });
    connect(m_next, &QPushButton::clicked, this, [this] { step(true); });

    m_digits = place(new QLineEdit(area), "digitBox", kDigits);
    m_digits->hide();
}

RecordDb &BrowsingDisplay::db() const
{
    return m_office.subscribers();
}

void BrowsingDisplay::placeDetailBox(int width)
{
    m_detail->setGeometry(m_nameCaption->x(), m_detail->y(), width, m_detail->height());
}

// With readContent false the lists and tree stay as they are and only the display is restored: the
// current record is shown again, hidden controls return and the name chooser gets the focus. A
// failed read is reported and the work goes on with empty lists.
void BrowsingDisplay::build(bool readContent)
{
    m_detail->showText({});
    if (readContent) {
        const BusyCursor busy; // about a second at a million households
        QScopedValueRollback<bool> quiet(m_updating, true);
        // Taken before the read: if the data changes meanwhile, the older stamp no longer matches
        // and the next refresh() reads again. m_readFrom is emptied first, so a failed read or a
        // negative change count leaves no stamp and has the same effect.
        const ContentStamp stamp = contentStamp();
        m_readFrom.reset();
        Result<BrowsingContent> content = readBrowsingContent(db(), m_services.files,
                                                              m_services.file(files::kTreeCache),
                                                              m_services.file(files::kVillages));
        if (!content) {
            m_services.prompts.message(content.message(), PromptIcon::Error);
            content = BrowsingContent(); // empty lists rather than blank names
        } else if (stamp.changes >= 0) {
            m_readFrom = stamp;
        }
        m_names->setItems(content->list.names, content->list.records);
        m_numbers->setItems(content->list.numbers, content->list.records);
        m_treeModel->setTree(std::move(content->tree));
        // Moved from only after both choosers have been given their items from it; from here on
        // its rows have to match theirs.
        m_list = std::move(content->list);
        if (!content->villagesError)
            m_services.prompts.message(content->villagesError.message(), PromptIcon::Error);
    }

    m_tree->show();
    showRecord(m_office.currentRecord());

    setChoosersVisible(true);
    m_detail->show();
    m_previous->show();
    m_next->show();
    m_nameChooser->setFocus();
    m_stage->setNextPageVisible(false);
}

// An equal stamp keeps the lists and tree; a missing or different one empties the choosers before
// build() fills them again. The kList files are removed either way.
void BrowsingDisplay::refresh(int detailWidth)
{
    const bool current = m_readFrom && *m_readFrom == contentStamp();
    if (!current) {
        QScopedValueRollback<bool> quiet(m_updating, true);
        m_names->clear();
        m_numbers->clear();
    }
    m_stage->setDetailVerticalScrollBar(false);
    placeDetailBox(detailWidth);
    RecordDb::removeFiles(m_services.file(files::kList));
    build(!current);
}

BrowsingDisplay::ContentStamp BrowsingDisplay::contentStamp() const
{
    const QString villages = m_services.file(files::kVillages);
    return {db().pairIdentity(), db().changeCounter(), m_services.files.modified(villages),
            m_services.files.size(villages)};
}

// A record missing from the list still becomes current in the office and the database, but the
// choosers show nobody and the detail box is blank.
void BrowsingDisplay::showRecord(int record)
{
    const int index = m_list.itemOf(record);
    if (index >= 0) {
        selectItem(index);
        return;
    }
    setListsTo(-1);
    m_office.setCurrentRecord(record);
    db().go(record);
    m_detail->showText({});
    setStepButtons(-1);
    m_stage->hideLedgerButtons();
}

// Setting an index emits currentIndexChanged, which would lead through pick() back into
// selectItem(); the flag stops that. The rollback restores the former value, not false, so a
// caller that already holds m_updating true keeps it true. An index of -1 empties both choosers.
void BrowsingDisplay::setListsTo(int index)
{
    QScopedValueRollback<bool> quiet(m_updating, true);
    m_nameChooser->setCurrentIndex(index);
    m_numberChooser->setCurrentIndex(index);
}

// An index out of range is ignored, so callers can pass on the -1 of a failed search.
void BrowsingDisplay::selectItem(int index, TreeNodeBy by)
{
    if (index < 0 || index >= m_list.size())
        return;
    setChoosersVisible(true);
    m_previous->show();
    m_next->show();
    setListsTo(index);

    // Names repeat: only the record number finds the node of the household shown.
    const VillageTree &tree = m_treeModel->tree();
    // A typed name highlights the first node beginning with it. With two households of one name in
    // different villages, that node can belong to one while the detail shows the other.
    const int found = by == TreeNodeBy::TypedName ? tree.find(m_list.names[index], 0, TreeMatch::BeginsWith)
                                                  : tree.findRecord(m_list.records[index]);
    // Emptied because this selection did not come from the tree: a later click on the highlighted
    // node then differs from it and counts as a request.
    m_treeShown = QPersistentModelIndex();
    {
        QScopedValueRollback<bool> quiet(m_updating, true);
        if (found >= 0) {
            const QModelIndex treeIndex = m_treeModel->indexOfItem(found);
            m_tree->setCurrentIndex(treeIndex);
            m_tree->scrollTo(treeIndex);
        } else {
            // clear() drops the current index along with the selection, so selectedTreeNode()
            // reports nothing instead of the previous household.
            m_tree->selectionModel()->clear();
        }
    }

    showSubscriberOfItem(index);
    setStepButtons(index);
}

// The database has to stand on the record before showCurrentDetail(), which reads from db()
// without naming one. index is used unchecked here; selectItem() has tested it.
void BrowsingDisplay::showSubscriberOfItem(int index)
{
    const int record = m_list.records[index];
    m_office.setCurrentRecord(record);
    db().go(record);
    showCurrentDetail();
    m_stage->hideLedgerButtons();
}

void BrowsingDisplay::pick(QComboBox *combo, int index)
{
    if (m_updating || index < 0)
        return;
    selectItem(m_list.itemOf(combo->itemData(index, ChooserModel::RecordRole).toInt()));
}

void BrowsingDisplay::selectByText(QComboBox *combo, const QString &text)
{
    // An empty box names nobody, even where user numbers are empty.
    if (m_updating || text.isEmpty())
        return;
    const int index = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // Typing back to the item already current reloads nothing. Only the name box asks for the tree
    // search by name; a typed number finds its node by record.
    if (index >= 0 && index != combo->currentIndex())
        selectItem(index, combo == m_nameChooser ? TreeNodeBy::TypedName : TreeNodeBy::Record);
}

void BrowsingDisplay::showFromTree(const QModelIndex &index)
{
    const int item = m_treeModel->itemOf(index);
    if (m_updating || item < 0)
        return;
    m_treeShown = index;
    const TreeItem node = m_treeModel->tree().items()[item];
    if (node.value == 0) {
        // A village: the lists show a subscriber of the same name, if there is one.
        setListsTo(m_nameChooser->findText(node.text, Qt::MatchExactly | Qt::MatchCaseSensitive));
        // The office's current record stays as it was: a village changes only the choosers and the
        // detail box.
        m_detail->showText({});
        return;
    }
    // A subscriber: the lists show this very record, not the first of its name.
    const int listItem = m_list.itemOf(node.value);
    // A negative listItem empties the choosers, yet the household still becomes current and its
    // detail is read.
    setListsTo(listItem);
    m_office.setCurrentRecord(node.value);
    db().go(node.value);
    if (!showCurrentDetail())
        return;
    setChoosersVisible(true);
    setStepButtons(listItem);
    m_previous->show();
    m_next->show();
    m_stage->hideLedgerButtons();
}

void BrowsingDisplay::step(bool forward)
{
    // The name chooser's row is the position, so after a village was selected the step starts from
    // the subscriber of the same name, if there is one. stepTarget() gives back from when it
    // cannot move, and nothing is reloaded.
    const int from = m_nameChooser->currentIndex();
    const int to = stepTarget(from, m_list.size(), forward);
    if (to != from)
        selectItem(to);
}

// Only listens: returning false lets the key go on to the box. Typing 1, 0, 5 builds 105 in the
// hidden digit box, and releasing Enter looks for exactly that number.
bool BrowsingDisplay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_numberChooser && watched != m_numberChooser->lineEdit())
        return false;
    if (event->type() == QEvent::KeyPress) {
        // Digits typed into the number box are collected for Enter; letters are not.
        const QString typed = static_cast<QKeyEvent *>(event)->text();
        if (typed.size() == 1 && typed[0] >= QLatin1Char('0') && typed[0] <= QLatin1Char('9'))
            m_digits->setText(m_digits->text() + typed);
    } else if (event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            const QString digits = m_digits->text();
            m_digits->clear();
            if (!digits.isEmpty())
                selectItem(m_numberChooser->findText(digits, Qt::MatchExactly | Qt::MatchCaseSensitive));
        }
    }
    return false;
}

void BrowsingDisplay::stepAsideForSummary(bool keepNameChooser)
{
    setChoosersVisible(false);
    m_previous->hide();
    m_next->hide();
    // Has to follow setChoosersVisible(false), which hides the name chooser with the rest.
    m_nameChooser->setVisible(keepNameChooser);
}

// True only when a named subscriber is shown. A read error puts its message in the box and an
// empty name leaves it blank; showFromTree() stops on false.
bool BrowsingDisplay::showCurrentDetail()
{
    Result<SubscriberDetail> detail = readDetail(db());
    if (!detail || detail->name.isEmpty()) {
        m_detail->showText(detail ? QString() : detail.message());
        return false;
    }
    m_detail->showSubscriber(std::move(*detail));
    return true;
}

void BrowsingDisplay::setChoosersVisible(bool visible)
{
    for (QLabel *caption : m_captions)
        caption->setVisible(visible);
    m_nameCaption->setVisible(visible);
    m_nameChooser->setVisible(visible);
    m_numberCaption->setVisible(visible);
    m_numberChooser->setVisible(visible);
}

void BrowsingDisplay::setStepButtons(int listItem)
{
    const StepButtons steps = stepButtonsForItem(listItem, m_list.size());
    m_previous->setEnabled(steps.previous);
    m_next->setEnabled(steps.next);
}

void BrowsingDisplay::appendVillageNode(const QString &name)
{
    m_treeModel->appendVillage(name);
}

TreeSelection BrowsingDisplay::selectedTreeNode() const
{
    const QModelIndex current = m_tree->selectionModel()->currentIndex();
    TreeSelection selection;
    if (!current.isValid())
        return selection;
    selection.any = true;
    // Depth decides: a node with a parent counts as a subscriber, a top-level one as a village,
    // whose parentText comes out empty because an invalid index has no data.
    selection.isSubscriber = current.parent().isValid();
    selection.hasChildren = m_treeModel->rowCount(current) > 0;
    selection.text = current.data().toString();
    selection.parentText = current.parent().data().toString();
    return selection;
}

void BrowsingDisplay::removeSelectedTreeNode()
{
    const int item = m_treeModel->itemOf(m_tree->selectionModel()->currentIndex());
    // Removing the current row can move the current index to a neighbour; without the flag,
    // showFromTree() would then show that node as if the operator had chosen it.
    QScopedValueRollback<bool> quiet(m_updating, true);
    m_treeModel->removeItem(item);
}

int BrowsingDisplay::treeTopLevelCount() const
{
    return m_treeModel->rowCount();
}

} // namespace vendrel
