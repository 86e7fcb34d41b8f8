/*
 * Lets the operator choose a spreadsheet, map its columns and see what an import would do, without
 * storing anything itself. openFile() reads the sheet and guesses the columns, showColumns()
 * builds a choice for each column, and recheck() makes a new plan that showPreview() spreads over
 * the preview, the list of problem rows, the summary and the buttons. Each change of a column or
 * an option goes through recheck() again, so the plan on show always belongs to the current
 * choices. After acceptance the caller takes sheet, plan and options from the window.
 */
#include "subscribers/ui/importwindow.h"

#include "common/textconv.h"
#include "platform/ui/busycursor.h"
#include "session/services.h"
#include "storage/datafiles.h"
#include "storage/layouts.h"
#include "storage/villageregistry.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vendrel {

namespace {

// Rows shown as they would be stored.
constexpr int kPreviewRows = 20;

// The preview's columns: the stored fields an import writes, and the column kind
// that fills each.
struct PreviewField {
    // Index of the stored field, matched against the keys in the plan's values.
    int field;
    // The column kind, used for the caption and to find the file's own text for a refused row.
    ImportField from;
};
// The order here is the order of the preview's columns. Headers and cells both loop over this
// list, so a field added here appears in both at once.
const std::vector<PreviewField> &previewFields()
{
    static const std::vector<PreviewField> fields{
        {sub::Name, ImportField::Name},           {sub::UserNumber, ImportField::UserNumber},
        {sub::Address, ImportField::Address},     {sub::Phone, ImportField::Phone},
        {sub::InstallFee, ImportField::InstallFee}, {sub::InstallDate, ImportField::InstallDate},
        {sub::PaidUntil, ImportField::PaidUntil}, {sub::Arrears, ImportField::Arrears},
        {sub::YearTotal, ImportField::YearTotal}, {sub::Remarks, ImportField::Remarks}};
    return fields;
}

// The object name lets the widget be found from outside; the parent owns the table.
QTableWidget *table(const char *name, const QStringList &headers, QWidget *parent)
{
    auto *t = new QTableWidget(0, int(headers.size()), parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setHorizontalHeaderLabels(headers);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->verticalHeader()->hide();
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

// The table takes the item over and deletes the one it replaces. The tooltip shows the whole text
// when the column is too narrow for it.
void setCell(QTableWidget *t, int row, int column, const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setToolTip(text);
    t->setItem(row, column, item);
}

// A stored value as the operator reads it (the empty date shows blank).
QString shownValue(const QVariant &value)
{
    // The type is tested first, so that only real date values are compared with the empty date and
    // a text or an amount is never converted to one.
    if (value.typeId() == QMetaType::QDateTime && isEmptyDate(value.toDateTime()))
        return {};
    return valueText(value);
}

} // namespace

// The refused rows and the likely duplicates of a plan, in the file's order, each
// with its line, what the import does with it and why. A model, so that a sheet
// of a hundred thousand refused rows lists them all at once.
class ListedRowsModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Builds the list afresh from a plan. A refusal goes before a duplicate, so each row is listed
    // at most once, and rows without either are left out. The reset calls must enclose the change,
    // since views drop what they know of the old rows only then.
    void show(const ImportPlan &plan, bool importDuplicates)
    {
        beginResetModel();
        m_rows.clear();
        for (const CheckedRow &row : plan.rows) {
            if (!row.refusal.isEmpty())
                m_rows.push_back({row.line, QStringLiteral("不能导入"), row.refusal});
            else if (!row.duplicate.isEmpty())
                m_rows.push_back({row.line, importDuplicates ? QStringLiteral("可能重复，照样导入") : QStringLiteral("可能重复，跳过"),
                                  row.duplicate});
        }
        endResetModel();
    }
    // A valid parent is a cell, and cells of a table have no children, hence 0 here and in
    // columnCount().
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 3; }
    // The view asks only for the cells it paints, so a long list costs little to show. The tooltip
    // gives the same text as the cell, for reasons cut off by the column's width.
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
            return {};
        const Listed &row = m_rows[size_t(index.row())];
        // The first branch is wrapped in QVariant because a number and a string have no common
        // type; the strings then convert to it.
        return index.column() == 0 ? QVariant(row.line) : index.column() == 1 ? row.verdict : row.reason;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        // value() gives an empty string for a section out of range, where indexing would fail.
        return QStringList{QStringLiteral("行"), QStringLiteral("处理"), QStringLiteral("原因")}.value(section);
    }

