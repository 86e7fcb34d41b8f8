/*
 * Each constructor shows the buttons its job needs and connects them. The confirm handler then
 * passes the typed form, or the record shown, to a storage function, tells the notice that comes
 * back and uses the outcome to choose between closing and the box to return to. Modifying and
 * deleting share HouseholdEditor, which keeps a record number of its own and puts the subscriber
 * database on it before each use, because the database's position is shared with the rest of the
 * office. Derived constructors call showCurrent themselves once their own widgets are set up. The
 * search writes its hits to a list file and opens the table window on that file.
 */
#include "subscribers/ui/editorjobs.h"

#include "session/office.h"
#include "session/services.h"
#include "shell/mainview.h"
#include "storage/datafiles.h"
#include "storage/layouts.h"
#include "storage/subscriber.h"
#include "subscribers/search.h"
#include "subscribers/ui/subscribercommands.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <algorithm>

namespace vendrel {

namespace {

QString unitTitle(const Office &office)
{
    return office.settings().unitName + QStringLiteral("Vendrel");
}

} // namespace

AddSubscriberEditor::AddSubscriberEditor(const Services &services, Office &office, MainView &view, QWidget *parent)
    : SubscriberEditor(services, office, view, Form::Full, parent)
{
    setWindowTitle(unitTitle(office));
    setHelp(QStringLiteral("欠费金额不要填，请将其它项目都填上，一路回车吧"));
    m_confirmAdd->show();
    m_dateNote->show();
    connect(m_confirmAdd, &QPushButton::clicked, this, &AddSubscriberEditor::confirm);
}

// Default and focus go together, so that Enter presses the button from here. confirm() and leave()
// both take the default away again.
void AddSubscriberEditor::remarksEntered()
{
    m_confirmAdd->setDefault(true);
    m_confirmAdd->setFocus();
}

void AddSubscriberEditor::confirm()
{
    // Taken back before anything else, so that Enter in a box of the next household moves along
    // the form instead of adding at once.
    m_confirmAdd->setDefault(false);
    const EditResult result = addSubscriber(m_office.subscribers(), form(), m_services.files,
                                            m_services.file(files::kVillages), actor());
    tell(result.notice);
    switch (result.outcome) {
    // A household added and a form without a name end the same way: boxes emptied and the focus on
    // the name, ready for the next household.
    case EditOutcome::Written:
        [[fallthrough]];
    case EditOutcome::EmptyName:
        focusBoxOf(sub::Name);
        // The arrears box is left as it is: adding never reads it.
        emptyBoxesBut(sub::Arrears);
        break;
    // The add is not repeated after the registration. The boxes keep what was typed and the
    // operator confirms again.
    case EditOutcome::VillageNotRegistered:
        registerVillageCommand(m_services, m_view);
        focusBoxOf(result.field);
        break;
    default: // nothing was written: the boxes keep what was typed
        focusBoxOf(result.field);
        break;
    }
}

void AddSubscriberEditor::leave()
{
    m_confirmAdd->setDefault(false);
    refreshMainWindow();
}

HouseholdEditor::HouseholdEditor(const Services &services, Office &office, MainView &view, const QString &job,
                                 QWidget *parent)
    : SubscriberEditor(services, office, view, Form::Full, parent), m_job(job), m_record(office.currentRecord())
{
    m_previous->show();
    m_next->show();
    connect(m_previous, &QPushButton::clicked, this, [this] { step(-1); });
    connect(m_next, &QPushButton::clicked, this, [this] { step(1); });
    updateStepButtons();
}

// Goes to m_record on every call, since other code may have moved the shared database in between.
// After a delete m_record can lie past the last record; showInMainWindow() tests for that with
// atEnd().
RecordDb &HouseholdEditor::shown()
{
    RecordDb &db = m_office.subscribers();
    db.go(m_record);
    return db;
}

// Called on opening and after each step. The title is set even when the read fails, then with an
// empty name between the quotes.
void HouseholdEditor::showCurrent()
{
    const Result<SubscriberRecord> record = readSubscriber(shown());
    if (record) {
        showRecord(*record);
    } else {
        // No values at all rather than blank ones that look read.
        emptyBoxesBut(0);
        tell({record.message(), PromptIcon::Warning, {}});
    }
    // Both texts go into one arg() call, which fills the two places in a single pass; a name that
    // itself holds "%1" is therefore left as it is.
    setWindowTitle(QStringLiteral("您将要%1的是“%2”的信息").arg(m_job, record ? record->name : QString()));
}

// Only the end in the direction of the step is tested. With 10 records and record 10 shown,
// step(1) gives 11, which is over the count, and nothing changes; step(-1) gives 9 and shows it.
// The buttons are disabled at the ends too, so this is a second guard.
void HouseholdEditor::step(int by)
{
    const int to = m_record + by;
    if (by < 0 ? to < Office::kFirstSubscriber : to > m_office.subscribers().recordCount())
        return;
    m_record = to;
    showCurrent();
    updateStepButtons();
}

// Must follow each change of m_record, or a button stays enabled at an end of the list.
void HouseholdEditor::updateStepButtons()
{
    m_previous->setEnabled(m_record > Office::kFirstSubscriber);
    m_next->setEnabled(m_record < m_office.subscribers().recordCount());
}

// shown() moves the database first, so atEnd() speaks about m_record. If record 10 of 10 was
// deleted, going to 10 ends past the last record and the count, 9, is used. The max keeps the
// result from falling below the first subscriber when no household is left.
void HouseholdEditor::showInMainWindow()
{
    const RecordDb &db = shown();
    m_office.setCurrentRecord(std::max(int(Office::kFirstSubscriber), db.atEnd() ? db.recordCount() : m_record));
    refreshMainWindow();
}

void HouseholdEditor::leave()
{
    showInMainWindow();
}

ModifySubscriberEditor::ModifySubscriberEditor(const Services &services, Office &office, MainView &view,
                                               QWidget *parent)
    : HouseholdEditor(services, office, view, QStringLiteral("修改"), parent)
{
    setHelp(QStringLiteral("请将需要修改的项目修改后确定就行了,"));
    // Every part of the pattern is optional, so "-12.5", ".5" and an emptied box pass, while
    // letters and "1.2.3" are stopped as they are typed. The box is the validator's parent and
    // deletes it.
    QLineEdit *arrears = box(sub::Arrears);
    // Decimal numbers only.
    arrears->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?\\d*\\.?\\d*")), arrears));
    m_confirmModify->show();
    m_dateNote->show();
    connect(m_confirmModify, &QPushButton::clicked, this, &ModifySubscriberEditor::confirm);
    showCurrent();
}

// Only a written change closes the editor. In the other cases it stays open with the focus on the
// box concerned, except after a failed write.
void ModifySubscriberEditor::confirm()
{
    const EditResult result =
        modifySubscriber(shown(), form(), m_services.files, m_services.file(files::kVillages), actor());
    tell(result.notice);
    switch (result.outcome) {
    case EditOutcome::Written:
        accept();
        break;
    // Only the remarks are emptied; the other changes typed stay for the next attempt.
    case EditOutcome::RemarksRefused:
        box(sub::Remarks)->clear();
        focusBoxOf(result.field);
        break;
    case EditOutcome::VillageNotRegistered:
        registerVillageCommand(m_services, m_view);
        focusBoxOf(result.field);
        break;
    // The editor stays open, but the main window is moved to this household and refreshed, so that
    // it does not go on showing what it held before the attempt.
    case EditOutcome::Failed:
        showInMainWindow();
        break;
    default:
        focusBoxOf(result.field);
        break;
    }
}

DeleteSubscriberEditor::DeleteSubscriberEditor(const Services &services, Office &office, MainView &view,
                                               QWidget *parent)
    : HouseholdEditor(services, office, view, QStringLiteral("删除"), parent)
{
    setHelp(QStringLiteral("在主窗口中选定你要删的用户了吗? 什么也不用填，直接确认吧!"));
    m_confirmDelete->show();
    connect(m_confirmDelete, &QPushButton::clicked, this, &DeleteSubscriberEditor::confirm);
    showCurrent();
}

// The editor closes whichever way the question is answered, and also when the delete reports a
// failure, whose notice is told first. m_record is left unchanged on purpose: showInMainWindow()
// works out from it which household to show next.
void DeleteSubscriberEditor::confirm()
{
    if (m_services.prompts.question(QStringLiteral("真的要删呀"), QStringLiteral("警告询问：")))
        tell(deleteSubscriber(shown(), actor()).notice);
    else
        tell({QStringLiteral("没有删除"), PromptIcon::None, QStringLiteral("请放心：")});
    accept();
}

SubscriberSearchEditor::SubscriberSearchEditor(const Services &services, Office &office, MainView &view,
                                               QWidget *parent)
    : SubscriberEditor(services, office, view, Form::Compact, parent)
{
    setWindowTitle(unitTitle(office));
    setHelp(QStringLiteral("   姓名栏只要输入'李'，所有李姓用户都将被查出来；只要输入某地址，"
                           "所有该地址用户都将被查出来，备注栏也一样。"));
    m_search->show();
    connect(m_search, &QPushButton::clicked, this, &SubscriberSearchEditor::search);
}

// An empty search or a list that cannot be written leaves the editor open. The list must be
// written before the table window opens, because the window is given only the file's name.
void SubscriberSearchEditor::search()
{
    const SubscriberForm typed = form();
    const SearchCriteria criteria{typed.name, typed.address, typed.remarks};
    if (criteria.isEmpty()) {
        tell({QStringLiteral("请先在相关项目栏输入内容!"), PromptIcon::Information, QStringLiteral("友情告知：")});
        box(sub::Name)->clear();
        box(sub::Address)->clear();
        return;
    }
    const Status written = writeSearchList(m_office.subscribers(), m_services.file(files::kList),
                                           m_services.clock.now(), criteria);
    if (!written) {
        tell({QStringLiteral("查找失败(%1)").arg(written.message()), PromptIcon::None, {}});
        return;
    }
    m_view.openTableWindow(files::kList, TableRows::Households);
    accept();
}

// The caller owns the editor through the pointer, while a Qt parent would delete it as well; the
// editor therefore has to be destroyed before its parent.
std::unique_ptr<SubscriberEditor> makeSubscriberEditor(const Services &services, Office &office, MainView &view,
                                                       EditorJob job, QWidget *parent)
{
    switch (job) {
    case EditorJob::Add:
        return std::make_unique<AddSubscriberEditor>(services, office, view, parent);
    case EditorJob::Modify:
        return std::make_unique<ModifySubscriberEditor>(services, office, view, parent);
    case EditorJob::Delete:
        return std::make_unique<DeleteSubscriberEditor>(services, office, view, parent);
    case EditorJob::Search:
        return std::make_unique<SubscriberSearchEditor>(services, office, view, parent);
    }
    // Reached only by a value outside the enumeration. Without a default case the compiler can
    // warn when a job is added and not handled here.
    return nullptr;
}

} // namespace vendrel
