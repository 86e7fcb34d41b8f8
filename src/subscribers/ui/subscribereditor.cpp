#include "subscribers/ui/subscribereditor.h"

#include "session/office.h"
#include "session/services.h"
#include "shell/mainview.h"
#include "storage/datafiles.h"
#include "storage/layouts.h"
#include "subscribers/search.h"
#include "subscribers/ui/gbklengthvalidator.h"
#include "subscribers/ui/subscribercommands.h"

#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <algorithm>

namespace vendrel {

namespace {

struct RowSpec {
    const char *label;
    const char *box;
    QString caption;
    QRect labelRect;
    QRect boxRect;
    int field;
    QString hint;
};

// The nine rows in the order of the Enter chain.
const std::vector<RowSpec> &rowSpecs()
{
    static const std::vector<RowSpec> rows{
        {"nameLabel", "nameBox", QStringLiteral("姓    名"), {42, 13, 88, 24}, {142, 12, 272, 24}, sub::Name,
         QStringLiteral("填写你的用户名称")},
        {"addressLabel", "addressBox", QStringLiteral("地    址"), {38, 40, 96, 24}, {142, 40, 272, 24}, sub::Address,
         QStringLiteral("为了便于用户分组归类，地址\n中必须含有已注册的村名字样")},
        {"phoneLabel", "phoneBox", QStringLiteral("电    话"), {42, 70, 88, 24}, {142, 68, 272, 24}, sub::Phone,
         QStringLiteral("填写用户的手提电话或住宅电话")},
        {"userNumberLabel", "userNumberBox", QStringLiteral("用户编号"), {42, 98, 88, 24}, {142, 97, 272, 24},
         sub::UserNumber,
         QStringLiteral("用户编号是区分用户的重要标志切忌重复\n可以是数字也可以是字母或数字字母混编\n"
                        "不超过20位有效，请事先设计好编号规则")},
        {"installFeeLabel", "installFeeBox", QStringLiteral("初 装 费"), {40, 126, 96, 24}, {142, 126, 272, 24},
         sub::InstallFee,
         QStringLiteral("仅对本年度新开户用户填写实际\n收到的初装费，老用户不需填写\n便于统计当年收到的初装费总额")},
        {"installDateLabel", "installDateBox", QStringLiteral("初装日期"), {42, 155, 88, 24}, {141, 155, 272, 24},
         sub::InstallDate, QStringLiteral("新老用户尽量据实填写")},
        {"paidUntilLabel", "paidUntilBox", QStringLiteral("收视截止"), {37, 182, 96, 24}, {141, 184, 272, 24},
         sub::PaidUntil, QStringLiteral("务必填写准确，新开户的用户就填初装日期吧")},
        {"arrearsLabel", "arrearsBox", QStringLiteral("欠费金额"), {42, 211, 88, 24}, {142, 213, 272, 24},
         sub::Arrears,
         QStringLiteral("为了系统对收视结止日计算的准确性此栏请不要填写\n老用户移植本系统时已有欠费的最好在系统外处理！")},
        {"remarksLabel", "remarksBox", QStringLiteral("备    注"), {42, 241, 88, 24}, {142, 243, 272, 24}, sub::Remarks,
         QStringLiteral("在20个汉字以内")},
    };
    return rows;
}

QFont songTypeface()
{
    QFont font(QStringLiteral("宋体"), 9);
    // Where 宋体 is not installed, the closest Song (Ming) typeface.
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC")});
    return font;
}

bool isEnter(const QKeyEvent *key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

} // namespace

SubscriberEditor::SubscriberEditor(const Services &services, Office &office, MainView &view, EditorJob job,
                                   QWidget *parent)
    : QDialog(parent),
      m_services(services),
      m_office(office),
      m_view(view),
      m_job(job),
      m_record(office.currentRecord())
{
    setObjectName(QStringLiteral("subscriberEditor"));
    setFont(songTypeface());
    setFixedSize(536, 468);
    buildControls();
    showButtonsForJob();
    fill();
    if (m_job == EditorJob::Modify || m_job == EditorJob::Delete)
        updateStepButtons();
    m_name->setFocus();
}

QLabel *SubscriberEditor::addLabel(const char *name, const QString &text, const QRect &rect)
{
    auto *label = new QLabel(text, this);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(rect);
    return label;
}

QPushButton *SubscriberEditor::addButton(const char *name, const QString &text, const QRect &rect)
{
    auto *button = new QPushButton(text, this);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(rect);
    // Enter in a box must not press a button: only 确认添加 becomes the default,
    // at the end of the Enter chain.
    button->setAutoDefault(false);
    return button;
}

void SubscriberEditor::buildControls()
{
    // The frames first, so that the controls lie above them.
    auto *fieldGroup = new QGroupBox(this);
    fieldGroup->setObjectName(QStringLiteral("fieldGroup"));
    fieldGroup->setGeometry(16, 1, 498, 276);
    auto *helpGroup = new QGroupBox(this);
    helpGroup->setObjectName(QStringLiteral("helpGroup"));
    helpGroup->setGeometry(178, 278, 336, 142);
    auto *buttonGroup = new QGroupBox(this);
    buttonGroup->setObjectName(QStringLiteral("buttonGroup"));
    buttonGroup->setGeometry(15, 278, 147, 141);

    for (const RowSpec &row : rowSpecs()) {
        QLabel *label = addLabel(row.label, row.caption, row.labelRect);
        auto *box = new QLineEdit(this);
        box->setObjectName(QString::fromLatin1(row.box));
        box->setGeometry(row.boxRect);
        box->setToolTip(row.hint);
        const FieldDef field = subscriberFields()[row.field - 1];
        if (field.type == FieldType::Text) {
            auto *validator = new GbkLengthValidator(field.maxLength, box);
            box->setValidator(validator);
            // Queued: the message box waits until the box has put its old text back.
            connect(validator, &GbkLengthValidator::refused, this,
                    [this, box, caption = QString(row.caption).remove(QLatin1Char(' ')), field = row.field](
                        const QString &attempted) {
                        tell({refusedInputMessage(caption, attempted, field), PromptIcon::None, {}});
                        box->setFocus();
                    },
                    Qt::QueuedConnection);
        }
        box->installEventFilter(this);
        m_rows.push_back({label, box});
    }
    m_name = m_rows[0].box;
    m_address = m_rows[1].box;
    m_phone = m_rows[2].box;
    m_userNumber = m_rows[3].box;
    m_installFee = m_rows[4].box;
    m_installDate = m_rows[5].box;
    m_paidUntil = m_rows[6].box;
    m_arrears = m_rows[7].box;
    m_remarks = m_rows[8].box;

    m_help = addLabel("helpLabel", {}, {186, 302, 304, 74});
    m_help->setWordWrap(true);
    m_help->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_help->hide();
    m_dateNote = addLabel("dateFormatNote", QStringLiteral("注意：日期输入请按\"20020101\"格式"), {194, 381, 288, 35});
    m_dateNote->setWordWrap(true);

    m_search = addButton("searchButton", QStringLiteral("查    呀"), {18, 292, 64, 40});
    m_confirmAdd = addButton("confirmAddButton", QStringLiteral("确认添加"), {83, 337, 64, 40});
    m_confirmModify = addButton("confirmModifyButton", QStringLiteral("确认修改"), {83, 335, 64, 40});
    m_confirmDelete = addButton("confirmDeleteButton", QStringLiteral("确认删除"), {82, 336, 64, 40});
    m_back = addButton("backButton", QStringLiteral("回主窗口"), {18, 336, 64, 40});
    m_previous = addButton("previousButton", QStringLiteral("上一户"), {18, 387, 64, 24});
    m_next = addButton("nextButton", QStringLiteral("下一户"), {90, 387, 64, 24});

    connect(m_search, &QPushButton::clicked, this, &SubscriberEditor::search);
    connect(m_confirmAdd, &QPushButton::clicked, this, &SubscriberEditor::confirmAdd);
    connect(m_confirmModify, &QPushButton::clicked, this, &SubscriberEditor::confirmModify);
    connect(m_confirmDelete, &QPushButton::clicked, this, &SubscriberEditor::confirmDelete);
    connect(m_back, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_previous, &QPushButton::clicked, this, &SubscriberEditor::previousHousehold);
    connect(m_next, &QPushButton::clicked, this, &SubscriberEditor::nextHousehold);
}

void SubscriberEditor::showButtonsForJob()
{
    m_search->setVisible(m_job == EditorJob::Search);
    m_confirmAdd->setVisible(m_job == EditorJob::Add);
    m_confirmModify->setVisible(m_job == EditorJob::Modify);
    m_confirmDelete->setVisible(m_job == EditorJob::Delete);
    m_dateNote->setVisible(m_job == EditorJob::Add || m_job == EditorJob::Modify);
}

void SubscriberEditor::fill()
{
    m_help->show();
    const QString unitTitle = m_office.settings().unitName + QStringLiteral("Vendrel");
    const RecordDb *db = m_job == EditorJob::Modify || m_job == EditorJob::Delete ? &shown() : nullptr;
    switch (m_job) {
    case EditorJob::Add:
        setWindowTitle(unitTitle);
        m_help->setText(QStringLiteral("欠费金额不要填，请将其它项目都填上，一路回车吧"));
        m_previous->hide();
        m_next->hide();
        break;
    case EditorJob::Modify:
        setWindowTitle(QStringLiteral("您将要修改的是“") + db->text(sub::Name) + QStringLiteral("”的信息"));
        fillBoxesFromRecord();
        m_help->setText(QStringLiteral("请将需要修改的项目修改后确定就行了,"));
        if (!m_arrears->validator()) // decimal numbers only
            m_arrears->setValidator(
                new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?\\d*\\.?\\d*")), m_arrears));
        break;
    case EditorJob::Delete:
        fillBoxesFromRecord();
        setWindowTitle(QStringLiteral("您将要删除的是“") + db->text(sub::Name) + QStringLiteral("”的信息"));
        m_help->setText(QStringLiteral("在主窗口中选定你要删的用户了吗? 什么也不用填，直接确认吧!"));
        break;
    case EditorJob::Search:
        setWindowTitle(unitTitle);
        useCompactLayout();
        break;
    }
}

RecordDb &SubscriberEditor::shown()
{
    RecordDb &db = m_office.subscribers();
    db.go(m_record);
    return db;
}

void SubscriberEditor::fillBoxesFromRecord()
{
    const RecordDb &db = shown();
    for (size_t i = 0; i < m_rows.size(); ++i)
        m_rows[i].box->setText(db.text(rowSpecs()[i].field));
}

void SubscriberEditor::useCompactLayout()
{
    m_dateNote->hide();
    m_confirmAdd->hide();
    m_confirmModify->hide();
    m_confirmDelete->hide();
    for (const Row &row : m_rows) {
        if (row.box != m_name && row.box != m_address && row.box != m_remarks) {
            row.label->hide();
            row.box->hide();
        }
    }
    // Below the shortened window anyway; hidden so that Tab cannot reach them.
    m_previous->hide();
    m_next->hide();

    const auto bottom = [](const QWidget *w) { return w->y() + w->height(); };
    QLabel *addressLabel = m_rows[1].label;
    QLabel *remarksLabel = m_rows[8].label;
    remarksLabel->move(remarksLabel->x(), bottom(addressLabel));
    m_remarks->move(m_remarks->x(), bottom(m_address));
    m_help->setText(QStringLiteral("   姓名栏只要输入'李'，所有李姓用户都将被查出来；只要输入某地址，"
                                   "所有该地址用户都将被查出来，备注栏也一样。"));
    m_help->move(m_help->x(), bottom(m_remarks));
    m_search->move(m_search->x(), m_help->y());
    m_back->move(m_back->x(), bottom(m_search));
    setFixedSize(width(), 234);
}

void SubscriberEditor::updateStepButtons()
{
    m_previous->setEnabled(m_record > Office::kFirstSubscriber);
    m_next->setEnabled(m_record < m_office.subscribers().recordCount());
}

bool SubscriberEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyRelease) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (isEnter(key) && !key->isAutoRepeat())
            if (auto *box = qobject_cast<QLineEdit *>(watched))
                moveFocusOn(box);
    }
    return QDialog::eventFilter(watched, event);
}

