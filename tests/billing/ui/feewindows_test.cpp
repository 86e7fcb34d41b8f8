// 收费标准, 本户收费 and 批量设置 as the administrator meets them: a price set
// from a date, a household's class and second set saved with its dues shown, and
// a batch previewed and set.
#include "billing/householdfees.h"
#include "billing/paymentfixture.h"
#include "billing/ui/batchfeewindow.h"
#include "billing/ui/feeclasseswindow.h"
#include "billing/ui/householdfeewindow.h"
#include "billing/ui/paymentwindow.h"
#include "printing/ui/pdftools.h"
#include "support/fakemainview.h"
#include "support/money.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>

using namespace vendrel;
using test::PaymentFixture;

namespace {

// A missing name is recorded as a failure, but the null pointer is still returned and the test
// goes on, so a renamed control shows up here first and then at the caller's dereference. The
// search covers nested children too.
template <typename T>
T *child(QWidget &parent, const char *name)
{
    T *found = parent.findChild<T *>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Both classes added here are priced from 1 January 2009, so they are in force on the fixture's
// day in May 2009. With the standard class already in the database there are three, and the
// household dues checked below follow from 10 (standard), 25 and 13 yuan.
class FeeWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        town = addClass(QStringLiteral("城镇"), false, yuan(25));
        officeBox = addClass(QStringLiteral("站配副机"), true, yuan(13));
    }
    // The class and its price are two separate steps: the id given back by the first is the key
    // under which the price is stored.
    qint64 addClass(const QString &name, bool second, Money price)
    {
        const Result<qint64> id = addFeeClassJournalled(f.db(), f.desk().monthlyFee, name, second, f.actor());
        EXPECT_TRUE(id.isOk());
        EXPECT_TRUE(setPriceFrom(f.db(), f.desk().monthlyFee, {*id, QDate(2009, 1, 1), price}, f.actor()).isOk());
        return *id;
    }
    // Tests name households by record number, while fee changes are keyed by the record id read
    // here. The call leaves the database standing on that record.
    qint64 idOf(int recNo)
    {
        f.db().go(recNo);
        return f.db().currentOrigin().record;
    }
    // Makes the household current first, because both the database view and the record id are
    // taken from the office's current record. The office stays on that household afterwards.
    Money dueOf(int recNo, const QDate &day)
    {
        f.office->setCurrentRecord(recNo);
        return *householdDue(f.current(), f.desk().monthlyFee, f.current().currentOrigin().record, day);
    }

    PaymentFixture f{QStringLiteral("管理员")};
    // Filled by SetUp. The second id also forms part of a control name in the household window.
    qint64 town = 0, officeBox = 0;
};

} // namespace

TEST_F(FeeWindows, TheClassesWindowListsClassesAndSetsAPriceFromADate)
{
    FeeClassesWindow window(f.services, *f.office, nullptr);
    QTableWidget *classes = child<QTableWidget>(window, "classTable");
    ASSERT_EQ(classes->rowCount(), 3);
    EXPECT_EQ(classes->item(0, 0)->text(), QStringLiteral("标准"));
    EXPECT_EQ(classes->item(0, 2)->text(), QStringLiteral("10"));
    EXPECT_EQ(classes->item(0, 3)->text(), QStringLiteral("3"));
    EXPECT_EQ(classes->item(1, 0)->text(), QStringLiteral("城镇"));

    // The price is set for the selected class, so the row has to be chosen before the button is
    // clicked; row 1 is 城镇.
    classes->selectRow(1);
    child<QLineEdit>(window, "priceBox")->setText(QStringLiteral("28"));
    child<QDateEdit>(window, "priceFrom")->setDate(QDate(2009, 7, 1));
    child<QPushButton>(window, "setPriceButton")->click();
    // The new price is added beside the old one: 25 yuan from 1 January and 28 yuan from 1 July
    // make two rows.
    EXPECT_EQ(child<QTableWidget>(window, "priceTable")->rowCount(), 2);
    test::saveForALook(window, QStringLiteral("fee-classes-window.png"));
}

