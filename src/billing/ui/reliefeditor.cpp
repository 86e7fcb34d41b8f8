/*
 * Offers the form for a fee relief and converts between its controls and a Relief both ways:
 * showRelief() fills the form, relief() reads it back or refuses it. The kind is carried as item
 * data in the list, so both directions go by the ReliefKind value and not by the position of an
 * item. An open start or end is an invalid date in a Relief but kOpen in a date box, and each
 * direction translates it. kindChanged() leaves enabled just the boxes the chosen kind uses.
 */
#include "billing/ui/reliefeditor.h"

#include "common/money.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QLineEdit>

namespace vendrel {

namespace {

// The earliest date of a box stands for an open end.
const QDate kOpen(2000, 1, 1);

QDateEdit *dateBox(const QString &name, const QString &openText, QWidget *parent)
{
    auto *box = new QDateEdit(parent);
    box->setObjectName(name);
    box->setCalendarPopup(true);
    box->setDisplayFormat(QStringLiteral("yyyy年M月d日"));
    box->setMinimumDate(kOpen);
    // Qt shows this text instead of the date when the box stands at its minimum, so 2000-01-01
    // appears as 不限 or 长期. The minimum and kOpen must therefore stay the same date.
    box->setSpecialValueText(openText);
    return box;
}

} // namespace

ReliefEditor::ReliefEditor(const QDate &today, QWidget *parent) : QGroupBox(QStringLiteral("减免(只减主机)"), parent)
{
    setObjectName(QStringLiteral("reliefEditor"));
    m_kind = new QComboBox(this);
    m_kind->setObjectName(QStringLiteral("reliefKind"));
    m_kind->addItem(QStringLiteral("无减免"), int(ReliefKind::None));
    m_kind->addItem(QStringLiteral("免费(五保、特困)"), int(ReliefKind::Free));
    m_kind->addItem(QStringLiteral("定额(元/月)"), int(ReliefKind::Fixed));
    m_kind->addItem(QStringLiteral("按比例减(%)"), int(ReliefKind::Share));
    m_value = new QLineEdit(this);
    m_value->setObjectName(QStringLiteral("reliefValue"));
    m_from = dateBox(QStringLiteral("reliefFrom"), QStringLiteral("不限"), this);
    m_from->setDate(today);
    m_to = dateBox(QStringLiteral("reliefTo"), QStringLiteral("长期"), this);
    // A new relief runs to the end of the current year unless changed: opened on 10 May 2024, the
    // form proposes 31 December 2024.
    m_to->setDate(QDate(today.year(), 12, 31));
    m_note = new QLineEdit(this);
    m_note->setObjectName(QStringLiteral("reliefNote"));
    m_note->setPlaceholderText(QStringLiteral("证件号等"));
    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("减免方式:"), m_kind);
    form->addRow(QStringLiteral("定额或比例:"), m_value);
    form->addRow(QStringLiteral("起始日期:"), m_from);
    form->addRow(QStringLiteral("截止日期:"), m_to);
    form->addRow(QStringLiteral("说明:"), m_note);
    connect(m_kind, &QComboBox::currentIndexChanged, this, [this] { kindChanged(); });
    // Adding the first item selected it before the signal was connected, so the boxes are set once
    // by hand. The connection comes late because kindChanged() needs all the boxes to exist.
    kindChanged();
}

void ReliefEditor::kindChanged()
{
    const auto kind = ReliefKind(m_kind->currentData().toInt());
    m_value->setEnabled(kind == ReliefKind::Fixed || kind == ReliefKind::Share);
    for (QWidget *w : {static_cast<QWidget *>(m_from), static_cast<QWidget *>(m_to), static_cast<QWidget *>(m_note)})
        w->setEnabled(kind != ReliefKind::None);
}

void ReliefEditor::showRelief(const Relief &relief)
{
    m_kind->setCurrentIndex(m_kind->findData(int(relief.kind)));
    // A fixed price is held in fen and shown in yuan, so 1250 stands for 12.50 yuan; a share is
    // shown as the plain whole number.
    m_value->setText(relief.kind == ReliefKind::Fixed   ? moneyText(Money::fromFen(relief.value))
                     : relief.kind == ReliefKind::Share ? QString::number(relief.value)
                                                        : QString());
    // Without a relief the date boxes keep what they had, so choosing a kind afterwards starts
    // from those dates.
    if (relief.kind != ReliefKind::None) {
        m_from->setDate(relief.from.isValid() ? relief.from : kOpen);
        m_to->setDate(relief.to.isValid() ? relief.to : kOpen);
    }
    m_note->setText(relief.note);
}

Result<Relief> ReliefEditor::relief() const
{
    Relief relief;
    relief.kind = ReliefKind(m_kind->currentData().toInt());
    // What is left in the disabled boxes is ignored, so stale text there cannot cause a refusal.
    if (relief.kind == ReliefKind::None)
        return relief;
    if (relief.kind == ReliefKind::Fixed) {
        const std::optional<Money> price = moneyFromText(m_value->text().trimmed());
        // A price of zero is accepted; a negative one or text that is no amount is refused.
        if (!price || *price < Money())
            return Status::error(StatusCode::RefusedInput, QStringLiteral("请输入减免后的每月定额(元)"));
        relief.value = price->fen();
    }
    if (relief.kind == ReliefKind::Share) {
        bool ok = false;
        // toInt clears ok for an empty box or for text such as 12.5.
        relief.value = m_value->text().trimmed().toInt(&ok);
        if (!ok)
            return Status::error(StatusCode::RefusedInput, QStringLiteral("请输入减免的比例(1到100的整数)"));
    }
    // The reverse of showRelief(): a box at kOpen becomes an invalid date, meaning no limit on
    // that side.
    relief.from = m_from->date() == kOpen ? QDate() : m_from->date();
    relief.to = m_to->date() == kOpen ? QDate() : m_to->date();
    relief.note = m_note->text().trimmed();
    return relief;
}

} // namespace vendrel
