/*
 * Builds the subscriber dialog and handles what its jobs have in common. A table of rows describes
 * the boxes; buildControls turns it into widgets and fills m_rows, which the later methods walk to
 * read, fill, empty or focus boxes. Enter released in a box reaches eventFilter, which passes it
 * to moveFocusOn, and from the remarks box on to the virtual remarksEntered. Closing goes through
 * done, which calls the virtual leave once. The job buttons are hidden at first and get no click
 * handler here; only 回主窗口 is connected.
 */
#include "subscribers/ui/subscribereditor.h"

#include "common/money.h"
#include "common/textconv.h"
#include "session/office.h"
#include "session/services.h"
#include "shell/mainview.h"
#include "storage/layouts.h"
#include "storage/subscriber.h"
#include "subscribers/ui/gbklengthvalidator.h"

#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

namespace vendrel {

namespace {

// Everything one row needs: object names, caption, places, tooltip, the database field number
// (counted from 1) and the form member that takes the text. With field and member pointer
// together, the loops can treat all rows alike.
struct RowSpec {
    const char *label;
    const char *box;
    QString caption;
    QRect labelRect;
    QRect boxRect;
    int field;
    QString SubscriberForm::*text; // the box's text in the form
    QString hint;
};

// The nine rows in the order of the Enter chain.
const std::vector<RowSpec> &rowSpecs()
{
    // Positions matter beyond the Enter chain: underAddress takes index 1 as the address, and
    // buildControls takes the last row built as the remarks. A row inserted before the address or
    // after the remarks would break the compact layout.
    static const std::vector<RowSpec> rows{
        {"nameLabel", "nameBox", QStringLiteral("姓    名"), {42, 13, 88, 24}, {142, 12, 272, 24}, sub::Name,
         &SubscriberForm::name, QStringLiteral("填写你的用户名称")},
        {"addressLabel", "addressBox", QStringLiteral("地    址"), {38, 40, 96, 24}, {142, 40, 272, 24}, sub::Address,
         &SubscriberForm::address, QStringLiteral("为了便于用户分组归类，地址\n中必须含有已注册的村名字样")},
        {"phoneLabel", "phoneBox", QStringLiteral("电    话"), {42, 70, 88, 24}, {142, 68, 272, 24}, sub::Phone,
         &SubscriberForm::phone, QStringLiteral("填写用户的手提电话或住宅电话")},
        {"userNumberLabel", "userNumberBox", QStringLiteral("用户编号"), {42, 98, 88, 24}, {142, 97, 272, 24},
         sub::UserNumber, &SubscriberForm::userNumber,
         QStringLiteral("用户编号是区分用户的重要标志切忌重复\n可以是数字也可以是字母或数字字母混编\n"
                        "不超过20位有效，请事先设计好编号规则")},
        {"installFeeLabel", "installFeeBox", QStringLiteral("初 装 费"), {40, 126, 96, 24}, {142, 126, 272, 24},
         sub::InstallFee, &SubscriberForm::installFee,
         QStringLiteral("仅对本年度新开户用户填写实际\n收到的初装费，老用户不需填写\n便于统计当年收到的初装费总额")},
        {"installDateLabel", "installDateBox", QStringLiteral("初装日期"), {42, 155, 88, 24}, {141, 155, 272, 24},
         sub::InstallDate, &SubscriberForm::installDate, QStringLiteral("新老用户尽量据实填写")},
        {"paidUntilLabel", "paidUntilBox", QStringLiteral("收视截止"), {37, 182, 96, 24}, {141, 184, 272, 24},
         sub::PaidUntil, &SubscriberForm::paidUntil, QStringLiteral("务必填写准确，新开户的用户就填初装日期吧")},
        {"arrearsLabel", "arrearsBox", QStringLiteral("欠费金额"), {42, 211, 88, 24}, {142, 213, 272, 24},
         sub::Arrears, &SubscriberForm::arrears,
         QStringLiteral("为了系统对收视结止日计算的准确性此栏请不要填写\n老用户移植本系统时已有欠费的最好在系统外处理！")},
        {"remarksLabel", "remarksBox", QStringLiteral("备    注"), {42, 241, 88, 24}, {142, 243, 272, 24}, sub::Remarks,
         &SubscriberForm::remarks, QStringLiteral("在20个汉字以内")},
    };
    return rows;
}

constexpr int kWidth = 536;
constexpr int kFullHeight = 468;
constexpr int kCompactHeight = 234;
const QRect kHelp(186, 302, 304, 74);
const QRect kSearch(18, 292, 64, 40);
const QRect kBack(18, 336, 64, 40);

// The first free line under rect. QRect::bottom() is one less, for it names the last line inside:
// the address box at y 40 with height 24 gives 64 here, 63 there.
int bottom(const QRect &rect)
{
    return rect.y() + rect.height();
}

// The compact form keeps the name and the address where they are and puts the
// remarks right under the address, the help and 查呀 under the remarks, and
// 回主窗口 under 查呀.
bool onCompactForm(int field)
{
    return field == sub::Name || field == sub::Address || field == sub::Remarks;
}

// Keeps the row's own x and size and changes only y. For the remarks box, x 142 and 272 by 24
// stay, while y goes from 243 to 64, the line under the address box. The member pointer selects
// label or box, so each is placed under its counterpart.
QRect underAddress(const RowSpec &row, QRect RowSpec::*rect)
{
    const RowSpec &address = rowSpecs()[1];
    return QRect(QPoint((row.*rect).x(), bottom(address.*rect)), (row.*rect).size());
}

// The boxes' texts of a record: what the database shows of each value.
SubscriberForm formOf(const SubscriberRecord &record)
{
    // The values are matched to the form's members by position, so this order must follow their
    // declaration in SubscriberForm.
    return {record.name,
            record.address,
            QString::number(record.phone),
            record.userNumber,
            moneyText(record.installFee),
            dateText(record.installDate),
            dateText(record.paidUntil),
            moneyText(record.arrears),
            record.remarks};
}

QFont songTypeface()
{
    // The size given here stays in force; setFamilies below replaces only the family with a list
    // that is tried in order.
    QFont font(QStringLiteral("宋体"), 9);
    // Where 宋体 is not installed, the closest Song (Ming) typeface.
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC")});
    return font;
}

bool isEnter(const QKeyEvent *key)
{
    // Qt reports the main Enter key as Key_Return and the one on the number pad as Key_Enter.
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

} // namespace

SubscriberEditor::SubscriberEditor(const Services &services, Office &office, MainView &view, Form form,
                                   QWidget *parent)
    : QDialog(parent), m_services(services), m_office(office), m_view(view)
{
    setObjectName(QStringLiteral("subscriberEditor"));
    setFont(songTypeface());
    setFixedSize(kWidth, form == Form::Full ? kFullHeight : kCompactHeight);
    buildControls(form);
    // Needs buildControls to have run. The first row is the name in both forms, so m_rows is not
    // empty and typing starts there.
    m_rows.front().box->setFocus();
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

// Creates the widgets of both forms in one pass. The compact form skips six rows and moves the
// remarks, the help and two buttons up; the other controls keep their full-size places, even below
// the window's edge. Creation order counts, since later siblings lie above earlier ones.
void SubscriberEditor::buildControls(Form form)
{
    const bool compact = form == Form::Compact;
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
        if (compact && !onCompactForm(row.field))
            continue;
        const bool moved = compact && row.field == sub::Remarks;
        addLabel(row.label, row.caption, moved ? underAddress(row, &RowSpec::labelRect) : row.labelRect);
        auto *box = new QLineEdit(this);
        box->setObjectName(QString::fromLatin1(row.box));
        box->setGeometry(moved ? underAddress(row, &RowSpec::boxRect) : row.boxRect);
        box->setToolTip(row.hint);
        // Field numbers start at 1, the vector at 0.
        const FieldDef field = subscriberFields()[row.field - 1];
        // Only text fields have a length limit to enforce while typing. Amounts, dates and the
        // like get no validator, so form() hands on whatever was typed.
        if (field.type == FieldType::Text) {
            // The box is the validator's parent because setValidator does not take ownership; the
            // two are deleted together.
            auto *validator = new GbkLengthValidator(field.maxLength, box);
            box->setValidator(validator);
            // Queued: the message box waits until the box has put its old text back.
            connect(validator, &GbkLengthValidator::refused, this,
                    [this, box, caption = QString(row.caption).remove(QLatin1Char(' ')), field = row.field](
                        const QString &attempted) {
                        // The caption is padded with blanks to line up on the form, so they are
                        // taken out for the message: "姓    名" becomes "姓名".
                        tell({refusedInputMessage(caption, attempted, field), PromptIcon::None, {}});
                        box->setFocus();
                    },
                    Qt::QueuedConnection);
        }
        box->installEventFilter(this);
        m_rows.push_back({row.field, row.text, box});
    }

    // The lower edge of the remarks box, the last one built. On the compact form that is 64 + 24 =
    // 88, and the help and 查呀 are shifted to start there; the full form does not use the value.
    const int compactTop = m_rows.back().box->y() + m_rows.back().box->height();
    m_help = addLabel("helpLabel", {}, compact ? kHelp.translated(0, compactTop - kHelp.y()) : kHelp);
    m_help->setWordWrap(true);
    m_help->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_dateNote = addLabel("dateFormatNote", QStringLiteral("注意：日期输入请按\"20020101\"格式"), {194, 381, 288, 35});
    m_dateNote->setWordWrap(true);

    const QRect search = compact ? kSearch.translated(0, compactTop - kSearch.y()) : kSearch;
    m_search = addButton("searchButton", QStringLiteral("查    呀"), search);
    m_confirmAdd = addButton("confirmAddButton", QStringLiteral("确认添加"), {83, 337, 64, 40});
    m_confirmModify = addButton("confirmModifyButton", QStringLiteral("确认修改"), {83, 335, 64, 40});
    m_confirmDelete = addButton("confirmDeleteButton", QStringLiteral("确认删除"), {82, 336, 64, 40});
    // On the compact form 查呀 covers y 88 to 128, so this button moves from 336 up to 128.
    auto *back = addButton("backButton", QStringLiteral("回主窗口"),
                           compact ? kBack.translated(0, bottom(search) - kBack.y()) : kBack);
    m_previous = addButton("previousButton", QStringLiteral("上一户"), {18, 387, 64, 24});
    m_next = addButton("nextButton", QStringLiteral("下一户"), {90, 387, 64, 24});
    connect(back, &QPushButton::clicked, this, &QDialog::accept);

    // Each job shows its own.
    for (QWidget *w : std::initializer_list<QWidget *>{m_dateNote, m_search, m_confirmAdd, m_confirmModify,
                                                       m_confirmDelete, m_previous, m_next})
        w->hide();
}

// Each row's member pointer says which text its box fills, so the same loop serves both forms and
// a member without a box keeps its empty default.
SubscriberForm SubscriberEditor::form() const
{
    SubscriberForm texts;
    for (const Row &row : m_rows)
        texts.*row.text = row.box->text();
    return texts;
}

void SubscriberEditor::showRecord(const SubscriberRecord &record)
{
    const SubscriberForm texts = formOf(record);
    for (const Row &row : m_rows)
        row.box->setText(texts.*row.text);
}

// Null when the field has no box, as with the phone on the compact form; callers must allow for
// that.
QLineEdit *SubscriberEditor::box(int field) const
{
    const auto at = std::find_if(m_rows.begin(), m_rows.end(), [field](const Row &row) { return row.field == field; });
    return at == m_rows.end() ? nullptr : at->box;
}

void SubscriberEditor::emptyBoxesBut(int field)
{
    // Since field numbers start at 1, passing 0 matches no row and empties all boxes.
    for (const Row &row : m_rows)
        if (row.field != field)
            row.box->clear();
}

void SubscriberEditor::focusBoxOf(int field)
{
    if (QLineEdit *at = box(field))
        at->setFocus();
}

void SubscriberEditor::setHelp(const QString &text)
{
    m_help->setText(text);
}

void SubscriberEditor::tell(const Notice &notice)
{
    m_services.prompts.message(notice.text, notice.icon, notice.title);
}

Actor SubscriberEditor::actor() const
{
    // Put together anew at each call, so the time is that of the action and not of the dialog's
    // opening.
    return {m_office.settings().role, m_services.clock.now()};
}

void SubscriberEditor::refreshMainWindow()
{
    if (QWidget *main = m_view.widget())
        main->setVisible(true);
    m_view.refreshDisplay();
}

bool SubscriberEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyRelease) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Holding Enter down sends repeated releases marked as auto-repeat; without this test the
        // focus would race through the whole chain. The event is not consumed, but goes on to
        // QDialog.
        if (isEnter(key) && !key->isAutoRepeat())
            if (auto *box = qobject_cast<QLineEdit *>(watched))
                moveFocusOn(box);
    }
    return QDialog::eventFilter(watched, event);
}

void SubscriberEditor::moveFocusOn(QLineEdit *from)
{
    // An empty name holds the focus: Enter does not lead on until something is typed.
    if (from == box(sub::Name) && from->text().isEmpty())
        return;
    if (from == box(sub::Remarks)) {
        remarksEntered();
        return;
    }
    auto at = std::find_if(m_rows.begin(), m_rows.end(), [&](const Row &row) { return row.box == from; });
    // Advances within m_rows, so boxes left off the form are skipped: on the compact form the
    // address leads straight to the remarks.
    if (at != m_rows.end() && ++at != m_rows.end())
        at->box->setFocus();
}

void SubscriberEditor::done(int result)
{
    QDialog::done(result);
    if (!m_left) {
        // Set before leave() runs, so a further call of done, even from inside leave(), cannot run
        // it twice. It is not reset, so a dialog object serves for one showing only.
        m_left = true;
        leave();
    }
}

} // namespace vendrel
