/*
 * Runs the import window. openFile or openKeptRows fills m_statement, replan turns it into m_plan
 * against the households, fees and booked references, and refresh draws the tables from both.
 * Pairing and unpairing alter only m_plan in memory, so a replan discards them; nothing reaches
 * the books before post. After a posting the households and fees are read anew and the statement
 * is planned again. Rows of the matched and unmatched tables carry their index in m_plan.rows, so
 * the tables must be redrawn whenever the plan changes.
 */
#include "statements/ui/statementwindow.h"

#include "billing/householdfees.h"
#include "common/textconv.h"
#include "platform/ui/busycursor.h"
#include "platform/ui/rowtable.h"
#include "session/office.h"
#include "session/services.h"
#include "statements/bankmapping.h"
#include "statements/statementreader.h"
#include "statements/ui/bankmappingdialog.h"
#include "storage/paymethods.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vendrel {

namespace {

// Households a search lists at most.
constexpr int kFoundRows = 200;

// The values serve as tab indexes in refresh, so their order must be that of the addTab calls in
// the constructor.
enum Page { MatchedPage, UnmatchedPage, BookedPage, ApartPage, RefusedPage };

// One table row of texts; key (a plan row, a household id) in the first cell's UserRole.
void addRow(QTableWidget *t, const QStringList &cells, qint64 key)
{
    const int r = t->rowCount();
    t->insertRow(r);
    for (int c = 0; c < cells.size(); ++c) {
        auto *item = new QTableWidgetItem(cells[c]);
        item->setToolTip(cells[c]);
        if (c == 0)
            item->setData(Qt::UserRole, key);
        t->setItem(r, c, item);
    }
}

// A row without a valid time shows a blank cell.
QString timeText(const QDateTime &time)
{
    return time.isValid() ? time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

// The order must match kRowHeaders. The matched table takes the first four cells and puts the
// remark at its end, so a change here affects the mid(0, 4) calls too.
QStringList statementCells(const StatementRow &row)
{
    return {QString::number(row.line), timeText(row.time), moneyText(row.amount), row.reference, row.payer, row.remark};
}

const QStringList kRowHeaders{QStringLiteral("行"),       QStringLiteral("交易时间"), QStringLiteral("金额"),
                              QStringLiteral("交易单号"), QStringLiteral("付款方"),   QStringLiteral("附言")};

} // namespace

// m_fees starts with the standard fee alone, which needs no database; readIndexes replaces it with
// the full fee book before a statement is planned.
StatementWindow::StatementWindow(const Services &services, Office &office, QWidget *parent)
    : QDialog(parent), m_services(services), m_office(office), m_fees(FeeBook::standardOnly(office.settings().monthlyFee))
{
    setObjectName(QStringLiteral("statementWindow"));
    setWindowTitle(QStringLiteral("导入对账单"));
    auto *layout = new QVBoxLayout(this);

    auto *fileRow = new QHBoxLayout;
    m_file = new QLabel(QStringLiteral("请选择微信、支付宝的账单或银行对账单（.csv、.xlsx 或 .zip）"), this);
    m_file->setObjectName(QStringLiteral("fileLabel"));
    auto *choose = new QPushButton(QStringLiteral("选择对账单..."), this);
    choose->setObjectName(QStringLiteral("chooseFileButton"));
    m_bankColumns = new QPushButton(QStringLiteral("银行列设置..."), this);
    m_bankColumns->setObjectName(QStringLiteral("bankColumnsButton"));
    // Stays off until openFile has loaded a sheet whose header can be mapped.
    m_bankColumns->setEnabled(false);
    auto *kept = new QPushButton(QStringLiteral("留存的未匹配行"), this);
    kept->setObjectName(QStringLiteral("keptRowsButton"));
    fileRow->addWidget(m_file, 1);
    fileRow->addWidget(choose);
    fileRow->addWidget(m_bankColumns);
    fileRow->addWidget(kept);
    layout->addLayout(fileRow);

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("summaryLabel"));
    m_summary->setWordWrap(true);
    layout->addWidget(m_summary);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("statementTabs"));

    auto *matchedPage = new QWidget(m_tabs);
    auto *matchedLayout = new QVBoxLayout(matchedPage);
    // These captions must keep step with the cells showTables adds for ToPost rows: four from the
    // statement, then seven more.
    m_matched = rowTable(QStringLiteral("matchedTable"),
                      kRowHeaders.mid(0, 4) + QStringList{QStringLiteral("用户编号"), QStringLiteral("用户名称"),
                                                         QStringLiteral("用户地址"), QStringLiteral("月租"),
                                                         QStringLiteral("月数"), QStringLiteral("匹配依据"),
                                                         QStringLiteral("附言")},
                      matchedPage);
    matchedLayout->addWidget(m_matched);
    m_unpair = new QPushButton(QStringLiteral("取消匹配，放回未匹配"), matchedPage);
    m_unpair->setObjectName(QStringLiteral("unpairButton"));
    matchedLayout->addWidget(m_unpair, 0, Qt::AlignLeft);
    // The tabs are added without titles; refresh writes them together with the counts.
    m_tabs->addTab(matchedPage, QString());

    auto *unmatchedPage = new QWidget(m_tabs);
    auto *unmatchedLayout = new QHBoxLayout(unmatchedPage);
    m_unmatched = rowTable(QStringLiteral("unmatchedTable"), kRowHeaders + QStringList{QStringLiteral("说明")}, unmatchedPage);
    unmatchedLayout->addWidget(m_unmatched, 3);
    auto *pairing = new QVBoxLayout;
    auto *searchRow = new QHBoxLayout;
    m_search = new QLineEdit(unmatchedPage);
    m_search->setObjectName(QStringLiteral("searchBox"));
    m_search->setPlaceholderText(QStringLiteral("姓名、用户编号或地址"));
    auto *find = new QPushButton(QStringLiteral("查找"), unmatchedPage);
    find->setObjectName(QStringLiteral("findButton"));
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(find);
    pairing->addLayout(searchRow);
    m_found = rowTable(QStringLiteral("foundTable"), {QStringLiteral("用户编号"), QStringLiteral("用户名称"), QStringLiteral("用户地址")},
                    unmatchedPage);
    pairing->addWidget(m_found, 1);
    m_pair = new QPushButton(QStringLiteral("配给选中的用户"), unmatchedPage);
    m_pair->setObjectName(QStringLiteral("pairButton"));
    pairing->addWidget(m_pair);
    unmatchedLayout->addLayout(pairing, 2);
    m_tabs->addTab(unmatchedPage, QString());

    m_booked = rowTable(QStringLiteral("bookedTable"), kRowHeaders + QStringList{QStringLiteral("说明")}, m_tabs);
    m_tabs->addTab(m_booked, QString());
    m_apart = rowTable(QStringLiteral("apartTable"), kRowHeaders + QStringList{QStringLiteral("类别")}, m_tabs);
    m_tabs->addTab(m_apart, QString());
    m_refused = rowTable(QStringLiteral("refusedTable"), {QStringLiteral("行"), QStringLiteral("原因")}, m_tabs);
    m_tabs->addTab(m_refused, QString());
    layout->addWidget(m_tabs, 1);

    auto *buttons = new QDialogButtonBox(this);
    // Buttons with ActionRole do not close the dialog. Only the RejectRole button below triggers
    // rejected, so the window stays open after keeping, exporting or posting.
    m_keep = buttons->addButton(QStringLiteral("未匹配的留待以后"), QDialogButtonBox::ActionRole);
    m_keep->setObjectName(QStringLiteral("keepButton"));
    m_export = buttons->addButton(QStringLiteral("导出未匹配..."), QDialogButtonBox::ActionRole);
    m_export->setObjectName(QStringLiteral("exportButton"));
    m_post = buttons->addButton(QStringLiteral("入账"), QDialogButtonBox::ActionRole);
    m_post->setObjectName(QStringLiteral("postButton"));
    QPushButton *close = buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("closeButton"));
    layout->addWidget(buttons);

    auto *keptMenu = new QMenu(kept);
    // method is captured by value, because the loop variable is gone by the time the entry is
    // clicked.
    for (const QString &method : {kMethodWechat, kMethodAlipay, kMethodBank})
        keptMenu->addAction(method, this, [this, method] { openKeptRows(method); });
    kept->setMenu(keptMenu);

    connect(choose, &QPushButton::clicked, this, &StatementWindow::chooseFile);
    connect(m_bankColumns, &QPushButton::clicked, this, &StatementWindow::editBankColumns);
    connect(find, &QPushButton::clicked, this, &StatementWindow::search);
    connect(m_search, &QLineEdit::returnPressed, this, &StatementWindow::search);
    connect(m_pair, &QPushButton::clicked, this, &StatementWindow::pairSelected);
    connect(m_unpair, &QPushButton::clicked, this, &StatementWindow::unpairSelected);
    connect(m_keep, &QPushButton::clicked, this, &StatementWindow::keepClicked);
    connect(m_export, &QPushButton::clicked, this, &StatementWindow::exportClicked);
    connect(m_post, &QPushButton::clicked, this, &StatementWindow::postClicked);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(1120, 640);
    // With no statement yet, this sets every count to 0 and disables posting, keeping and
    // exporting.
    refresh();
}

