// The start-up reminders: who is in the arrears list, and which reminder dates are
// due, with the detail box's lines.

#include "reminderfixture.h"

#include "common/textconv.h"
#include "reminders/startupreminders.h"

namespace vendrel::test {
namespace {

// The run needs a record beyond the system record and a threshold of at least one fen. 0.01 is
// exactly one fen and runs; 1e-7 yuan is far below a fen and counts as no threshold, just as 0 and
// -5 do.
TEST(StartupReminders, RunOnlyWithSubscribersAndAThreshold)
{
    const struct {
        int records;
        double threshold;
        bool run;
    } cases[] = {
        {2, 100, true},   {2, 0.01, true},  {0, 100, false}, {1, 100, false}, // record 1 is the system record
        {2, 0, false},    {2, 1e-7, false}, {2, -5, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(startupRemindersRun(c.records, Money::fromStored(c.threshold)), c.run) << c.records << " " << c.threshold;
}

TEST(StartupReminders, DueFromTwoDaysAgoToSevenDaysAhead)
{
    // Both ends of the window are included: with today at 5 January, 3 January and 12 January are
    // due, 2 January and 13 January are not. Only whole days are compared, so 23:59 neither pushes
    // the seventh day out nor pulls the third day back in.
    const QDate today = kNow.date();
    const struct {
        QDateTime reminder;
        bool due;
    } cases[] = {
        {daysFromToday(0), true},
        {daysFromToday(-2), true},
        {daysFromToday(7), true},
        {daysFromToday(-3), false},
        {daysFromToday(8), false},
        {QDateTime(today.addDays(7), QTime(23, 59)), true}, // the time of day does not count
        {QDateTime(today.addDays(-3), QTime(23, 59)), false},
        {emptyDate(), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(reminderDue(c.reminder, today), c.due) << c.reminder.toString(Qt::ISODate).toStdString();
}

TEST(StartupReminders, LineRunsNameAndDateTogether)
{
    // The date carries no leading zeros (1月7日), while the user number keeps its own, as it is
    // text. Name and date have no space between them, and the line ends in CR LF so that lines can
    // be joined as they are.
    EXPECT_EQ(reminderLine(QStringLiteral("李明"), daysFromToday(2), QStringLiteral("0012")),
              QStringLiteral("  李明2009年1月7日与你有个约定，请查找该户备忘录,用户编号:0012\r\n"));
}

class DueReminders : public ReminderFixture {};

TEST_F(DueReminders, ListsTheDueOnesInRecordOrder)
{
    // The dates fall on 2, 12, 3 and 13 January, with one household that has none. The two due
    // ones stand with the later date first, so sorting by date instead of record order would fail
    // here.
    add({{QStringLiteral("王五"), QStringLiteral("A1"), 0, daysFromToday(-3)},
          {QStringLiteral("李明"), QStringLiteral("0012"), 0, daysFromToday(7)},
          {QStringLiteral("无约"), QStringLiteral("0013")},
          {QStringLiteral("张三"), QStringLiteral("0014"), 0, daysFromToday(-2)},
          {QStringLiteral("赵六"), QStringLiteral("0015"), 0, daysFromToday(8)}});
    const Result<QString> due = dueReminders(db(), kNow.date());
    ASSERT_TRUE(due.isOk()) << due.message().toStdString();
    EXPECT_EQ(*due, QStringLiteral("  李明2009年1月12日与你有个约定，请查找该户备忘录,用户编号:0012\r\n"
                                   "  张三2009年1月3日与你有个约定，请查找该户备忘录,用户编号:0014\r\n"));
}

TEST_F(DueReminders, NoneDueGivesNoText)
{
    add({{QStringLiteral("王五"), QStringLiteral("A1"), 0, daysFromToday(30)}, {QStringLiteral("无约"), {}}});
    const Result<QString> due = dueReminders(db(), kNow.date());
    ASSERT_TRUE(due.isOk());
    // Nothing due is a success with empty text, not an error; callers tell the two apart by isOk.
    EXPECT_TRUE(due->isEmpty());
}

class ArrearsList : public ReminderFixture {
protected:
    // Column k of every record of the list file, in file order.
    QStringList listColumn(int k)
    {
        // The list is read back from disk through a handle of its own, which is closed again on
        // return. A list that cannot be opened is recorded as a failure and gives no values.
        auto list = RecordDb::open(dir.file(files::kList));
        EXPECT_TRUE(list.isOk()) << list.message().toStdString();
        QStringList values;
        if (!list)
            return values;
        for ((*list)->first(); !(*list)->atEnd(); (*list)->skip())
            values << (*list)->text(k);
        return values;
    }
};

TEST_F(ArrearsList, HoldsTheSubscribersWhoseArrearsReachTheThreshold)
{
    add({{QStringLiteral("王五"), QStringLiteral("A1"), 150},
          {QStringLiteral("李明"), QStringLiteral("0012"), 99.99},
          {QStringLiteral("张三"), QStringLiteral("0014"), 100}, // exactly the threshold
          {QStringLiteral("赵六"), QStringLiteral("0015"), -200}});
    // With 500 the system record is well over the threshold, so only its exclusion keeps it out of
    // the list. The cursor then moves to record 3, away from both ends, to show that building the
    // list puts it back.
    ASSERT_TRUE(db().go(1));
    ASSERT_TRUE(db().modify({{sub::Arrears, 500}}).isOk()); // the system record has no name
    ASSERT_TRUE(db().go(3));

    ASSERT_TRUE(buildArrearsList(db(), Money::fromYuan(100), dir.file(files::kList), kNow).isOk());
    EXPECT_EQ(db().recNo(), 3);

    auto list = RecordDb::open(dir.file(files::kList));
    ASSERT_TRUE(list.isOk());
    QStringList fields;
    for (const FieldDef &f : (*list)->fields())
        fields << f.name;
    EXPECT_EQ(fields, (QStringList{QStringLiteral("用户编号"), QStringLiteral("用户名称"), QStringLiteral("联系电话"),
                                   QStringLiteral("欠费金额"), QStringLiteral("收视结止"), QStringLiteral("备注")}));
    // Closes this handle before listColumn opens the same file again. Column 2 is the name, as the
    // field order above shows.
    list->reset();
    EXPECT_EQ(listColumn(2), (QStringList{QStringLiteral("王五"), QStringLiteral("张三")}));
}

// Three months of a fee of 7.2 as the rollover once stored them (21.599998)
// reach a threshold of 21.6 as the settings store it (21.6000004).
TEST_F(ArrearsList, ArrearsReachTheThresholdToTheFen)
{
    // Compared as raw numbers, 21.599998 would miss 21.6000004. Rounded to fen both are 2160 and
    // the household is listed, while 21.59 is 2159 and stays out.
    add({{QStringLiteral("王五"), QStringLiteral("A1"), double(7.2f + 7.2f + 7.2f)},
          {QStringLiteral("李明"), QStringLiteral("0012"), 21.59}});
    ASSERT_TRUE(buildArrearsList(db(), Money::fromStored(double(21.6f)), dir.file(files::kList), kNow).isOk());
    EXPECT_EQ(listColumn(2), QStringList{QStringLiteral("王五")});
}

} // namespace
} // namespace vendrel::test