TEST_F(FeeWindows, TheHouseholdWindowSavesClassAndSecondSetAndShowsTheDues)
{
    f.office->setCurrentRecord(PaymentFixture::kZhang);
    HouseholdFeeWindow window(f.services, *f.office, nullptr);
    EXPECT_EQ(child<QLabel>(window, "dues")->text(), QStringLiteral("本月应缴: 10元      下月应缴: 10元"));
    QComboBox *mainClass = child<QComboBox>(window, "mainClass");
    mainClass->setCurrentIndex(mainClass->findText(QStringLiteral("城镇")));
    // Each second-set box is named after the id of its class, so the name can only be built once
    // SetUp has added that class.
    child<QSpinBox>(window, qPrintable(QStringLiteral("secondSets%1").arg(officeBox)))->setValue(1);
    child<QDateEdit>(window, "changeFrom")->setDate(QDate(2009, 6, 1));
    // The expected message has to be queued before the click, since the click runs the save and
    // its prompt to the end.
    f.prompts.expectMessage(QStringLiteral("本户收费设置已保存"));
    child<QPushButton>(window, "okButton")->click();
    // The change starts on 1 June, so May stays at 10 yuan and June becomes 25 + 13 = 38. The
    // window stays usable after saving and its label shows the new dues.
    EXPECT_EQ(child<QLabel>(window, "dues")->text(), QStringLiteral("本月应缴: 10元      下月应缴: 38元"));
    test::saveForALook(window, QStringLiteral("household-fee-window.png"));
    // Worked out again from the database, not read from the label, and a neighbour's due shows
    // that the change touched one household only.
    EXPECT_EQ(dueOf(PaymentFixture::kZhang, QDate(2009, 6, 1)), yuan(38));
    EXPECT_EQ(dueOf(PaymentFixture::kLi, QDate(2009, 6, 1)), yuan(10));
}

TEST_F(FeeWindows, TheBatchWindowPreviewsThenSetsTheListedHouseholds)
{
    BatchFeeWindow window(f.services, *f.office, nullptr);
    child<QRadioButton>(window, "byList")->setChecked(true);
    // One user number to a line; the line break at the end adds no third household.
    child<QPlainTextEdit>(window, "userNumbers")->setPlainText(QStringLiteral("001\n002\n"));
    QComboBox *mainClass = child<QComboBox>(window, "mainClass");
    mainClass->setCurrentIndex(mainClass->findText(QStringLiteral("城镇")));
    child<QPushButton>(window, "previewButton")->click();
    // Two households at 25 yuan each give 50. Their second sets are left alone, so nothing is
    // added for them.
    EXPECT_EQ(child<QLabel>(window, "preview")->text(), QStringLiteral("共2户，设置后下月应收合计50元"));
    test::saveForALook(window, QStringLiteral("batch-fee-window.png"));

    // The question repeats the preview's count and total, and the confirmation follows only after
    // the yes given here.
    f.prompts.expectQuestion(QStringLiteral("将为2户设置收费，设置后下月应收合计50元。是否继续?"), true)
        .expectMessage(QStringLiteral("已为2户设置收费"));
    child<QPushButton>(window, "okButton")->click();
    EXPECT_EQ(dueOf(PaymentFixture::kZhang, QDate(2009, 6, 1)), yuan(25));
    EXPECT_EQ(dueOf(PaymentFixture::kLi, QDate(2009, 6, 1)), yuan(25));
    // This household was not in the list and keeps the standard 10 yuan, although it shares its
    // name with one that was.
    EXPECT_EQ(dueOf(PaymentFixture::kZhang2, QDate(2009, 6, 1)), yuan(10));
}

TEST_F(FeeWindows, ThePaymentWindowOffersMultiplesOfTheOwnDueAndNothingToAFreeHousehold)
{
    // The fee book is loaded afresh for each change. Both changes start on 1 January, so they
    // already apply when the payment windows open.
    ASSERT_TRUE(changeHouseholdFee(f.db(), *loadFeeBook(f.db(), f.desk().monthlyFee), {idOf(PaymentFixture::kZhang), QDate(2009, 1, 1), town}, f.actor()).isOk());
    ASSERT_TRUE(changeHouseholdFee(f.db(), *loadFeeBook(f.db(), f.desk().monthlyFee),
                                   {idOf(PaymentFixture::kLi), QDate(2009, 1, 1), kStandardClass, {}, {ReliefKind::Free, 0, {}, {}, QStringLiteral("五保")}},
                                   f.actor())
                    .isOk());
    test::FakeMainView view{*f.office};
    f.office->setCurrentRecord(PaymentFixture::kZhang);
    {
        // The inner block destroys this window before the office moves on to the next household.
        PaymentWindow window(f.services, *f.office, view, PaymentJob::Cash);
        QComboBox *amounts = child<QComboBox>(window, "amountList");
        ASSERT_EQ(amounts->count(), 36);
        // The list runs from one to 36 times the household's own due, so the last entry is 36 × 25
        // = 900.
        EXPECT_EQ(amounts->itemText(35), QStringLiteral("900"));
    }
    f.office->setCurrentRecord(PaymentFixture::kLi);
    PaymentWindow window(f.services, *f.office, view, PaymentJob::Cash);
    // A free household owes nothing, so there is no amount to multiply and the list stays empty.
    EXPECT_EQ(child<QComboBox>(window, "amountList")->count(), 0);
    window.show();
    test::saveForALook(window, QStringLiteral("payment-free-household.png"));
}