// Loads both indexes before storing either, so a failure leaves the earlier pair, and the plan
// made from it, consistent.
bool StatementWindow::readIndexes()
{
    RecordDb &db = m_office.subscribers();
    Result<HouseholdIndex> households = HouseholdIndex::build(db);
    Result<FeeBook> fees = loadFeeBook(db, m_office.settings().monthlyFee);
    // Holds the first failure, or success if both loads worked. A Status is true on success, so
    // !failed below means that something did fail.
    const Status failed = !households ? households.status() : !fees ? fees.status() : Status();
    if (!failed) {
        m_services.prompts.message(QStringLiteral("读不出用户资料，无法导入对账单：") + failed.message(), PromptIcon::Warning);
        return false;
    }
    m_households = std::move(*households);
    m_fees = std::move(*fees);
    return true;
}

// Until the sheet, the bank mappings and the indexes are all loaded, the window keeps showing the
// earlier statement. An unrecognised layout comes later and does replace it: the sheet is kept so
// the operator can set the bank columns, although the result is false.
bool StatementWindow::openFile(const QString &path)
{
    Result<Sheet> sheet = readStatementSheet(m_services.files, path);
    if (!sheet) {
        m_services.prompts.message(sheet.message(), PromptIcon::Warning);
        return false;
    }
    // Read on every opening, so a mapping that editBankColumns has just saved takes effect at
    // once.
    const Result<std::vector<BankMapping>> banks = loadBankMappings(m_services.files, m_services.file(kBankMappingsFile));
    if (!banks) {
        m_services.prompts.message(banks.message(), PromptIcon::Warning);
        return false;
    }
    if (!readIndexes())
        return false;
    m_path = path;
    m_sheet = std::move(*sheet);
    m_file->setText(QDir::toNativeSeparators(path));
    const Result<Statement> statement = readStatement(m_sheet, m_services.clock.today(), *banks);
    // When the layout is unknown, an empty Statement takes the old one's place, so no rows of the
    // previous file can be posted under the new file's name.
    m_statement = statement ? *statement : Statement();
    m_unread = statement ? QString() : statement.message();
    m_bankColumns->setEnabled(true);
    replan();
    return statement.isOk();
}

