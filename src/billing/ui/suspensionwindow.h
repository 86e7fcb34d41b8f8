#pragma once
// The suspension window: the date of a suspension (window mode 1111) or of a
// reopening (2222) of the current subscriber, typed as year, month and day. Enter
// released in a box accepts it and moves on; the day box's Enter enables 确定,
// which writes the record and closes the window.

#include "billing/suspension.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vendrel {

class Office;
struct Services;

class SuspensionWindow : public QDialog {
    Q_OBJECT
public:
    // The current subscriber must be one the job may start on (checkSuspensionStart).
    SuspensionWindow(const Services &services, Office &office, SuspensionJob job, QWidget *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void enterPressedIn(QLineEdit *box);
    void confirm();
    QLineEdit *boxFor(DateBox box) const;

    const Services &m_services;
    Office &m_office;
    const SuspensionJob m_job;

    QRadioButton *m_suspend = nullptr;
    QRadioButton *m_reopen = nullptr;
    QLabel *m_dateCaption = nullptr;
    QLineEdit *m_year = nullptr;
    QLineEdit *m_month = nullptr;
    QLineEdit *m_day = nullptr;
    QPushButton *m_confirm = nullptr;
};

} // namespace vendrel
