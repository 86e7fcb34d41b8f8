/*
 * Lets the operator edit a grid's print settings in a modal dialog. The constructor fills the
 * controls from a copy of the settings, settings() builds a new value from that copy and the
 * controls, and editPrintSettings applies it to the grid only after the dialog is accepted. Stored
 * values outside the offered choices or ranges are kept rather than corrected, so confirming an
 * untouched dialog does not alter them.
 */
#include "printing/ui/printsettingsdialog.h"

#include "printing/printgrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vendrel {

namespace {

// Builds a combo box whose item data is the stored number, equal to the item's position in the
// list. With six items and a stored 9, findData gives -1, an extra item "（9）" with data 9 is added
// and selected, and reading currentData returns 9 again.
QComboBox *choice(const QString &name, const QStringList &items, int value, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    for (int i = 0; i < items.size(); ++i)
        box->addItem(items[i], i);
    // A value from the file that has no item of its own is kept as it is.
    if (box->findData(value) < 0)
        box->addItem(QStringLiteral("（%1）").arg(value), value);
    box->setCurrentIndex(box->findData(value));
    return box;
}

QSpinBox *number(const QString &name, int min, int max, int value, QWidget *parent)
{
    auto *box = new QSpinBox(parent);
    box->setObjectName(name);
    // The range is stretched to include the stored value, because setValue would otherwise clamp
    // it and a confirm would save the clamped number. A margin of 2500 makes the range 0 to 2500
    // instead of 0 to 2000.
    box->setRange(std::min(min, value), std::max(max, value));
    box->setValue(value);
    return box;
}

} // namespace

PrintSettingsDialog::PrintSettingsDialog(const PrintSettings &settings, QWidget *parent)
    : QDialog(parent), m_settings(settings)
{
    setObjectName(QStringLiteral("printSettingsDialog"));
    setWindowTitle(QStringLiteral("打印设置"));
    setMinimumWidth(320);

    auto *page = new QGroupBox(QStringLiteral("纸张"), this);
    // The order of the items fixes the stored numbers, A4 being 0 and Legal 5; inserting or
    // reordering items would change what existing settings select.
    m_paper = choice(QStringLiteral("paper"),
                     {QStringLiteral("A4"), QStringLiteral("A3"), QStringLiteral("A5"), QStringLiteral("B5"),
                      QStringLiteral("Letter"), QStringLiteral("Legal")},
                     settings.paperType, page);
    m_orientation = choice(QStringLiteral("orientation"), {QStringLiteral("纵向"), QStringLiteral("横向")},
                           settings.orientation, page);
    auto *pageForm = new QFormLayout(page);
    pageForm->addRow(QStringLiteral("纸张大小："), m_paper);
    pageForm->addRow(QStringLiteral("打印方向："), m_orientation);

    // Margins are kept in tenths of a millimetre.
    auto *margins = new QGroupBox(QStringLiteral("页边距（单位：0.1毫米，50即5毫米）"), this);
    // The upper limit of 2000 is 200 mm.
    m_left = number(QStringLiteral("leftMargin"), 0, 2000, settings.leftMargin, margins);
    m_top = number(QStringLiteral("topMargin"), 0, 2000, settings.topMargin, margins);
    m_right = number(QStringLiteral("rightMargin"), 0, 2000, settings.rightMargin, margins);
    m_bottom = number(QStringLiteral("bottomMargin"), 0, 2000, settings.bottomMargin, margins);
    auto *marginForm = new QFormLayout(margins);
    marginForm->addRow(QStringLiteral("左："), m_left);
    marginForm->addRow(QStringLiteral("上："), m_top);
    marginForm->addRow(QStringLiteral("右："), m_right);
    marginForm->addRow(QStringLiteral("下："), m_bottom);

    auto *print = new QGroupBox(QStringLiteral("打印"), this);
    m_gridLines = new QCheckBox(QStringLiteral("打印表格线"), print);
    m_gridLines->setObjectName(QStringLiteral("gridLines"));
    m_gridLines->setChecked(settings.gridLines);
    m_range = choice(QStringLiteral("printRange"), {QStringLiteral("全部页"), QStringLiteral("指定页")},
                     settings.printRange, print);
    m_firstPage = number(QStringLiteral("firstPage"), 1, 9999, settings.firstPage, print);
    m_lastPage = number(QStringLiteral("lastPage"), 0, 9999, settings.lastPage, print);
    // A spin box shows this text instead of the number at its minimum, so a last page of 0 reads
    // as the final page.
    m_lastPage->setSpecialValueText(QStringLiteral("最后一页"));
    m_scale = number(QStringLiteral("scale"), 0, 400, settings.scalePercent, print);
    m_scale->setSuffix(QStringLiteral(" %"));
    // The special text replaces number and suffix together, hence its own percent sign. A stored 0
    // is shown as 100 % but is still returned as 0.
    m_scale->setSpecialValueText(QStringLiteral("100 %"));
    auto *printForm = new QFormLayout(print);
    printForm->addRow(m_gridLines);
    printForm->addRow(QStringLiteral("打印范围："), m_range);
    printForm->addRow(QStringLiteral("起始页："), m_firstPage);
    printForm->addRow(QStringLiteral("结束页："), m_lastPage);
    printForm->addRow(QStringLiteral("缩放比例："), m_scale);
    // The page boxes matter only for the second range choice, whose data is 1. Disabled boxes keep
    // their numbers, and settings() still returns them.
    const auto enablePages = [this] {
        const bool some = m_range->currentData().toInt() == 1;
        m_firstPage->setEnabled(some);
        m_lastPage->setEnabled(some);
    };
    connect(m_range, &QComboBox::currentIndexChanged, this, enablePages);
    // The range was selected before the signal was connected, so the initial state has to be set
    // by hand.
    enablePages();

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确  定"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("ok"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取  消"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancel"));
    // Accepting only closes the dialog with its result; the controls stay readable, and the caller
    // fetches the values through settings().
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(page);
    layout->addWidget(margins);
    layout->addWidget(print);
    layout->addWidget(buttons);
}

PrintSettings PrintSettingsDialog::settings() const
{
    // Starting from the original settings carries over any field that has no control here.
    PrintSettings s = m_settings;
    // The item data is read, not the index: an extra item added for an unlisted value sits at a
    // position that differs from its number.
    s.paperType = m_paper->currentData().toInt();
    s.orientation = m_orientation->currentData().toInt();
    s.leftMargin = m_left->value();
    s.topMargin = m_top->value();
    s.rightMargin = m_right->value();
    s.bottomMargin = m_bottom->value();
    s.gridLines = m_gridLines->isChecked();
    s.printRange = m_range->currentData().toInt();
    s.firstPage = m_firstPage->value();
    s.lastPage = m_lastPage->value();
    s.scalePercent = m_scale->value();
    return s;
}

// Returns true only when the grid has taken new settings, which tells the caller whether there is
// anything to save.
bool editPrintSettings(PrintGrid &grid, QWidget *parent)
{
    PrintSettingsDialog dialog(grid.printSettings(), parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    grid.applyPrintSettings(dialog.settings());
    return true;
}

} // namespace vendrel