private:
    // Holds copies of the texts, because the window replaces its plan at each check while the view
    // may still be painting these rows.
    struct Listed {
        int line;
        QString verdict;
        QString reason;
    };
    std::vector<Listed> m_rows;
};

// Builds the window without a file: the encoding, export and import controls start disabled and
// are enabled once a sheet and its plan allow it.
ImportWindow::ImportWindow(const Services &services, RecordDb &db, QWidget *parent)
    : QDialog(parent), m_services(services), m_db(db)
{
    setObjectName(QStringLiteral("importWindow"));
    setWindowTitle(QStringLiteral("导入用户"));
    auto *layout = new QVBoxLayout(this);

    auto *fileRow = new QHBoxLayout;
    m_file = new QLabel(QStringLiteral("请选择要导入的文件（.xlsx、.csv 或本程序导出的 .xls）"), this);
    m_file->setObjectName(QStringLiteral("fileLabel"));
    auto *choose = new QPushButton(QStringLiteral("选择文件..."), this);
    choose->setObjectName(QStringLiteral("chooseFileButton"));
    m_encoding = new QComboBox(this);
    m_encoding->setObjectName(QStringLiteral("encodingBox"));
    // Each entry carries its encoding as data, and openFile() reads that instead of the position.
    // Detection must stay first, however, since chooseFile() goes back to it by index 0.
    m_encoding->addItem(QStringLiteral("自动识别编码"), int(TextEncoding::Detect));
    m_encoding->addItem(QStringLiteral("GBK"), int(TextEncoding::Gbk));
    m_encoding->addItem(QStringLiteral("UTF-8"), int(TextEncoding::Utf8));
    m_encoding->addItem(QStringLiteral("UTF-16"), int(TextEncoding::Utf16));
    m_encoding->setEnabled(false);
    fileRow->addWidget(m_file, 1);
    fileRow->addWidget(m_encoding);
    fileRow->addWidget(choose);
    layout->addLayout(fileRow);

    auto *middle = new QHBoxLayout;
    auto *columnsBox = new QGroupBox(QStringLiteral("各列导入为"), this);
    auto *columnsLayout = new QVBoxLayout(columnsBox);
    m_columnTable = table("columnTable", {QStringLiteral("文件中的列"), QStringLiteral("导入为")}, columnsBox);
    columnsLayout->addWidget(m_columnTable);
    m_registerVillages = new QCheckBox(QStringLiteral("地址中没有已注册的村名时，注册“村名”列中的村名"), columnsBox);
    m_registerVillages->setObjectName(QStringLiteral("registerVillagesBox"));
    m_importDuplicates = new QCheckBox(QStringLiteral("可能重复的用户也导入"), columnsBox);
    m_importDuplicates->setObjectName(QStringLiteral("importDuplicatesBox"));
    columnsLayout->addWidget(m_registerVillages);
    columnsLayout->addWidget(m_importDuplicates);
    middle->addWidget(columnsBox, 1);

    auto *previewBox = new QGroupBox(QStringLiteral("前%1行导入后的样子").arg(kPreviewRows), this);
    auto *previewLayout = new QVBoxLayout(previewBox);
    QStringList headers{QStringLiteral("行")};
    for (const PreviewField &field : previewFields())
        headers << importFieldCaption(field.from);
    headers << QStringLiteral("检查结果");
    m_preview = table("previewTable", headers, previewBox);
    previewLayout->addWidget(m_preview);
    middle->addWidget(previewBox, 3);
    layout->addLayout(middle, 3);

    auto *listedBox = new QGroupBox(QStringLiteral("不能导入和可能重复的行"), this);
    auto *listedLayout = new QVBoxLayout(listedBox);
    m_listed = new ListedRowsModel(this);
    m_listedView = new QTableView(listedBox);
    m_listedView->setObjectName(QStringLiteral("listedTable"));
    m_listedView->setModel(m_listed);
    m_listedView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_listedView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_listedView->verticalHeader()->hide();
    m_listedView->horizontalHeader()->setStretchLastSection(true);
    m_listedView->setColumnWidth(0, 60);
    m_listedView->setColumnWidth(1, 150);
    listedLayout->addWidget(m_listedView);
    layout->addWidget(listedBox, 2);

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("summaryLabel"));
    layout->addWidget(m_summary);

    auto *buttons = new QDialogButtonBox(this);
    // The action role keeps the window open when an export button is pressed; only the accept and
    // reject roles below close it.
    m_exportRefused = buttons->addButton(QStringLiteral("导出不能导入的行..."), QDialogButtonBox::ActionRole);
    m_exportRefused->setObjectName(QStringLiteral("exportRefusedButton"));
    m_exportDuplicates = buttons->addButton(QStringLiteral("导出可能重复的行..."), QDialogButtonBox::ActionRole);
    m_exportDuplicates->setObjectName(QStringLiteral("exportDuplicatesButton"));
    m_import = buttons->addButton(QStringLiteral("导入"), QDialogButtonBox::AcceptRole);
    m_import->setObjectName(QStringLiteral("importButton"));
    QPushButton *cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    m_exportRefused->setEnabled(false);
    m_exportDuplicates->setEnabled(false);
    m_import->setEnabled(false);
    layout->addWidget(buttons);

    // Connected after the boxes are filled: the first item added to a combo box already changes
    // its current index and would call reread().
    connect(choose, &QPushButton::clicked, this, &ImportWindow::chooseFile);
    connect(m_encoding, &QComboBox::currentIndexChanged, this, &ImportWindow::reread);
    connect(m_registerVillages, &QCheckBox::toggled, this, &ImportWindow::recheck);
    connect(m_importDuplicates, &QCheckBox::toggled, this, &ImportWindow::recheck);
    connect(m_exportRefused, &QPushButton::clicked, this,
            [this] { chooseExportFile(QStringLiteral("不能导入的行"), &ImportWindow::exportRefused); });
    connect(m_exportDuplicates, &QPushButton::clicked, this,
            [this] { chooseExportFile(QStringLiteral("可能重复的行"), &ImportWindow::exportDuplicates); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(1100, 640);
}

ImportOptions ImportWindow::options() const
{
    // The order must follow the members of ImportOptions. Both are bool, so swapping them would
    // still compile.
    return {m_registerVillages->isChecked(), m_importDuplicates->isChecked()};
}

// Reads path with the encoding chosen in the box. When the file cannot be read or is empty, the
// operator is told and the sheet, columns and plan of the previous file stay as they were, because
// members are assigned only after the test.
bool ImportWindow::openFile(const QString &path)
{
    const bool csv = QFileInfo(path).suffix().compare(QStringLiteral("csv"), Qt::CaseInsensitive) == 0;
    const auto encoding = TextEncoding(m_encoding->currentData().toInt());
    Result<Sheet> sheet = readSheetFile(m_services.files, path, encoding);
    if (!sheet || sheet->isEmpty()) {
        m_services.prompts.message(sheet ? QStringLiteral("%1 中没有任何内容").arg(path) : sheet.message(), PromptIcon::Warning);
        return false;
    }
    m_path = path;
    m_sheet = std::move(*sheet);
    // Gives one entry for each header cell; showColumns() and its boxes index m_columns by the
    // header's columns and depend on that.
    m_columns = guessColumns(m_sheet.row(0));
    m_file->setText(QDir::toNativeSeparators(path));
    {
        // What a detected CSV was read as is shown, and can be changed.
        const QSignalBlocker quiet(m_encoding);
        // With signals on, setting the box would call reread() and open the file a second time. A
        // CSV detected as GBK, for instance, moves the box from detection to GBK; for other kinds
        // of file the box is disabled and keeps its entry.
        m_encoding->setEnabled(csv);
        if (csv)
            m_encoding->setCurrentIndex(m_encoding->findData(int(m_sheet.encoding)));
    }
    // The column boxes come first, then the check that uses the same mapping. Both run outside the
    // block above, with the encoding box's signals on again.
    showColumns();
    recheck();
    return true;
}

void ImportWindow::chooseFile()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("选择要导入的文件"), m_services.locations.programDir(),
                                                      QStringLiteral("表格文件 (*.xlsx *.csv *.xls)"));
    if (!path.isEmpty()) {
        const QSignalBlocker quiet(m_encoding);
        // A new file starts with detection, not with the encoding of the last one. This must come
        // before openFile(), which reads the box, and with signals blocked, or the old file would
        // be read again first.
        m_encoding->setCurrentIndex(0);
        openFile(path);
    }
}