void SubscriberEditor::moveFocusOn(QLineEdit *from)
{
    if (from == m_name && m_name->text().isEmpty())
        return;
    if (from == m_remarks) {
        if (m_job == EditorJob::Add) {
            m_confirmAdd->setDefault(true);
            m_confirmAdd->setFocus();
        }
        return;
    }
    // Boxes hidden by the compact layout are passed over.
    auto at = std::find_if(m_rows.begin(), m_rows.end(), [&](const Row &row) { return row.box == from; });
    for (++at; at != m_rows.end(); ++at) {
        if (!at->box->isHidden()) {
            at->box->setFocus();
            return;
        }
    }
}

SubscriberForm SubscriberEditor::form() const
{
    return {m_name->text(),       m_address->text(),   m_phone->text(),
            m_userNumber->text(), m_installFee->text(), m_installDate->text(),
            m_paidUntil->text(),  m_arrears->text(),    m_remarks->text()};
}

void SubscriberEditor::emptyBoxesAfterAdd()
{
    // The arrears box is left as it is: adding never reads it.
    for (QLineEdit *box : {m_name, m_address, m_installFee, m_installDate, m_paidUntil, m_phone, m_remarks, m_userNumber})
        box->clear();
}

void SubscriberEditor::tell(const Notice &notice)
{
    m_services.prompts.message(notice.text, notice.icon, notice.title);
}

