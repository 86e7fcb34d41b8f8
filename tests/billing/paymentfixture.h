#pragma once
// The office fixture with a few households, the monthly fee 10, an operator
// logged in and a printer that keeps count, and the payment rules' view of it.

#include "billing/paymentposting.h"
#include "storage/subscriber.h"
#include "subscribers/subscriberfixture.h"

#include <gtest/gtest.h>

namespace vendrel::test {

// Counts the grids printed, as if to a printer of that name.
class CountingPrinter final : public Printer {
public:
    int grids = 0;
    Result<PrintedTo> printGrid(const PrintGrid &) override
    {
        ++grids;
        return PrintedTo{false, QStringLiteral("测试打印机"), 1};
    }
    Result<PrintedTo> printGridPages(const NextGridPage &) override { return unexpected(); }
    Result<PrintedTo> printText(const QString &, const QString &, int, const QList<int> &) override
    {
        return unexpected();
    }

private:
    static Result<PrintedTo> unexpected()
    {
        ADD_FAILURE() << "a payment prints one grid, nothing else";
        return Status::error(StatusCode::Failed, QStringLiteral("only grids print here"));
    }
};

class PaymentFixture : public OfficeFixture<CountingPrinter> {
public:
    static constexpr int kZhang = 2; // 张三, 001: paid until 2009-03-10, arrears 25, year total 20
    static constexpr int kLi = 3;    // 李四, 002
    static constexpr int kZhang2 = 4; // another 张三, 009

    explicit PaymentFixture(const QString &role = QStringLiteral("操作员1"))
        : OfficeFixture(officeSettings(Money::fromYuan(10), role), QDateTime(QDate(2009, 5, 20), QTime(10, 15, 30)))
    {
        addHousehold(QStringLiteral("张三"), QStringLiteral("001"));
        addHousehold(QStringLiteral("李四"), QStringLiteral("002"));
        addHousehold(QStringLiteral("张三"), QStringLiteral("009"));
        office->setCurrentRecord(kZhang);
    }

    // The payment rules' view of the office: the current subscriber and the desk.
    RecordDb &current() { return office->atCurrent(); }
    PaymentDesk desk() const { return PaymentDesk::of(services, office->settings()); }

    void addHousehold(const QString &name, const QString &number)
    {
        ASSERT_TRUE(db().add({{sub::Name, name},
                              {sub::Address, QStringLiteral("东庄一组")},
                              {sub::UserNumber, number},
                              {sub::PaidUntil, QDateTime(QDate(2009, 3, 10), QTime(0, 0))},
                              {sub::Arrears, 25.0},
                              {sub::YearTotal, 20.0},
                              {sub::Rollover, QDateTime(QDate(2009, 4, 10), QTime(0, 0))},
                              {sub::PaymentLog, QStringLiteral("\r\n    2009年1月5日该户缴费:20元  经办人:管理员")}})
                        .isOk());
    }

    QString backupDir() const { return dir.file(files::kPaymentBackupDir); }
};

} // namespace vendrel::test