// Runs when the operator picks another encoding. The columns are guessed again as well, because
// the header may read differently, so a mapping set by hand is replaced.
void ImportWindow::reread()
{
    // There is nothing to read again before the first file has been opened.
    if (!m_path.isEmpty())
        openFile(m_path);
}

void ImportWindow::showColumns()
{
    const QStringList header = m_sheet.row(0);
    m_columnTable->setRowCount(int(header.size()));
    for (int c = 0; c < header.size(); ++c) {
        setCell(m_columnTable, c, 0, header[c]);
        auto *box = new QComboBox(m_columnTable);
        box->setObjectName(QStringLiteral("columnField%1").arg(c));
        for (ImportField field : importFields())
            box->addItem(importFieldCaption(field), int(field));
        // Set before the signal is connected; otherwise building the table would check the whole
        // sheet once for each mapped column.
        box->setCurrentIndex(box->findData(int(m_columns[size_t(c)])));
        // The column number is captured by value, as the loop variable is gone by the time the
        // operator changes the box.
        connect(box, &QComboBox::currentIndexChanged, this, [this, box, c] {
            m_columns[size_t(c)] = ImportField(box->currentData().toInt());
            recheck();
        });
        // The table takes the box over and deletes the one left in this cell by an earlier file.
        m_columnTable->setCellWidget(c, 1, box);
    }
    m_columnTable->resizeColumnToContents(0);
}