// Treats the rows kept for one method as a statement of their own, planned like a file's.
bool StatementWindow::openKeptRows(const QString &method)
{
    const Result<std::vector<KeptRow>> kept = loadKeptRows(m_services.files, m_services.file(kKeptRowsFile));
    if (!kept) {
        m_services.prompts.message(kept.message(), PromptIcon::Warning);
        return false;
    }
    if (!readIndexes())
        return false;
    // There is no file behind these rows, so path and sheet are emptied and the bank column
    // button, which needs both, is switched off.
    m_path.clear();
    m_sheet = Sheet();
    m_statement = keptStatement(*kept, method);
    m_unread.clear();
    m_file->setText(QStringLiteral("留存的未匹配行（%1）").arg(method));
    m_bankColumns->setEnabled(false);
    replan();
    return true;
}

// Builds the plan anew from m_statement; pairings made by hand since the last plan are lost.
void StatementWindow::replan()
{
    // Declared outside the block so that the busy cursor is gone before the message box opens.
    Status trouble;
    {
        const BusyCursor busy;
        // Asked of the books each time, so payments posted a moment ago are seen as booked.
        const Result<BookedReferences> booked = bookedReferences(m_office.subscribers());
        if (booked) {
            m_plan = planStatement(m_statement, m_households, m_fees, *booked, m_services.clock.today());
            trouble = describeBookedRows(m_office.subscribers(), m_plan);
        } else {
            // Without the booked references a plan could offer payments that are booked already,
            // so there is none, and the Post button goes off with it. A failure in
            // describeBookedRows only brings up the message and leaves the plan in place.
            m_plan = StatementPlan();
            trouble = booked.status();
        }
    }
    if (!trouble)
        m_services.prompts.message(trouble.message(), PromptIcon::Warning);
    refresh();
}

