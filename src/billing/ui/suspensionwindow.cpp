/*
 * Takes a date in three boxes and applies it as a suspension or reopening of the current
 * subscriber. The event filter turns each released Enter into enterPressedIn, which moves the
 * focus from year to month to day and finally enables the confirm button. That button starts
 * disabled, and confirm checks the whole date again before applySuspension writes it. The job is
 * fixed at construction; the radio buttons only display it.
 */
#include "billing/ui/suspensionwindow.h"

#include "session/office.h"
#include "session/services.h"
#include "storage/layouts.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace vendrel {

namespace {

// Returns the widget with its own type, so creating, naming and placing it fit in one expression.
template <typename T>
T *named(T *widget, const char *name, const QRect &rect)
{
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(rect);
    return widget;
}

} // namespace

SuspensionWindow::SuspensionWindow(const Services &services, Office &office, SuspensionJob job, QWidget *parent)
    : QDialog(parent), m_services(services), m_office(office), m_job(job)
{
    setObjectName(QStringLiteral("suspensionWindow"));
    setFixedSize(350, 214);
    buildControls();
    // The radio button of the other job is hidden after the checks are set, so the operator can't
    // switch jobs here.
    const bool suspend = job == SuspensionJob::Suspend;
    m_suspend->setChecked(suspend);
    m_reopen->setChecked(!suspend);
    (suspend ? m_reopen : m_suspend)->hide();
    m_dateCaption->setText(suspend ? QStringLiteral("报停起始日") : QStringLiteral("开通之日"));
    setWindowTitle(QStringLiteral("正在操作的是用户") + office.atCurrent().text(sub::Name));
    m_year->setFocus();
}

void SuspensionWindow::buildControls()
{
    m_suspend = named(new QRadioButton(QStringLiteral("报停"), this), "suspendRadio", {40, 18, 80, 24});
    m_reopen = named(new QRadioButton(QStringLiteral("开通"), this), "reopenRadio", {150, 18, 80, 24});
    m_dateCaption = named(new QLabel(QStringLiteral("日期"), this), "dateCaption", {40, 56, 140, 24});

    int x = 40;
    // The tuples hold the addresses of the member pointers, so the loop can fill the members
    // themselves. Each step moves x by the box width plus 34: the year box is at 40 with its label
    // at 114, the month box at 144 and the day box at 224.
    for (auto [box, boxName, labelName, unit, width] :
         {std::tuple{&m_year, "yearBox", "yearLabel", "年", 70}, std::tuple{&m_month, "monthBox", "monthLabel", "月", 46},
          std::tuple{&m_day, "dayBox", "dayLabel", "日", 46}}) {
        *box = named(new QLineEdit(this), boxName, {x, 88, width, 26});
        (*box)->setMaxLength(8);
        (*box)->installEventFilter(this);
        named(new QLabel(QString::fromUtf8(unit), this), labelName, {x + width + 4, 88, 20, 26});
        x += width + 34;
    }
    named(new QLabel(QStringLiteral("填入日期后敲回车"), this), "hintLabel", {40, 126, 200, 24});
    m_confirm = named(new QPushButton(QStringLiteral("确定"), this), "confirmButton", {226, 164, 90, 30});
    // Only an accepted day in enterPressedIn enables it. It is not disabled again when a box is
    // edited later.
    m_confirm->setEnabled(false);
    // Enter in a box must never press it: an auto-default button would become the
    // dialog's default once it had the focus and stay so after the focus went back
    // to a box. Enter on it, while it has the focus, presses it (the filter below).
    m_confirm->setAutoDefault(false);
    m_confirm->setDefault(false);
    m_confirm->installEventFilter(this);
    connect(m_confirm, &QPushButton::clicked, this, &SuspensionWindow::confirm);
}

// Boxes act on the release of Enter and the button on its press. The release that moves the focus
// to the button therefore can't press it too; that takes a new keystroke. Auto-repeated events are
// skipped, so a held key counts once.
bool SuspensionWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_confirm && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !key->isAutoRepeat()) {
            m_confirm->click();
            // The press is consumed, so the button and the dialog don't handle the same key again.
            return true;
        }
    }
    if (event->type() == QEvent::KeyRelease) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !key->isAutoRepeat())
            if (auto *box = qobject_cast<QLineEdit *>(watched))
                enterPressedIn(box);
    }
    return QDialog::eventFilter(watched, event);
}

// Year and month are judged alone, and a refused value simply keeps the focus where it is. The day
// step needs all three boxes, because the operator can click straight into the day box and leave
// the others empty.
void SuspensionWindow::enterPressedIn(QLineEdit *box)
{
    if (box == m_year) {
        if (yearAccepted(m_year->text()))
            m_month->setFocus();
    } else if (box == m_month) {
        if (monthAccepted(m_month->text()))
            m_day->setFocus();
    } else if (box == m_day) {
        if (!dayAccepted(m_day->text()) || !(m_suspend->isChecked() || m_reopen->isChecked())
            || m_year->text().isEmpty() || m_month->text().isEmpty())
            return;
        // A day its month lacks is refused here, while the day box still has the focus.
        const EnteredDate entered = enteredDate(m_year->text(), m_month->text(), m_day->text());
        // refusal is a Status that converts to false when the date was refused, so this branch is
        // the failure. For 2023, 2 and 30 each number may look fine alone, but the three together
        // make no date; entered.box says which box gets the focus.
        if (!entered.refusal) {
            m_services.prompts.message(entered.refusal.message());
            boxFor(entered.box)->setFocus();
            return;
        }
        m_confirm->setEnabled(true);
        // A disabled widget can't take the focus, so enabling has to come first.
        m_confirm->setFocus();
    }
}

// Day leaves the switch and shares the final return, which also covers a value outside the enum.
QLineEdit *SuspensionWindow::boxFor(DateBox box) const
{
    switch (box) {
    case DateBox::Year:
        return m_year;
    case DateBox::Month:
        return m_month;
    case DateBox::Day:
        break;
    }
    return m_day;
}

void SuspensionWindow::confirm()
{
    // The boxes may have changed since the day box accepted the date.
    const EnteredDate entered = enteredDate(m_year->text(), m_month->text(), m_day->text());
    // As in enterPressedIn, a false refusal means the date is unusable; nothing is written and the
    // focus goes to the box at fault.
    if (!entered.refusal) {
        m_services.prompts.message(entered.refusal.message());
        boxFor(entered.box)->setFocus();
        return;
    }
    // The job comes from m_job, not from the radio buttons. If this fails, the message is shown
    // and the dialog stays open with the typed date, so confirming can be repeated.
    if (Status s = applySuspension(m_office.atCurrent(), m_job, entered.date,
                                    {m_office.settings().role, m_services.clock.now()});
        !s) {
        m_services.prompts.message(suspensionFailedMessage(m_job, s));
        return;
    }
    accept();
}

} // namespace vendrel
