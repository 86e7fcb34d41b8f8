#pragma once
// 恢复数据's list: every backup found, with where it is, its time and what it
// holds. A damaged backup is shown with its problem and cannot be chosen.

#include "backup/restore.h"

#include <QDialog>
#include <vector>

class QPushButton;
class QTableWidget;

namespace vendrel {

class RestoreWindow : public QDialog {
    Q_OBJECT
public:
    RestoreWindow(std::vector<FoundBackup> backups, QWidget *parent = nullptr);

    // The backup chosen when the dialog was accepted; null otherwise.
    const FoundBackup *chosen() const;

private:
    void selectionChanged();
    // The selected row when it can be restored, else -1.
    int chosenRow() const;

    std::vector<FoundBackup> m_backups;
    QTableWidget *m_table = nullptr;
    QPushButton *m_restore = nullptr;
};

} // namespace vendrel