// Derives everything on screen from m_plan, m_statement and m_unread and changes none of them, so
// it can be called after any change.
void StatementWindow::refresh()
{
    showTables();
    const int matched = m_plan.count(ImportState::ToPost);
    const int unmatched = m_plan.count(ImportState::Unmatched);
    const int booked = m_plan.count(ImportState::Booked);
    m_tabs->setTabText(MatchedPage, QStringLiteral("已匹配 %1").arg(matched));
    m_tabs->setTabText(UnmatchedPage, QStringLiteral("未匹配 %1").arg(unmatched));
    m_tabs->setTabText(BookedPage, QStringLiteral("已入账 %1").arg(booked));
    m_tabs->setTabText(ApartPage, QStringLiteral("不是缴费的行 %1").arg(m_statement.apart.size()));
    // An unrecognised file adds one to the count, matching the extra row showTables puts in that
    // table.
    m_tabs->setTabText(RefusedPage, QStringLiteral("不能读的行 %1").arg(m_statement.refused.size() + (m_unread.isEmpty() ? 0 : 1)));

    // One refused row blocks the whole statement, so the operator is taken to the reasons. The
    // message for an unrecognised file goes first, as there is no layout name to show then.
    if (!m_unread.isEmpty() || m_statement.isRefused()) {
        m_summary->setText(m_unread.isEmpty()
                               ? QStringLiteral("%1：有%2行不能读，整份对账单不能入账。请核对这些行，或使用原始下载的文件")
                                     .arg(m_statement.layoutName)
                                     .arg(m_statement.refused.size())
                               : m_unread);
        m_tabs->setCurrentIndex(RefusedPage);
    } else if (!m_statement.method.isEmpty()) {
        m_summary->setText(QStringLiteral("%1（%2）：缴费%3笔。将入账%4笔共%5元；未匹配%6笔共%7元；已入账%8笔")
                               .arg(m_statement.layoutName, m_statement.method)
                               .arg(m_plan.rows.size())
                               .arg(matched)
                               .arg(moneyText(m_plan.total(ImportState::ToPost)))
                               .arg(unmatched)
                               .arg(moneyText(m_plan.total(ImportState::Unmatched)))
                               .arg(booked));
    }
    // A refused statement needs no test of its own here: planStatement gives it an empty plan, so
    // its counts are 0.
    m_post->setEnabled(matched > 0);
    m_keep->setEnabled(unmatched > 0);
    m_export->setEnabled(unmatched > 0);
}

// Empties and refills all five tables, which drops any selection.
void StatementWindow::showTables()
{
    for (QTableWidget *t : {m_matched, m_unmatched, m_booked, m_apart, m_refused}) {
        // Painting is held back while rows are added, and turned on again after the columns have
        // been sized.
        t->setUpdatesEnabled(false);
        t->setRowCount(0);
    }
    // The key is the index in the plan, since each table shows only some of its rows. With states
    // ToPost, Unmatched, ToPost, the second row of the matched table has key 2, not 1.
    for (size_t i = 0; i < m_plan.rows.size(); ++i) {
        const ImportRow &r = m_plan.rows[i];
        QStringList cells = statementCells(r.row);
        switch (r.state) {
        case ImportState::ToPost: {
            // byId can return null; the row is then still listed, with its household cells blank.
            const IndexedHousehold *h = m_households.byId(r.household);
            addRow(m_matched,
                   cells.mid(0, 4) + QStringList{h ? h->userNumber : QString(), h ? h->name : QString(),
                                                 h ? h->address : QString(), moneyText(r.due), QString::number(r.months),
                                                 matchedByText(r.by), r.row.remark},
                   qint64(i));
            break;
        }
        case ImportState::Unmatched:
            addRow(m_unmatched, cells << r.why, qint64(i));
            break;
        case ImportState::Booked:
            addRow(m_booked, cells << r.why, qint64(i));
            break;
        }
    }
    // Here and for the refused rows the key is the line in the file and no plan index, so it must
    // not be used to look up m_plan.rows.
    for (const StatementRow &row : m_statement.apart)
        addRow(m_apart, statementCells(row) << row.note, row.line);
    if (!m_unread.isEmpty())
        addRow(m_refused, {QString::number(1), m_unread}, 1);
    for (const RefusedRow &row : m_statement.refused)
        addRow(m_refused, {QString::number(row.line), row.reason}, row.line);
    for (QTableWidget *t : {m_matched, m_unmatched, m_booked, m_apart, m_refused}) {
        t->resizeColumnsToContents();
        t->setUpdatesEnabled(true);
    }
}