void ImportWindow::recheck()
{
    // The option boxes can be ticked before a file is chosen.
    if (m_sheet.isEmpty())
        return;
    // Read at each check, so villages registered since the last one count. If the registry cannot
    // be read, the check still runs with no villages, and the reason is told afterwards.
    const Result<QStringList> villages = readVillages(m_services.files, m_services.file(files::kVillages));
    {
        // Lives only for this block, so the busy cursor is gone before a message is shown.
        const BusyCursor busy;
        m_plan = checkImport(m_sheet, m_columns, m_db, villages ? *villages : QStringList(), options(),
                             m_services.clock.today());
    }
    if (!villages)
        m_services.prompts.message(villages.message(), PromptIcon::Warning);
    showPreview();
}

// Redraws everything that depends on the plan. It reads m_plan and the options together, so it
// must run after each new check.
void ImportWindow::showPreview()
{
    const ImportOptions chosen = options();
    // A sheet of 7 rows shows 7, one of 100000 shows 20. These are simply the first rows, refused
    // ones included.
    const int shown = std::min<int>(kPreviewRows, int(m_plan.rows.size()));
    m_preview->setRowCount(shown);
    for (int r = 0; r < shown; ++r) {
        const CheckedRow &row = m_plan.rows[size_t(r)];
        setCell(m_preview, r, 0, QString::number(row.line));
        // The plan keeps no values, so they are read from the sheet again, here only for the few
        // rows shown.
        const Result<FieldValues> stored = m_plan.values(m_sheet, row);
        int column = 1;
        for (const PreviewField &field : previewFields()) {
            // A refused row is shown as the file has it.
            QString text = row.refusal.isEmpty() ? QString() : fileText(row.line, field.from);
            // For a row that can be stored, a field missing from its values stays blank. The
            // preview then shows what would be written, which may differ from the file's text.
            if (row.refusal.isEmpty() && stored) {
                for (const auto &[k, value] : *stored)
                    if (k == field.field)
                        text = shownValue(value);
            }
            setCell(m_preview, r, column++, text);
        }
        const QString verdict = !row.refusal.isEmpty() ? QStringLiteral("不能导入：") + row.refusal
                                : !row.duplicate.isEmpty()
                                    ? (chosen.importDuplicates ? QStringLiteral("可能重复，照样导入：") : QStringLiteral("可能重复，跳过：")) + row.duplicate
                                    : QStringLiteral("可以导入");
        // After the loop column is just past the fields: it starts at 1 behind the line number and
        // ten fields bring it to 11, the last of the twelve columns.
        setCell(m_preview, r, column, verdict);
    }
    m_preview->resizeColumnsToContents();

    m_listed->show(m_plan, chosen.importDuplicates);
    const int refused = m_plan.refused();
    const int duplicates = m_plan.duplicates();
    // Duplicates are counted among the rows not refused. With 100 rows, 5 refused and 8 likely
    // duplicates, 95 are imported when duplicates are taken and 87 when they are skipped.
    m_summary->setText(QStringLiteral("共%1行：将导入%2户，不能导入%3行，可能重复%4行")
                           .arg(m_plan.rows.size())
                           .arg(m_plan.toImport(chosen))
                           .arg(refused)
                           .arg(duplicates));
    m_exportRefused->setEnabled(refused > 0);
    m_exportDuplicates->setEnabled(duplicates > 0);
    // Follows the options: if every acceptable row is a likely duplicate, the button is enabled
    // only while duplicates are imported too.
    m_import->setEnabled(m_plan.toImport(chosen) > 0);
}

