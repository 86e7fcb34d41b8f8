#include "printing/ui/ledgertablewindow.h"

#include "printing/ui/qtprinter.h"
#include "printing/ledgertable.h"
#include "printing/spreadsheetexport.h"
#include "printing/ui/printgridview.h"
#include "platform/ui/busycursor.h"
#include "platform/ui/progresswindow.h"
#include "session/services.h"
#include "storage/datafiles.h"
#include "storage/recorddb.h"

#include <QDir>
#include <QMenuBar>
#include <QSignalBlocker>
#include <memory>

namespace vendrel {

namespace {

const QString kSavePrompt =
    QStringLiteral("注意:请记清文件的全路径如果已存在相同名称的电子表格将可能会被覆盖");
// The .xlsx workbook is asked for by its ending: the input box stays the one step.
const QString kXlsxHint =
    QStringLiteral("名称以 .xlsx 结尾则保存为 .xlsx 工作簿,很大的清单请用它");
const QString kSaveTitle = QStringLiteral("请输入:欲保存的电子表格名称");
const QString kHintFont = QStringLiteral("宋体");
constexpr int kHintFontSize = 18;

} // namespace

LedgerTableWindow::LedgerTableWindow(const Services &services, const QString &unitName, QWidget *mainWindow,
                                     const QString &listFileName, std::optional<HouseholdColumnsOffer> offer)
    : QDialog(mainWindow), m_services(services), m_grid(0, 0), m_offer(std::move(offer))
{
    setObjectName(QStringLiteral("ledgerTableWindow"));
    setModal(true);
    if (mainWindow) {
        resize(mainWindow->size());
        move(mainWindow->pos() + QPoint(0, 20));
    } else {
        resize(800, 600);
    }
    setWindowTitle(unitName + QStringLiteral("Vendrel"));

    m_menuBar = new QMenuBar(this);
    m_menuBar->setObjectName(QStringLiteral("menuBar"));
    QMenu *edit = m_menuBar->addMenu(QStringLiteral("编  辑"));
    edit->setObjectName(QStringLiteral("editMenu"));
    QAction *save = edit->addAction(QStringLiteral("保存表格"), this, &LedgerTableWindow::saveTable);
    save->setObjectName(QStringLiteral("saveTable"));
    QAction *preview = edit->addAction(QStringLiteral("打印预览"), this, &LedgerTableWindow::printPreview);
    preview->setObjectName(QStringLiteral("printPreview"));
    QAction *close = edit->addAction(QStringLiteral("关闭窗口"), this, &QDialog::accept);
    close->setObjectName(QStringLiteral("closeWindow"));
    // The choice of columns has a menu of its own: 编  辑 keeps its three items.
    if (m_offer) {
        QMenu *view = m_menuBar->addMenu(QStringLiteral("显  示"));
        view->setObjectName(QStringLiteral("viewMenu"));
        m_householdColumnsAction = view->addAction(m_offer->caption);
        m_householdColumnsAction->setObjectName(QStringLiteral("householdColumns"));
        m_householdColumnsAction->setCheckable(true);
        m_householdColumnsAction->setChecked(m_offer->shown);
        connect(m_householdColumnsAction, &QAction::toggled, this, &LedgerTableWindow::showHouseholdColumns);
    }

    m_table = new PrintGridView(m_grid, this);
    m_table->setObjectName(QStringLiteral("table"));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);

    m_listPath = services.file(listFileName);
    if (m_offer && m_offer->shown)
        showHouseholdColumns(true);
    else
        showList();
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &LedgerTableWindow::showSelectionHint);
}

bool LedgerTableWindow::householdColumnsShown() const
{
    return m_householdColumnsAction && m_householdColumnsAction->isChecked();
}

void LedgerTableWindow::showList()
{
    // A list that cannot be opened shows as an empty table with its total row (and a
    // save of it reports "转换失败"), so the failure needs no message of its own here.
    // A record that cannot be read is told, and no table of blanks is shown.
    (void)m_grid.setSourceFile(m_listPath);
    if (householdColumnsShown())
        m_grid.addHouseholdColumns(*m_householdColumns);
    if (const Status total = appendTotalRow(m_grid); !total) {
        m_services.prompts.message(total.message(), PromptIcon::Error);
        (void)m_grid.setSourceFile({}); // no source: nothing is opened, nothing can fail
    }
    m_table->fitColumnsToContents();
    fitTotalRow();
}

