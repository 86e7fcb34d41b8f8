#pragma once
// 批量设置: a main-set class or a relief for the households of a village, or of
// a list of user numbers, previewed (how many, and next month's total) and then
// set all in one transaction.

#include "billing/householdfees.h"

#include <QDialog>
#include <optional>

class QComboBox;
class QDateEdit;
class QLabel;
class QPlainTextEdit;
class QRadioButton;

namespace vendrel {

class Office;
class ReliefEditor;
struct Services;

class BatchFeeWindow : public QDialog {
public:
    BatchFeeWindow(const Services &services, Office &office, QWidget *parent);

private:
    void buildControls();
    // The households chosen and what is set on them; an error names what is missing.
    Result<std::vector<qint64>> chosenHouseholds();
    Result<BatchFee> chosenFee() const;
    void preview();
    void apply();

    const Services &m_services;
    Office &m_office;
    std::optional<FeeBook> m_book;
    QRadioButton *m_byVillage = nullptr;
    QComboBox *m_village = nullptr;
    QPlainTextEdit *m_numbers = nullptr;
    QComboBox *m_mainClass = nullptr;
    QComboBox *m_reliefChange = nullptr;
    ReliefEditor *m_relief = nullptr;
    QDateEdit *m_from = nullptr;
    QLabel *m_preview = nullptr;
};

} // namespace vendrel
