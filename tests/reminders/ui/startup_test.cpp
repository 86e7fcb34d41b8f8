// The start of a run with subscribers and a reminder threshold: once the main
// window shows, the arrears list opens in the ledger table window; then 请继续 runs
// the reminder check, which leaves the due reminders in the detail box or builds
// the browsing display.

#include "mainwindow/ui/browsingdisplay.h"
#include "mainwindow/ui/mainwindowfixture.h"
#include "printing/ui/ledgertablewindow.h"
#include "printing/ui/printgridview.h"
#include "support/ui/nextmodal.h"

#include <QComboBox>
#include <QPushButton>
#include <QTextEdit>

namespace vendrel::test {
namespace {

QDateTime daysFromToday(const QDateTime &now, int days)
{
    return QDateTime(now.date().addDays(days), QTime(0, 0));
}

struct Arrears {
    double arrears;
    QDateTime reminder; // invalid: none
};

// What the ledger table window showed before it was closed.
struct Shown {
    bool opened = false;
    QStringList names; // column 2 of every row, the total row included
};

class StartupReminders : public MainWindowFixture {
protected:
    void SetUp() override { settings.arrearsThreshold = Money::fromYuan(100); }

    // The households 李明, 王五, 张三, 赵六 (records 2 to 5) with their arrears and reminders.
    void writeOffice(const std::vector<Arrears> &households)
    {
        const QStringList names{QStringLiteral("李明"), QStringLiteral("王五"), QStringLiteral("张三"),
                                QStringLiteral("赵六")};
        std::vector<Household> written;
        for (size_t i = 0; i < households.size(); ++i)
            written.push_back({names[int(i)], QStringLiteral("东庄%1号").arg(i + 1), QStringLiteral("00%1").arg(i + 12)});
        writeVillages(dir.path(), {QStringLiteral("东庄")});
        writeSubscribers(dir.path(), written);
        auto db = RecordDb::open(dir.file(files::kSubscribers));
        ASSERT_TRUE(db.isOk());
        for (size_t i = 0; i < households.size(); ++i) {
            ASSERT_TRUE((*db)->go(int(i) + 2));
            FieldValues values{{sub::Arrears, households[i].arrears}};
            if (households[i].reminder.isValid())
                values.emplace_back(sub::ReminderDate, households[i].reminder);
            ASSERT_TRUE((*db)->modify(values).isOk());
        }
    }

    // Opens and shows the main window, and closes the table window the start opens.
    Shown start()
    {
        window = openWindow();
        window->show();
        Shown shown;
        NextModal closeTable([&](QWidget *modal) {
            auto *table = qobject_cast<LedgerTableWindow *>(modal);
            if (!table)
                return;
            shown.opened = true;
            const PrintGrid &grid = table->table()->grid();
            for (int r = 1; r <= grid.rowCount(); ++r)
                shown.names << grid.cellText(r, 2);
            table->done(0);
        });
        // The start waits for the window to show, then runs from the event loop.
        QCoreApplication::sendPostedEvents(window.get(), QEvent::MetaCall);
        return shown;
    }

    QComboBox *names() const { return child<QComboBox>(*window, "nameChooser"); }
    QPushButton *continueButton() const { return window->browsing().continueButton(); }
    QString detail() const { return window->browsing().detailBox()->toPlainText(); }

