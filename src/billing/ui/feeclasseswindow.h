#pragma once
// 收费标准: the office's fee classes with their prices by date and the number of
// households in each; a new class, and a price from a date.

#include "billing/fees.h"

#include <QDialog>
#include <optional>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QTableWidget;

namespace vendrel {

class Office;
struct Services;

class FeeClassesWindow : public QDialog {
public:
    FeeClassesWindow(const Services &services, Office &office, QWidget *parent);

private:
    void buildControls();
    void reload();
    void showPrices();
    void addClass();
    void setPrice();
    qint64 selectedClass() const;

    const Services &m_services;
    Office &m_office;
    std::optional<FeeBook> m_book;
    QTableWidget *m_classes = nullptr;
    QTableWidget *m_prices = nullptr;
    QLineEdit *m_newName = nullptr;
    QComboBox *m_newKind = nullptr;
    QLineEdit *m_price = nullptr;
    QDateEdit *m_priceFrom = nullptr;
};

} // namespace vendrel
