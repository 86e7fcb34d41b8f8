/*
 * Shows the found backups in a table and lets the operator choose one that is whole. A table row
 * and the entry in m_backups share the same index: the constructor fills the rows in list order,
 * and chosenRow and chosen use the selected row to look the entry up. The table must therefore not
 * be sorted or given other rows, nor the list changed, once the window is built. The window only
 * reports the choice; restoring is left to the caller.
 */
#include "backup/ui/restorewindow.h"


#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vendrel {

namespace {

QString kindText(BackupKind kind)
{
    // There is no default case, so compilers that check enum switches can point out a kind added
    // later without a text.
    switch (kind) {
    case BackupKind::Daily:
        return QStringLiteral("每日备份");
    case BackupKind::Month:
        return QStringLiteral("月份归档");
    case BackupKind::OnDemand:
        return QStringLiteral("随时备份");
    case BackupKind::BeforeImport:
        return QStringLiteral("导入前备份");
    case BackupKind::BeforeRestore:
        return QStringLiteral("恢复前备份");
    case BackupKind::Floppy:
        return QStringLiteral("软盘");
    }
    return {};
}

} // namespace

RestoreWindow::RestoreWindow(std::vector<FoundBackup> backups, QWidget *parent)
    : QDialog(parent), m_backups(std::move(backups))
{
    setObjectName(QStringLiteral("restoreWindow"));
    setWindowTitle(QStringLiteral("恢复数据"));
    auto *layout = new QVBoxLayout(this);
    auto *note = new QLabel(QStringLiteral("请选择要恢复的备份。恢复前，当前的资料会保存在“%1”文件夹中。").arg(kBeforeRestoreDir), this);
    note->setWordWrap(true);
    layout->addWidget(note);

    const QStringList headers{QStringLiteral("位置"),     QStringLiteral("种类"),         QStringLiteral("时间"),
                              QStringLiteral("户数"),     QStringLiteral("欠费合计(元)"), QStringLiteral("本年累交合计(元)"),
                              QStringLiteral("状态")};
    m_table = new QTableWidget(int(m_backups.size()), int(headers.size()), this);
    m_table->setObjectName(QStringLiteral("backupTable"));
    m_table->setHorizontalHeaderLabels(headers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    for (int row = 0; row < int(m_backups.size()); ++row) {
        const FoundBackup &b = m_backups[size_t(row)];
        // Decides how the whole row looks. A damaged backup gets empty cells for its figures,
        // since its zero totals would read as a real sum.
        const bool whole = b.problem.isOk();
        const QString when = b.time.isValid() ? backupTimeText(b.time) : QString();
        const QStringList cells{b.place,
                                kindText(b.kind),
                                when,
                                whole ? QString::number(b.totals.households) : QString(),
                                whole ? moneyText(b.totals.arrears) : QString(),
                                whole ? moneyText(b.totals.yearTotal) : QString(),
                                whole ? QStringLiteral("完好") : QStringLiteral("已损坏，不能恢复：") + b.problem.message()};
        for (int column = 0; column < cells.size(); ++column) {
            auto *item = new QTableWidgetItem(cells[column]);
            // A damaged backup can be seen but not chosen.
            item->setFlags(whole ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags);
            // Columns 3 to 5 are the household count and the two amounts, aligned right so that
            // digits line up. The numbers follow the order of headers and cells and must change
            // with them.
            if (column >= 3 && column <= 5)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // Gives the full text where the column cuts it off, as can happen with a long problem
            // in the last column.
            item->setToolTip(cells[column]);
            m_table->setItem(row, column, item);
        }
    }
    // Comes after the rows are filled, because the widths are taken from their contents.
    m_table->resizeColumnsToContents();
    m_table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_table);

    auto *buttons = new QDialogButtonBox(this);
    m_restore = buttons->addButton(QStringLiteral("恢复"), QDialogButtonBox::AcceptRole);
    m_restore->setObjectName(QStringLiteral("restoreButton"));
    // Nothing is selected at first; selectionChanged enables the button once a whole backup is.
    m_restore->setEnabled(false);
    QPushButton *cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The selection model belongs to the table's current model, so giving the table another model
    // would cut this connection.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, &RestoreWindow::selectionChanged);
    // A double click counts as pressing the restore button, and only while that button is enabled,
    // so both ways obey the same condition.
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this] {
        if (m_restore->isEnabled())
            accept();
    });
    resize(900, 420);
}

void RestoreWindow::selectionChanged()
{
    m_restore->setEnabled(chosenRow() >= 0);
}

int RestoreWindow::chosenRow() const
{
    // Selecting by whole rows makes selectedRows report the row, and single selection means there
    // is at most one, so the first is enough. A damaged backup counts as no choice even if its row
    // were selected.
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    if (rows.isEmpty() || !m_backups[size_t(rows.first().row())].problem.isOk())
        return -1;
    return rows.first().row();
}

const FoundBackup *RestoreWindow::chosen() const
{
    // Both conditions matter: a row can still be selected when the operator cancels, and that is
    // not a choice. The pointer stays valid only as long as the window exists.
    const int row = chosenRow();
    return result() == QDialog::Accepted && row >= 0 ? &m_backups[size_t(row)] : nullptr;
}

} // namespace vendrel
