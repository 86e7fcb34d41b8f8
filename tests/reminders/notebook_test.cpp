// The notebook: what the memo window's two boxes write, and that the entry and the
// reminder date land together.

#include "reminderfixture.h"

#include "reminders/notebook.h"
#include "storage/subscriber.h"

namespace vendrel::test {
namespace {

// Checks the notebook in its two stages: noteWrite turns the texts of the boxes and the day into
// an entry, a reminder or a refusal, and writeNote stores the result in the current record. The
// database must therefore stand on the right record before a write. The later tests use a database
// with two households and look at whole records, so that a change in the wrong place shows.
TEST(NoteWrite, WhatTheBoxesWrite)
{
    const QDate today(2009, 1, 5);
    const struct {
        const char *note;
        const char *date;
        // An entry is the note, three spaces, the day of writing and a line end. An empty note
        // gives no entry, even when a reminder is set.
        QString entry;
        // No value means that the stored reminder is left alone, while emptyDate() is a value that
        // clears it.
        std::optional<QDateTime> reminder;
    } cases[] = {
        {"", "", {}, std::nullopt},
        {"修机顶盒", "", QStringLiteral("修机顶盒   2009年1月5日\r\n"), std::nullopt},
        {"", "20090110", {}, QDateTime(QDate(2009, 1, 10), QTime(0, 0))},
        {"收费", "2009年2月1日", QStringLiteral("收费   2009年1月5日\r\n"), QDateTime(QDate(2009, 2, 1), QTime(0, 0))},
        {"", " ", {}, emptyDate()}, // blanks clear the reminder
    };
    for (const auto &c : cases) {
        const NoteWrite write = noteWrite({QString::fromUtf8(c.note), QString::fromUtf8(c.date)}, today);
        EXPECT_TRUE(write.refusal.isOk()) << c.note << c.date;
        EXPECT_EQ(write.entry, c.entry) << c.note << c.date;
        EXPECT_EQ(write.reminder, c.reminder) << c.note << c.date;
    }
}

TEST(NoteWrite, RefusesWhatCannotBeStored)
{
    const struct {
        QString note;
        QString date;
        NoteBox box;
    } cases[] = {
        {QStringLiteral("修机顶盒"), QStringLiteral("2009011"), NoteBox::ReminderDate},
        {QStringLiteral("修机顶盒"), QStringLiteral("20090230"), NoteBox::ReminderDate},
        {QStringLiteral("下周"), QStringLiteral("下周一"), NoteBox::ReminderDate},
        {QStringLiteral("修机顶盒"), QStringLiteral("00090110"), NoteBox::ReminderDate}, // the year 9
        {QStringLiteral("修机顶盒"), QStringLiteral("20600110"), NoteBox::ReminderDate}, // over 50 years ahead
        {QStringLiteral("笑脸😀"), QStringLiteral("20090110"), NoteBox::Note}, // GBK has no emoji
    };
    for (const auto &c : cases) {
        const NoteWrite write = noteWrite({c.note, c.date}, QDate(2009, 1, 5));
        EXPECT_EQ(write.refusal.code(), StatusCode::RefusedInput) << c.date.toStdString();
        EXPECT_EQ(write.refusedBox, c.box) << c.date.toStdString();
        // A refusal carries nothing to store: a good note beside a bad date is not passed on by
        // itself.
        EXPECT_TRUE(write.isEmpty()) << c.date.toStdString();
    }
}

class Notebook : public ReminderFixture {
protected:
    void SetUp() override
    {
        // The households become records 2 and 3, since record 1 is the system record.
        add({{QStringLiteral("王五"), QStringLiteral("A1"), 30}, {QStringLiteral("李明"), QStringLiteral("0012"), 20}});
        ASSERT_TRUE(db().go(3));
    }
};

TEST_F(Notebook, EntriesFollowOneAnotherAndTheReminderIsWritten)
{
    const SubscriberRecord before = record(3);
    // Set again after record(3), because writeNote works on the current record.
    ASSERT_TRUE(db().go(3));
    ASSERT_TRUE(writeNote(db(), noteWrite({QStringLiteral("修机顶盒"), {}}, QDate(2009, 1, 5))).isOk());
    ASSERT_TRUE(writeNote(db(), noteWrite({QStringLiteral("收费"), QStringLiteral("20090110")}, QDate(2009, 1, 6)))
                    .isOk());

    // Starting from a copy of the old record means that a change in any other field fails the
    // comparison.
    SubscriberRecord expected = before;
    expected.notebook = QStringLiteral("修机顶盒   2009年1月5日\r\n收费   2009年1月6日\r\n");
    expected.reminderDate = QDateTime(QDate(2009, 1, 10), QTime(0, 0));
    EXPECT_EQ(record(3), expected);
    EXPECT_EQ(record(2).notebook, QString()); // the other household is untouched
}

TEST_F(Notebook, BothBoxesEmptyWriteNothing)
{
    const qint64 changes = db().changeCounter();
    ASSERT_TRUE(writeNote(db(), noteWrite({}, QDate(2009, 1, 5))).isOk());
    // An equal counter shows that nothing was written, not even the old values once more.
    EXPECT_EQ(db().changeCounter(), changes);
}

TEST_F(Notebook, EntryAndReminderLandTogetherOrNotAtAll)
{
    // The reminder is written first; the entry after it cannot be stored.
    NoteWrite write;
    // Filled in by hand, because noteWrite would refuse the emoji and return an empty write, and
    // the failure halfway would never happen.
    write.reminder = QDateTime(QDate(2009, 1, 10), QTime(0, 0));
    write.entry = QStringLiteral("笑脸😀   2009年1月5日\r\n");
    EXPECT_FALSE(writeNote(db(), write).isOk());
    const SubscriberRecord after = record(3);
    EXPECT_TRUE(isEmptyDate(after.reminderDate));
    EXPECT_TRUE(after.notebook.isEmpty());
}

TEST_F(Notebook, BelongsToASubscriber)
{
    ASSERT_TRUE(db().go(2));
    EXPECT_TRUE(checkNotebookSubscriber(db()).isOk());
    ASSERT_TRUE(db().go(1)); // the system record
    EXPECT_EQ(checkNotebookSubscriber(db()).code(), StatusCode::NotFound);
    // Five records on from record 1 is beyond the last one, record 3.
    db().skip(5); // past the end
    EXPECT_EQ(checkNotebookSubscriber(db()).code(), StatusCode::NotFound);
}

} // namespace
} // namespace vendrel::test
