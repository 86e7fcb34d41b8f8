/*
 * Checks the text of payment reminders from a single copy up to whole pages. noticeCopy() is
 * compared piece by piece with a spelled-out text, the spacing tables are pinned for each kind of
 * run, and the page and household tests then use both as their yardstick. Every subscriber gets
 * two copies, joined in one text with the start of each recorded; the helpers here cut that text
 * apart again and read the names back. The page tests work on a small subscriber table whose first
 * record is not a subscriber.
 */
#include "printing/notices.h"

#include "storage/layouts.h"
#include "subscribers/subscriberfixture.h"
#include "support/money.h"

#include <gtest/gtest.h>

using namespace vendrel;

namespace {

// A fixed day keeps the expected texts stable; it also shows that month and day are printed
// without leading zeros, as 2009年1月5日.
const QDate kToday(2009, 1, 5);

QString crlf(int n)
{
    return QStringLiteral("\r\n").repeated(n);
}

QString blanks(int n)
{
    return QString(n, QLatin1Char(' '));
}

// The copies of a text, cut at its copy starts.
QStringList copies(const NoticeText &notices)
{
    QStringList list;
    for (qsizetype i = 0; i < notices.copyStarts.size(); ++i) {
        // A copy ends where the next one starts, and the last one at the end of the text. Anything
        // before the first start would be lost here, so a test below checks that the first start
        // is 0.
        const qsizetype end = i + 1 < notices.copyStarts.size() ? notices.copyStarts[i + 1] : notices.text.size();
        list << notices.text.mid(notices.copyStarts[i], end - notices.copyStarts[i]);
    }
    return list;
}

// The subscriber names the copies are addressed to, in order.
QStringList addressees(const NoticeText &notices)
{
    QStringList names;
    for (const QString &copy : copies(notices)) {
        // The name stands between nine blanks and 同志：. Searching backwards from 同志： finds the
        // blanks nearest to the name and not the longer runs in the heading above; adding 9 steps
        // over them to the name's first character.
        const qsizetype at = copy.indexOf(QStringLiteral("同志："));
        const qsizetype from = copy.lastIndexOf(blanks(9), at) + 9;
        names << copy.mid(from, at - from);
    }
    return names;
}

class NoticePages : public ::testing::Test, public test::SubscriberFixture {
protected:
    // Subscribers named 用户2 .. 用户<last> after their record numbers.
    void makeOffice(int lastRecord)
    {
        // Starts at 2 because record 1 is the system record. The arrears are ten times the record
        // number, so a sum also tells which record a copy came from: record 41 owes 410.
        for (int r = 2; r <= lastRecord; ++r)
            addRecord({{sub::Name, QStringLiteral("用户%1").arg(r)}, {sub::Arrears, r * 10.0}});
    }

    NoticeText page(int n)
    {
        // Parks the cursor on a known record, so that the check below can tell whether building
        // the page moved it for good.
        db().go(5);
        Result<NoticeText> notices = noticesPage(db(), n, kToday);
        EXPECT_TRUE(notices.isOk()) << notices.message().toStdString();
        EXPECT_EQ(db().recNo(), 5) << "the cursor is back where it was";
        return notices ? *notices : NoticeText{};
    }

    static QStringList users(int first, int last)
    {
        QStringList names;
        // Each name is listed twice, once for each copy, with the two copies next to each other.
        for (int r = first; r <= last; ++r)
            names << QStringLiteral("用户%1").arg(r) << QStringLiteral("用户%1").arg(r);
        return names;
    }
};

} // namespace

TEST(NoticeCopy, PieceByPiece)
{
    // The spacing {3, 12, 31} used below appears here as the 3 line ends at the top, the 12 blanks
    // before (签收) and the 31 blanks before the closing date; the other gaps do not depend on it.
    const QString expected = crlf(3) + blanks(18) + QStringLiteral("催收通知") + crlf(1)
                             + blanks(24) + QStringLiteral("催字(     )号") + crlf(3)
                             + blanks(9) + QStringLiteral("张三同志：") + crlf(1)
                             + QStringLiteral("    您截至2009年1月5日止，已欠费12.5元。") + crlf(1)
                             + QStringLiteral("    请接到通知后速来办理缴费手续。") + crlf(1)
                             + QStringLiteral("    我们的工作离不开您的支持，我们") + crlf(1)
                             + QStringLiteral("    期盼着和您的再次合作，谢谢！") + crlf(5)
                             + QStringLiteral("    送达：") + blanks(12) + QStringLiteral("(签收)") + crlf(3)
                             + blanks(36) + QStringLiteral("（公章）") + crlf(1)
                             + blanks(31) + QStringLiteral("2009年1月5日");
    EXPECT_EQ(noticeCopy(QStringLiteral("张三"), yuan(12.5), kToday, {3, 12, 31}), expected);
    EXPECT_TRUE(noticeCopy(QStringLiteral("李四"), Money(), kToday, {8, 13, 32}).contains(QStringLiteral("已欠费0元。")));
    // The float 10.1 widened to a double is about 10.1000004; the notice has to show 10.1 and none
    // of the further digits.
    EXPECT_TRUE(noticeCopy(QStringLiteral("李四"), yuan(float(10.1)), kToday, {8, 13, 32}).contains(QStringLiteral("已欠费10.1元。")));
    // Three months of 7.2 as the rollover stored them before money was kept to the fen.
    EXPECT_TRUE(noticeCopy(QStringLiteral("李四"), yuan(21.599998), kToday, {8, 13, 32}).contains(QStringLiteral("已欠费21.6元。")));
}