    std::unique_ptr<MainWindow> window;
};

TEST_F(StartupReminders, ArrearsListThenDueRemindersUntilRefresh)
{
    const QDateTime now = clock.now();
    writeOffice({{100, daysFromToday(now, 7)}, // the threshold exactly
                 {99.99, daysFromToday(now, -3)},
                 {150, daysFromToday(now, -2)},
                 {0, daysFromToday(now, 8)}});
    const Shown shown = start();
    ASSERT_TRUE(shown.opened);
    EXPECT_EQ(shown.names, (QStringList{QStringLiteral("李明"), QStringLiteral("张三"), QStringLiteral("合  计")}));
    EXPECT_FALSE(QFile::exists(dir.file(files::kList)));

    // 请继续 waits as the default button, and nothing is listed yet.
    EXPECT_TRUE(continueButton()->isVisible());
    EXPECT_TRUE(continueButton()->isDefault());
    EXPECT_EQ(window->focusWidget(), continueButton());
    EXPECT_EQ(names()->count(), 0);
    const QString out = qEnvironmentVariable("VENDREL_RENDER_DIR");
    if (!out.isEmpty())
        EXPECT_TRUE(window->grab().save(QDir(out).filePath("startup-continue.png")));

    continueButton()->click();
    EXPECT_TRUE(continueButton()->isHidden());
    EXPECT_EQ(detail(), QStringLiteral("  李明2009年1月12日与你有个约定，请查找该户备忘录,用户编号:0012\n"
                                       "  张三2009年1月3日与你有个约定，请查找该户备忘录,用户编号:0014\n"));
    EXPECT_EQ(names()->count(), 0);
    EXPECT_EQ(window->treeTopLevelCount(), 0);
    if (!out.isEmpty())
        EXPECT_TRUE(window->grab().save(QDir(out).filePath("startup-reminders.png")));

    // The check runs once; the refresh brings the browsing display.
    continueButton()->click();
    EXPECT_EQ(names()->count(), 0);
    window->refreshDisplay();
    EXPECT_EQ(names()->count(), 4);
    EXPECT_EQ(window->treeTopLevelCount(), 1);
}

TEST_F(StartupReminders, NoneDueBuildsTheBrowsingDisplay)
{
    writeOffice({{150, daysFromToday(clock.now(), 8)}, {20, {}}});
    const Shown shown = start();
    ASSERT_TRUE(shown.opened);
    EXPECT_EQ(shown.names, (QStringList{QStringLiteral("李明"), QStringLiteral("合  计")}));

    // A list written meanwhile stays: the check builds the display, it does not refresh.
    ASSERT_TRUE(RecordDb::create(dir.file(files::kList), subscriberFields(), clock.now()).isOk());
    continueButton()->click();
    EXPECT_TRUE(continueButton()->isHidden());
    EXPECT_EQ(names()->count(), 2);
    EXPECT_EQ(window->office().currentRecord(), 2);
    EXPECT_FALSE(detail().isEmpty()); // the subscriber shown
    EXPECT_TRUE(QFile::exists(dir.file(files::kList)));
}

TEST_F(StartupReminders, ListThatCannotBeWrittenIsToldAndNotShown)
{
    writeOffice({{150, daysFromToday(clock.now(), 0)}});
    // Something that is no list stands where the list's memo file goes.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("xdqd.edt/kept")));
    prompts.expectMessage(QStringLiteral("欠费清单生成失败：无法替换文件 ") + dir.file(files::kList));
    const Shown shown = start();
    EXPECT_FALSE(shown.opened);
    // The start goes on: the reminder check still waits behind 请继续.
    EXPECT_TRUE(continueButton()->isVisible());
    continueButton()->click();
    EXPECT_TRUE(detail().contains(QStringLiteral("李明2009年1月5日"))) << detail().toStdString();
}

struct WithoutReminders {
    double threshold;
    bool withSubscribers;
};

class StartupWithoutReminders : public StartupReminders, public ::testing::WithParamInterface<WithoutReminders> {};

TEST_P(StartupWithoutReminders, BrowsingDisplayAtOnce)
{
    settings.arrearsThreshold = Money::fromStored(GetParam().threshold);
    if (GetParam().withSubscribers)
        writeOffice({{150, daysFromToday(clock.now(), 0)}});
    const Shown shown = start();
    EXPECT_FALSE(shown.opened);
    EXPECT_TRUE(continueButton()->isHidden());
    EXPECT_EQ(names()->count(), GetParam().withSubscribers ? 1 : 0);
    EXPECT_TRUE(window->browsing().detailBox()->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Cases, StartupWithoutReminders,
                         ::testing::Values(WithoutReminders{100, false}, WithoutReminders{0, true},
                                           WithoutReminders{1e-8, true}));

} // namespace
} // namespace vendrel::test
