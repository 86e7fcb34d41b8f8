#pragma once
// 本户收费: the current household's main-set class, its second sets, its relief
// with dates, and its due this month and next.

#include "billing/fees.h"

#include <QDialog>
#include <map>
#include <optional>

class QComboBox;
class QDateEdit;
class QLabel;
class QSpinBox;

namespace vendrel {

class Office;
class ReliefEditor;
struct Services;

class HouseholdFeeWindow : public QDialog {
public:
    HouseholdFeeWindow(const Services &services, Office &office, QWidget *parent);

private:
    void buildControls();
    void showSettings();
    void save();

    const Services &m_services;
    Office &m_office;
    qint64 m_household = 0;
    QString m_name;
    std::optional<FeeBook> m_book;
    QLabel *m_heading = nullptr;
    QComboBox *m_mainClass = nullptr;
    std::map<qint64, QSpinBox *> m_secondSets; // by class
    ReliefEditor *m_relief = nullptr;
    QDateEdit *m_from = nullptr;
    QLabel *m_dues = nullptr;
};

} // namespace vendrel
