#pragma once
// 收款方式: the payment methods the office takes. The administrator adds one,
// retires one no longer taken (its payments stay as they are) or brings it
// back, and deletes one no payment has used.

#include "storage/paymethods.h"

#include <QDialog>
#include <vector>

class QLineEdit;
class QPushButton;
class QTableWidget;

namespace vendrel {

class Office;
struct Services;
enum class MethodChange;

class PayMethodsWindow : public QDialog {
    Q_OBJECT
public:
    PayMethodsWindow(const Services &services, Office &office, QWidget *parent = nullptr);

    void reload();
    const std::vector<PayMethod> &methods() const { return m_methods; }

private:
    void buildControls();
    void selectionChanged();
    void change(MethodChange change, const QString &name);
    const PayMethod *selected() const;

    const Services &m_services;
    Office &m_office;
    std::vector<PayMethod> m_methods;

    QTableWidget *m_table = nullptr;
    QLineEdit *m_name = nullptr;
    QPushButton *m_retire = nullptr;
    QPushButton *m_delete = nullptr;
};

} // namespace vendrel