void LedgerTableWindow::showHouseholdColumns(bool shown)
{
    if (shown && !m_householdColumns) {
        Result<HouseholdColumns> made = [&] {
            const BusyCursor busy;
            return m_offer->make();
        }();
        if (!made) {
            m_services.prompts.message(made.message(), PromptIcon::Warning);
            const QSignalBlocker unchanged(m_householdColumnsAction);
            m_householdColumnsAction->setChecked(false);
        } else {
            m_householdColumns = std::move(*made);
        }
    }
    const BusyCursor busy;
    showList();
}

// Fitting the columns looks at the rows near the top only; the total row, the last of
// perhaps many thousands, holds the widest number and must show it whole.
void LedgerTableWindow::fitTotalRow()
{
    const QAbstractItemModel *model = m_table->model();
    const int row = model->rowCount() - 1;
    const int gridLine = m_table->showGrid() ? 1 : 0;
    for (int column = 0; column < model->columnCount(); ++column) {
        const int needed = m_table->sizeHintForIndex(model->index(row, column)).width() + gridLine;
        if (m_table->columnWidth(column) < needed)
            m_table->setColumnWidth(column, needed);
    }
}

void LedgerTableWindow::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    const int menuHeight = m_menuBar->sizeHint().height();
    m_menuBar->setGeometry(0, 0, width(), menuHeight);
    m_table->place(5, menuHeight + 5, width() - 15, height() - 60);
}

void LedgerTableWindow::showSelectionHint()
{
    const GridBlock block = m_table->selectedBlock();
    if (block.rows == 0) {
        m_table->setHoverHint({}, kHintFont, kHintFontSize);
        return;
    }
    const int column = m_table->cursorColumn() > 0 ? m_table->cursorColumn() : block.column;
    const Result<QString> hint = selectionHint(m_grid, block.row, column, block.rows, block.columns);
    m_table->setHoverHint(hint ? *hint : hint.message(), kHintFont, kHintFontSize);
}

void LedgerTableWindow::saveTable()
{
    Prompts &prompts = m_services.prompts;
    const QString programDir = m_services.locations.programDir();
    const InputAnswer answer =
        prompts.input(kSavePrompt + u'\n' + kXlsxHint, kSaveTitle,
                      QDir::toNativeSeparators(QDir(programDir).filePath(QStringLiteral("电子表格1"))));
    if (!answer.confirmed)
        return;
    const Result<QString> target = spreadsheetFileFor(answer.text, programDir, m_services.files);
    if (!target) {
        prompts.message(target.message());
        return;
    }

    ProgressWindow progress(QStringLiteral("正在保存电子表格……"), QStringLiteral("exportProgress"), this);
    const Status exported = exportSpreadsheet(m_services.files, m_listPath, *target, progress.progress(),
                                              householdColumnsShown() ? &*m_householdColumns : nullptr);
    progress.finish();
    if (isCancelled(exported)) {
        prompts.message(QStringLiteral("电子表格未保存(已取消)"));
        return;
    }
    if (exported)
        prompts.message(QStringLiteral("已转换"));
    else if (isXlsxPath(*target)) // the .xls keeps its one word; the .xlsx says why (a full disk, too many rows)
        prompts.message(QStringLiteral("转换失败：") + exported.message());
    else
        prompts.message(QStringLiteral("转换失败"));
}

void LedgerTableWindow::printPreview()
{
    if (Status shown = QtPrinter(m_services.locations, m_services.clock, this).previewGrid(m_grid); !shown)
        m_services.prompts.message(QStringLiteral("打印预览失败：") + shown.message(), PromptIcon::Warning);
    // The pages read their cells as they are drawn: a record that could not be read is told.
    else if (const Status read = m_grid.readStatus(); !read)
        m_services.prompts.message(read.message(), PromptIcon::Error);
}

void LedgerTableWindow::releaseList()
{
    if (m_released)
        return;
    m_released = true;
    (void)m_grid.setSourceFile({}); // no source: nothing is opened, nothing can fail
    const QString list = m_services.file(files::kList);
    m_services.files.setHidden(list, true);
    RecordDb::removeFiles(list);
}

void LedgerTableWindow::done(int result)
{
    releaseList();
    QDialog::done(result);
}

} // namespace vendrel