// Gives the plan index of the selected row, or -1 when nothing is selected. If several cells are
// selected, the row of the first one counts. Meant for the matched and unmatched tables, whose
// keys are plan indexes.
int StatementWindow::chosenRow(QTableWidget *t) const
{
    const QList<QTableWidgetItem *> chosen = t->selectedItems();
    if (chosen.isEmpty())
        return -1;
    const QTableWidgetItem *first = t->item(chosen.front()->row(), 0);
    return first ? first->data(Qt::UserRole).toInt() : -1;
}

void StatementWindow::chooseFile()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("选择对账单"), m_services.locations.programDir(),
                                                      QStringLiteral("对账单 (*.csv *.xlsx *.zip)"));
    // A cancelled file dialog returns an empty path, and the present statement stays.
    if (!path.isEmpty())
        openFile(path);
}

void StatementWindow::editBankColumns()
{
    // A negative guess means no likely header was found; the first row is offered instead.
    const qsizetype header = std::max<qsizetype>(0, guessBankHeaderRow(m_sheet));
    QStringList captions;
    // Cleaned as Columns cleans its header cells, so that the saved captions can be compared with
    // them.
    for (const QString &cell : m_sheet.row(header))
        captions << cleanCell(cell);
    // Created once, outside the loop: when saving fails, the dialog comes back with the operator's
    // entries still in it. Cancelling ends the loop without saving.
    BankMappingDialog dialog(captions, guessBankMapping(captions), this);
    while (dialog.exec() == QDialog::Accepted) {
        const Status saved = saveBankMapping(m_services.files, m_services.file(kBankMappingsFile), dialog.mapping());
        if (saved) {
            // Reads the file again from the start, now with the new mapping among the saved ones.
            openFile(m_path);
            return;
        }
        m_services.prompts.message(saved.message(), PromptIcon::Warning);
    }
}

// Searches the index in memory, so it finds households as they were at the last readIndexes. The
// key of a row here is the household's id, unlike in the statement tables.
void StatementWindow::search()
{
    m_found->setRowCount(0);
    for (const IndexedHousehold *h : m_households.search(m_search->text(), kFoundRows))
        addRow(m_found, {h->userNumber, h->name, h->address}, h->id);
    m_found->resizeColumnsToContents();
}

// row is an index into m_plan.rows, not a table row. If pairRow refuses, the status is returned
// before any redraw, so the operator's selection in both tables survives.
Status StatementWindow::pair(size_t row, qint64 household)
{
    const IndexedHousehold *h = m_households.byId(household);
    if (!h || row >= m_plan.rows.size())
        return Status::error(StatusCode::NotFound, QStringLiteral("请先选定一笔未匹配的缴费和一个用户"));
    if (Status s = pairRow(m_plan, row, *h, m_fees); !s)
        return s;
    refresh();
    return {};
}

// The payment is taken from the selection, the household from the found table's current row, which
// is -1 when there is none. pair is called only when both are there, so the cast to size_t never
// sees a negative number.
void StatementWindow::pairSelected()
{
    const int row = chosenRow(m_unmatched);
    const int found = m_found->currentRow();
    const QTableWidgetItem *item = found < 0 ? nullptr : m_found->item(found, 0);
    const Status s = row < 0 || !item ? Status::error(StatusCode::NotFound, QStringLiteral("请先选定一笔未匹配的缴费和一个用户"))
                                      : pair(size_t(row), item->data(Qt::UserRole).toLongLong());
    if (!s)
        m_services.prompts.message(s.message(), PromptIcon::Warning);
}

// Without a selection this does nothing and shows no message.
void StatementWindow::unpairSelected()
{
    if (const int row = chosenRow(m_matched); row >= 0) {
        unpairRow(m_plan, size_t(row));
        refresh();
    }
}