// After a refusal the operator corrects the box at fault: the focus goes there.
void SubscriberEditor::focusBoxOf(int field)
{
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (rowSpecs()[i].field == field)
            m_rows[i].box->setFocus();
}

void SubscriberEditor::confirmAdd()
{
    m_confirmAdd->setDefault(false);
    const EditResult result = addSubscriber(m_office.subscribers(), form(), m_services.files,
                                            m_services.file(files::kVillages), actor());
    tell(result.notice);
    switch (result.outcome) {
    case EditOutcome::Written:
        [[fallthrough]];
    case EditOutcome::EmptyName:
        m_name->setFocus();
        emptyBoxesAfterAdd();
        break;
    case EditOutcome::VillageNotRegistered:
        registerVillageCommand(m_services, m_view);
        focusBoxOf(result.field);
        break;
    default: // nothing was written: the boxes keep what was typed
        focusBoxOf(result.field);
        break;
    }
}

void SubscriberEditor::confirmModify()
{
    const EditResult result =
        modifySubscriber(shown(), form(), m_services.files, m_services.file(files::kVillages), actor());
    tell(result.notice);
    switch (result.outcome) {
    case EditOutcome::Written:
        accept();
        break;
    case EditOutcome::RemarksRefused:
        m_remarks->clear();
        focusBoxOf(result.field);
        break;
    case EditOutcome::VillageNotRegistered:
        registerVillageCommand(m_services, m_view);
        focusBoxOf(result.field);
        break;
    case EditOutcome::Failed:
        showInMainWindow();
        break;
    default:
        focusBoxOf(result.field);
        break;
    }
}

