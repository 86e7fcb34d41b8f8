#pragma once
// 银行列设置: the columns of a bank's export named once, from its header row, and
// saved under the bank's name.

#include "statements/bankmapping.h"

#include <QDialog>
#include <vector>

class QComboBox;
class QLineEdit;

namespace vendrel {

class BankMappingDialog : public QDialog {
    Q_OBJECT
public:
    // header: the captions of the file's header row; start: what the boxes show first.
    BankMappingDialog(const QStringList &header, const BankMapping &start, QWidget *parent = nullptr);

    BankMapping mapping() const;

private:
    QLineEdit *m_name = nullptr;
    std::vector<std::pair<QString BankMapping::*, QComboBox *>> m_columns;
};

} // namespace vendrel