// Posts the plan and then brings the window up to date. If the posting fails, it returns before
// touching any state, so the plan with its hand-made pairings is still there for another try.
Result<PostedStatement> StatementWindow::post()
{
    // The lambda is run at once; it limits the busy cursor to the posting itself.
    Result<PostedStatement> posted = [&] {
        const BusyCursor busy;
        return postStatement(m_office.subscribers(), m_plan, m_households,
                             {m_office.settings().role, m_services.clock.now()});
    }();
    if (!posted)
        return posted;
    // Set before the steps that can still fail, because the books have changed whatever becomes of
    // them. A failure to tidy the kept rows is ignored: the payments stand, and rows left in that
    // file are checked against the booked references when opened again.
    m_postedAny = true;
    // Rows kept from an earlier day and booked now are no longer waiting.
    if (const Result<BookedReferences> booked = bookedReferences(m_office.subscribers()); booked)
        (void)forgetBookedRows(m_services.files, m_services.file(kKeptRowsFile), *booked);
    // The households have moved on (paid-until, arrears): the rest is matched against them as they are now.
    if (readIndexes()) {
        // No pairing is lost here, since every ToPost row has just been posted; those rows come
        // back as booked.
        replan();
    } else {
        // The old plan still marks the posted rows as ToPost, so it is dropped, which also
        // disables the Post button.
        m_plan = StatementPlan();
        refresh();
    }
    return posted;
}

void StatementWindow::postClicked()
{
    // The count and total for the question are taken before post(), which replaces m_plan. The
    // closing message uses the posted result instead.
    const int count = m_plan.count(ImportState::ToPost);
    if (!m_services.prompts.question(QStringLiteral("将%1笔%2缴费共%3元记入各户账上，确定吗？")
                                         .arg(count)
                                         .arg(m_plan.method, moneyText(m_plan.total(ImportState::ToPost)))))
        return;
    const Result<PostedStatement> posted = post();
    if (!posted) {
        m_services.prompts.message(posted.message(), PromptIcon::Warning);
        return;
    }
    QString text = QStringLiteral("已入账%1笔，共%2元").arg(posted->payments).arg(moneyText(posted->total));
    QStringList days;
    // The payments of these days were posted like the rest; only the day's total was not noted, so
    // the operator is told to type it at the closing.
    for (const QDate &day : posted->unnotedDays)
        days << dateText(day);
    if (!days.isEmpty())
        text += QStringLiteral("\n%1的对账单合计超出可记的金额，日结时请手工填写对账单金额").arg(days.join(QStringLiteral("、")));
    m_services.prompts.message(text);
}

// Copies the statement row and its method only. The reason it was unmatched is left behind,
// because matching is done afresh when the rows are opened again.
std::vector<KeptRow> StatementWindow::unmatchedRows() const
{
    std::vector<KeptRow> rows;
    for (const ImportRow &r : m_plan.rows)
        if (r.state == ImportState::Unmatched)
            rows.push_back({m_plan.method, r.row});
    return rows;
}

// Leaves the plan as it is, so the rows stay in the unmatched table and can still be paired and
// posted now.
Status StatementWindow::keepUnmatched()
{
    return keepRows(m_services.files, m_services.file(kKeptRowsFile), unmatchedRows());
}

// Writes the same rows that keepUnmatched would keep, but to a file of the operator's choice; the
// program's own kept rows are not changed.
Status StatementWindow::exportUnmatched(const QString &path)
{
    if (!m_services.files.writeAll(path, keptRowsCsv(unmatchedRows())))
        return Status::error(StatusCode::Io, QStringLiteral("无法写入 %1").arg(path));
    return {};
}

void StatementWindow::keepClicked()
{
    const Status kept = keepUnmatched();
    // Keeping does not alter the plan, so this count is still the number of rows handed over.
    m_services.prompts.message(kept ? QStringLiteral("未匹配的%1笔已留存，以后可从“留存的未匹配行”打开配对")
                                          .arg(m_plan.count(ImportState::Unmatched))
                                    : kept.message(),
                               kept ? PromptIcon::None : PromptIcon::Warning);
}

void StatementWindow::exportClicked()
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("导出未匹配的缴费"),
                                                      m_services.file(QStringLiteral("未匹配的缴费.csv")),
                                                      QStringLiteral("CSV 文件 (*.csv)"));
    // An empty path means the operator cancelled, so nothing is written.
    if (path.isEmpty())
        return;
    const Status saved = exportUnmatched(path);
    m_services.prompts.message(saved ? QStringLiteral("已保存到 %1").arg(QDir::toNativeSeparators(path)) : saved.message());
}

} // namespace vendrel