Actor SubscriberEditor::actor() const
{
    return {m_office.settings().role, m_services.clock.now()};
}

void SubscriberEditor::confirmDelete()
{
    if (m_services.prompts.question(QStringLiteral("真的要删呀"), QStringLiteral("警告询问：")))
        tell(deleteSubscriber(shown(), actor()).notice);
    else
        tell({QStringLiteral("没有删除"), PromptIcon::None, QStringLiteral("请放心：")});
    accept();
}

void SubscriberEditor::search()
{
    const SearchCriteria criteria{m_name->text(), m_address->text(), m_remarks->text()};
    if (criteria.isEmpty()) {
        tell({QStringLiteral("请先在相关项目栏输入内容!"), PromptIcon::Information, QStringLiteral("友情告知：")});
        m_name->clear();
        m_address->clear();
        return;
    }
    const Status written = writeSearchList(m_office.subscribers(), m_services.file(files::kList),
                                           m_services.clock.now(), criteria);
    if (!written) {
        tell({QStringLiteral("查找失败(%1)").arg(written.message()), PromptIcon::None, {}});
        return;
    }
    m_view.openTableWindow(files::kList);
    accept();
}

void SubscriberEditor::previousHousehold()
{
    if (m_record <= Office::kFirstSubscriber)
        return;
    --m_record;
    fill();
    updateStepButtons();
}

void SubscriberEditor::nextHousehold()
{
    if (m_record >= m_office.subscribers().recordCount())
        return;
    ++m_record;
    fill();
    updateStepButtons();
}

void SubscriberEditor::showInMainWindow()
{
    // Modify and delete leave the record last shown here current (after a delete the
    // one that took its place, or the last one); add leaves the one shown before.
    if (m_job == EditorJob::Modify || m_job == EditorJob::Delete) {
        const RecordDb &db = shown();
        m_office.setCurrentRecord(std::max(int(Office::kFirstSubscriber), db.atEnd() ? db.recordCount() : m_record));
    }
    if (QWidget *main = m_view.widget())
        main->setVisible(true);
    m_view.refreshDisplay();
}

void SubscriberEditor::returnToMainWindow()
{
    m_confirmAdd->setDefault(false);
    // A search changes no record; the main window is left as it is.
    if (m_job == EditorJob::Search)
        return;
    showInMainWindow();
}

void SubscriberEditor::done(int result)
{
    QDialog::done(result);
    if (!m_left) {
        m_left = true;
        returnToMainWindow();
    }
}

} // namespace vendrel