TEST(NoticeCopy, SpacingOfEachRun)
{
    struct Case {
        NoticeRun run;
        NoticeSpacing first, second;
    };
    // The first copy for one household starts after 3 line ends, all the others after 8. The
    // blanks before (签收) and the date differ by run and by copy, so each pair is pinned by itself.
    const Case cases[] = {
        {NoticeRun::OneHousehold, {3, 12, 31}, {8, 12, 32}},
        {NoticeRun::FirstPage, {8, 13, 32}, {8, 13, 32}},
        {NoticeRun::LaterPage, {8, 23, 32}, {8, 14, 32}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.run));
        for (const auto &[got, want] : {std::pair{firstCopySpacing(c.run), c.first},
                                        std::pair{secondCopySpacing(c.run), c.second}}) {
            EXPECT_EQ(got.lineEnds, want.lineEnds);
            EXPECT_EQ(got.deliveredBlanks, want.deliveredBlanks);
            EXPECT_EQ(got.dateBlanks, want.dateBlanks);
        }
    }
}

TEST_F(NoticePages, FortyFiveSubscribersTwentyRecordsToAPage)
{
    // 46 records are the system record and 45 subscribers. Pages are cut by record number: records
    // 1 to 20 give 19 subscribers, 21 to 40 give 20, and 41 to 46 the last 6.
    makeOffice(46);
    const NoticeText first = page(0);
    EXPECT_EQ(addressees(first), users(2, 20)) << "the system record counts in the first twenty";
    EXPECT_EQ(addressees(page(1)), users(21, 40));
    EXPECT_EQ(addressees(page(2)), users(41, 46));
    // A page past the last record is a success with an empty text, not an error; page() itself
    // checks that the result is ok.
    const NoticeText past = page(3);
    EXPECT_TRUE(past.text.isEmpty());
    EXPECT_TRUE(past.copyStarts.isEmpty());
    // A second run starts again at the first page.
    EXPECT_EQ(page(0).text, first.text);
}

TEST_F(NoticePages, CopiesFollowOneAnotherWithTheirPageSpacing)
{
    makeOffice(46);
    struct Case {
        int page;
        NoticeRun run;
    };
    for (const Case &c : {Case{0, NoticeRun::FirstPage}, Case{2, NoticeRun::LaterPage}}) {
        SCOPED_TRACE(c.page);
        const NoticeText notices = page(c.page);
        const QStringList parts = copies(notices);
        // Two copies for each subscriber: 19 on the first page make 38, and 6 on the last make 12.
        ASSERT_EQ(parts.size(), c.page == 0 ? 38 : 12);
        EXPECT_EQ(parts.join(QString()), notices.text) << "nothing between the copies";
        EXPECT_EQ(notices.copyStarts.first(), 0);
        // The first subscriber of the page: record 2 after the system record, or record 41 after
        // two pages of twenty.
        const int r = c.page == 0 ? 2 : 41;
        EXPECT_EQ(parts[0], noticeCopy(QStringLiteral("用户%1").arg(r), yuan(r * 10.0), kToday, firstCopySpacing(c.run)));
        EXPECT_EQ(parts[1], noticeCopy(QStringLiteral("用户%1").arg(r), yuan(r * 10.0), kToday, secondCopySpacing(c.run)));
    }
}

TEST_F(NoticePages, OneHouseholdFirstCopyStartsWithThreeLineEnds)
{
    makeOffice(3);
    // The household is the record the cursor stands on, so it has to be set before the call;
    // record 3 is 用户3 with 30 owing.
    db().go(3);
    const Result<NoticeText> notices = householdNotices(db(), kToday);
    ASSERT_TRUE(notices.isOk());
    const QStringList parts = copies(*notices);
    ASSERT_EQ(parts.size(), 2);
    // The blanks are part of the check: with them a fourth line end would fail, while line ends
    // alone would also match a longer run.
    EXPECT_TRUE(parts[0].startsWith(crlf(3) + blanks(18))) << "three line ends, then the title";
    EXPECT_TRUE(parts[1].startsWith(crlf(8) + blanks(18)));
    EXPECT_TRUE(parts[0].contains(QStringLiteral("用户3同志：")));
    EXPECT_TRUE(parts[0].contains(QStringLiteral("已欠费30元。")));
}

TEST_F(NoticePages, NoHouseholdNoNotice)
{
    makeOffice(3);
    // makeOffice(3) fills records up to 3, so record 4 does not exist. Neither position has a
    // subscriber, and both give an empty result without an error.
    for (int record : {1, 4}) { // the system record; past the end
        SCOPED_TRACE(record);
        db().go(record);
        const Result<NoticeText> notices = householdNotices(db(), kToday);
        ASSERT_TRUE(notices.isOk());
        EXPECT_TRUE(notices->text.isEmpty());
        EXPECT_TRUE(notices->copyStarts.isEmpty());
    }
}
