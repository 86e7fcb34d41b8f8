#pragma once
// The payment window: one small modal window for three jobs. Cash: an amount
// picked from 1 to 36 monthly fees. Annual: any amount typed, paying to the year's
// end. Visit: the date of a visit to ask for payment. A payment lays out the receipt, offers
// to print it and closes the window; a failure is told and the window stays.
// A payment is cash unless another method is chosen, which asks for the
// provider's reference (交易单号) too.

#include "billing/paymentposting.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vendrel {

class MainView;
class Office;
struct Services;

enum class PaymentJob {
    Cash,   // 缴纳现金
    Annual, // 一次缴付
    Visit,  // 催收通知: the visit is logged
};

class PaymentWindow : public QDialog {
    Q_OBJECT
public:
    // The current subscriber of office must be one (currentSubscriber).
    PaymentWindow(const Services &services, Office &office, MainView &view, PaymentJob job,
                  QWidget *parent = nullptr);

    static constexpr int kWidth = 411;
    static constexpr int kHeight = 310;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void setUpForJob(const QString &name);
    void fillCashAmounts(const QString &name);
    void confirm();
    void amountEntered();
    void visitDateEntered();
    void pay(PaymentKind kind);
    void buildMethodControls();
    void methodChosen();
    void referenceEntered();
    PaymentSource source() const;
    void recordVisit();

    const Services &m_services;
    Office &m_office;
    MainView &m_view;
    const PaymentJob m_job;

    QLabel *m_heading = nullptr;
    // The household's user number and address: names repeat, these tell it apart.
    QLabel *m_userNumber = nullptr;
    QLabel *m_address = nullptr;
    QLabel *m_close = nullptr;
    QLabel *m_paymentCaption = nullptr;
    QComboBox *m_amountList = nullptr;
    QLineEdit *m_amountBox = nullptr;
    QLabel *m_hint = nullptr;
    QLabel *m_visitCaption = nullptr;
    QLineEdit *m_visitDate = nullptr;
    QPushButton *m_ok = nullptr;
    QLabel *m_methodCaption = nullptr;
    QComboBox *m_method = nullptr;
    QLabel *m_referenceCaption = nullptr;
    QLineEdit *m_reference = nullptr;
};

} // namespace vendrel
