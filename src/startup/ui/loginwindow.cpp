#include "startup/ui/loginwindow.h"

#include "platform/ui/busycursor.h"
#include "startup/loginconfirm.h"
#include "startup/programstart.h"
#include "startup/ui/loginbackground.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>

namespace vendrel {

const QString LoginWindow::kHint = QStringLiteral("初次使用者请先在本窗口\r\n设置菜单下设置月租标准");

namespace {

const QString kPasswordCaption = QStringLiteral(" 旧密码                           新密码");
const int kBoxPitch = 24; // box 1, 2 and 3 lie 24 pixels apart

// The hint as rich text, so it has its own font without changing every hint of the program.
QString hintToolTip()
{
    QString html = LoginWindow::kHint.toHtmlEscaped();
    html.replace(QStringLiteral("\r\n"), QStringLiteral("<br/>"));
    return QStringLiteral("<p style=\"font-family:'宋体','SimSun'; font-size:16pt; white-space:pre\">%1</p>")
        .arg(html);
}

// The caption's blanks wrap 新密码 onto a second line; with one line per box pitch
// the two words stand beside box 1 and box 2.
QFont captionFont(QFont font)
{
    for (int px = 18; px > 8; --px) {
        font.setPixelSize(px);
        if (QFontMetrics(font).lineSpacing() <= kBoxPitch)
            break;
    }
    return font;
}

bool isEnter(const QEvent *event)
{
    const int key = static_cast<const QKeyEvent *>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

LoginWindow::LoginWindow(const Services &services, std::function<void(RunSettings)> openMainWindow,
                         RestoreOffer offerRestore, std::function<void()> endProgram, QWidget *parent)
    : QDialog(parent),
      m_services(services),
      m_openMainWindow(std::move(openMainWindow)),
      m_offerRestore(std::move(offerRestore)),
      m_endProgram(std::move(endProgram))
{
    setObjectName(QStringLiteral("loginWindow"));
    setWindowTitle(QStringLiteral("Vendrel4.6"));
    setFixedSize(438, 347);

    auto *menuBar = new QMenuBar(this);
    menuBar->setObjectName(QStringLiteral("loginMenuBar"));
    buildMenu(menuBar);
    const int menuHeight = menuBar->sizeHint().height();
    menuBar->setGeometry(0, 0, width(), menuHeight);

    auto *canvas = new LoginBackground(this);
    canvas->setGeometry(0, menuHeight, width(), height() - menuHeight);
    buildControls(canvas);

    setToolTip(hintToolTip());

    if (startProgram(m_services, m_start) == StartOutcome::EndProgram)
        this->endProgram();
}

void LoginWindow::buildControls(QWidget *canvas)
{
    m_prompt = new QLabel(QStringLiteral("请输入登录密码"), canvas);
    m_prompt->setObjectName(QStringLiteral("promptLabel"));
    m_prompt->setGeometry(168, 208, 192, 40);
    m_prompt->setAlignment(Qt::AlignLeft | Qt::AlignBottom);

    m_passwordCaption = new QLabel(canvas);
    m_passwordCaption->setObjectName(QStringLiteral("passwordCaption"));
    m_passwordCaption->setGeometry(88, 224, 80, 80);
    m_passwordCaption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_passwordCaption->setWordWrap(true);
    m_passwordCaption->setFont(captionFont(m_passwordCaption->font()));

    auto makeBox = [canvas](const char *name, int top) {
        auto *box = new QLineEdit(canvas);
        box->setObjectName(QString::fromLatin1(name));
        box->setGeometry(184, top, 128, 24);
        box->setEchoMode(QLineEdit::Password);
        return box;
    };
    m_oldPassword = makeBox("oldPasswordBox", 224);
    m_value = makeBox("valueBox", 248);
    m_repeat = makeBox("repeatBox", 272);
    m_oldPassword->hide();
    m_repeat->hide();
    m_oldPassword->installEventFilter(this);
    m_value->installEventFilter(this);

    m_ok = new QPushButton(QStringLiteral("确定"), canvas);
    m_ok->setObjectName(QStringLiteral("okButton"));
    m_ok->setGeometry(328, 237, 88, 48);
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &LoginWindow::confirm);

    setTabOrder(m_oldPassword, m_value);
    setTabOrder(m_value, m_repeat);
    setTabOrder(m_repeat, m_ok);
    m_value->setFocus();
}

void LoginWindow::buildMenu(QMenuBar *menuBar)
{
    QMenu *menu = menuBar->addMenu(QStringLiteral("设置"));
    menu->setObjectName(QStringLiteral("settingsMenu"));
    auto add = [menu](const char *name, const QString &text, auto handler) {
        QAction *action = menu->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        QObject::connect(action, &QAction::triggered, menu, handler);
    };
    add("unitNameAction", QStringLiteral("单位名称"),
        [this] { chooseSettingJob(LoginJob::SetUnitName, QStringLiteral("输入贵单位名称")); });
    add("monthlyFeeAction", QStringLiteral("月租标准"),
        [this] { chooseSettingJob(LoginJob::SetMonthlyFee, QStringLiteral("输入月收视费标准")); });
    add("arrearsThresholdAction", QStringLiteral("欠费提醒"),
        [this] { chooseSettingJob(LoginJob::SetArrearsThreshold, QStringLiteral("输入提醒催收的欠费额度")); });
    add("adminPasswordAction", QStringLiteral("管理员密码"), [this] { choosePasswordJob(LoginJob::SetAdminPassword); });
    add("operator1PasswordAction", QStringLiteral("操作员密码1"),
        [this] { choosePasswordJob(LoginJob::SetOperator1Password); });
    add("operator2PasswordAction", QStringLiteral("操作员密码2"),
        [this] { choosePasswordJob(LoginJob::SetOperator2Password); });
}

// A job starts with empty boxes: a fee typed for the job before must not become the
// threshold, nor a password typed before the menu was opened a unit name.
void LoginWindow::emptyBoxes()
{
    m_oldPassword->clear();
    m_value->clear();
    m_repeat->clear();
}

void LoginWindow::chooseSettingJob(LoginJob job, const QString &prompt)
{
    emptyBoxes();
    m_value->setEchoMode(QLineEdit::Normal);
    m_prompt->setText(prompt);
    m_job = job;
    m_value->setFocus();
}

// Box 2 keeps its masking: a setting chosen before leaves it plain.
void LoginWindow::choosePasswordJob(LoginJob job)
{
    emptyBoxes();
    m_repeat->show();
    m_oldPassword->show();
    m_passwordCaption->setText(kPasswordCaption);
    m_prompt->hide();
    m_oldPassword->setFocus();
    m_job = job;
}

// Enter moves on from box 1 to box 2 and from box 2 to box 3 when the key is let go.
// In the password layout Enter in box 1 and box 2 only moves on, so a half-filled
// form is not sent; elsewhere it reaches the default button as usual.
bool LoginWindow::eventFilter(QObject *watched, QEvent *event)
{
    const bool changeLayout = !m_repeat->isHidden();
    if (event->type() == QEvent::KeyRelease && isEnter(event)) {
        if (watched == m_oldPassword)
            m_value->setFocus();
        else if (watched == m_value && changeLayout)
            m_repeat->setFocus();
    } else if (event->type() == QEvent::KeyPress && isEnter(event) && changeLayout) {
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void LoginWindow::confirm()
{
    if (m_handedOver || m_ended)
        return; // the settings database is closed by now
    const LoginForm form{m_oldPassword->text(), m_value->text(), m_repeat->text(),
                         m_value->echoMode() == QLineEdit::Normal, !m_repeat->isHidden()};
    const auto run = [&] {
        const BusyCursor busy; // the login may make the backup the start could not
        return confirmLogin(m_services, m_start, m_job, form);
    };
    ConfirmOutcome outcome = run();
    // As at the main window's open: damaged files may be replaced by a backup the
    // administrator chooses, and then the same login is tried again.
    while (outcome.next == AfterConfirm::OfferRestore && m_offerRestore(this, outcome.refusal, m_start.created))
        outcome = run();
    for (const Notice &notice : outcome.notices)
        m_services.prompts.message(notice.text, notice.icon, notice.title);
    switch (outcome.next) {
    case AfterConfirm::Stay:
        return;
    case AfterConfirm::EndProgram:
    case AfterConfirm::OfferRestore: // not restored
        endProgram();
        return;
    case AfterConfirm::OpenMainWindow:
        m_handedOver = true;
        m_openMainWindow(outcome.run);
        return;
    }
}

void LoginWindow::done(int result)
{
    QDialog::done(result);
    if (!m_handedOver)
        endProgram();
}

void LoginWindow::endProgram()
{
    if (m_ended)
        return;
    m_ended = true;
    hide();
    m_endProgram();
}

} // namespace vendrel
