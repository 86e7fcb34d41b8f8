#pragma once
// 导入用户's window: the file and its encoding, the columns mapped to fields, the
// first rows as they would be stored, every refused row and every likely
// duplicate with its line and reason (each list can be saved), and the two
// choices about duplicates and villages.

#include "subscribers/subscriberimport.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;
class QTableWidget;

namespace vendrel {

struct Services;
class ListedRowsModel;

class ImportWindow : public QDialog {
    Q_OBJECT
public:
    // db is the subscriber database the rows are checked against.
    ImportWindow(const Services &services, RecordDb &db, QWidget *parent = nullptr);

    // Reads the file and checks it with the guessed columns; false (and the
    // operator told) when it cannot be read.
    bool openFile(const QString &path);
    // Write the refused rows, or the likely duplicates, with their reasons to path (GBK CSV).
    Status exportRefused(const QString &path);
    Status exportDuplicates(const QString &path);

    const QString &path() const { return m_path; }
    const Sheet &sheet() const { return m_sheet; }
    const ImportPlan &plan() const { return m_plan; }
    ImportOptions options() const;

private:
    void chooseFile();
    // Asks where to save a list (its name says which) and saves it with write.
    void chooseExportFile(const QString &list, Status (ImportWindow::*write)(const QString &));
    Status writeList(const QString &path, const QByteArray &bytes);
    void reread();
    void recheck();
    void showColumns();
    void showPreview();
    // The cell of a sheet line (1 = header) in the column mapped to field.
    QString fileText(int line, ImportField field) const;

    const Services &m_services;
    RecordDb &m_db;
    QString m_path;
    Sheet m_sheet;
    std::vector<ImportField> m_columns;
    ImportPlan m_plan;

    QLabel *m_file = nullptr;
    QComboBox *m_encoding = nullptr;
    QTableWidget *m_columnTable = nullptr;
    QCheckBox *m_registerVillages = nullptr;
    QCheckBox *m_importDuplicates = nullptr;
    QTableWidget *m_preview = nullptr;
    ListedRowsModel *m_listed = nullptr;
    QTableView *m_listedView = nullptr;
    QLabel *m_summary = nullptr;
    QPushButton *m_exportRefused = nullptr;
    QPushButton *m_exportDuplicates = nullptr;
    QPushButton *m_import = nullptr;
};

} // namespace vendrel