// The cell as the file has it, from the first column mapped to field; empty when no column is.
QString ImportWindow::fileText(int line, ImportField field) const
{
    const QStringList cells = m_sheet.row(line - 1);
    for (size_t c = 0; c < m_columns.size() && c < size_t(cells.size()); ++c)
        if (m_columns[c] == field)
            return cells[qsizetype(c)];
    return {};
}

// Takes its rows from the current plan, the same one the list on screen was filled from.
Status ImportWindow::exportRefused(const QString &path)
{
    return writeList(path, refusedRowsCsv(m_sheet, m_plan));
}

Status ImportWindow::exportDuplicates(const QString &path)
{
    return writeList(path, duplicateRowsCsv(m_sheet, m_plan));
}

// Turns the file system's plain failure into a status with the path in it, which
// chooseExportFile() shows.
Status ImportWindow::writeList(const QString &path, const QByteArray &bytes)
{
    if (!m_services.files.writeAll(path, bytes))
        return Status::error(StatusCode::Io, QStringLiteral("无法写入 %1").arg(path));
    return {};
}

// Serves both export buttons: list gives the dialog's title and the proposed name, so 不能导入的行
// proposes 不能导入的行.csv, and write is the member function that makes that file.
void ImportWindow::chooseExportFile(const QString &list, Status (ImportWindow::*write)(const QString &))
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("保存") + list,
                                                      m_services.file(list + QStringLiteral(".csv")),
                                                      QStringLiteral("CSV 文件 (*.csv)"));
    // An empty path means the dialog was cancelled, and nothing is written or told.
    if (path.isEmpty())
        return;
    const Status saved = (this->*write)(path);
    m_services.prompts.message(saved ? QStringLiteral("已保存到 %1").arg(QDir::toNativeSeparators(path)) : saved.message());
}

} // namespace vendrel
