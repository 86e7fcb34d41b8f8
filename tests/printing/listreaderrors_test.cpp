// A list record that cannot be read is an error for the ledger table's total and
// hint and for the spreadsheet export, never a sum or a workbook of blanks.

#include "platform/filesystem.h"
#include "printing/ledgertable.h"
#include "printing/printgrid.h"
#include "printing/spreadsheetexport.h"
#include "storage/recorddb.h"
#include "support/tempdir.h"
#include "support/rawsql.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>

using namespace vendrel;
using vendrel::test::runSql;

namespace {

// Numbers count from one and serve both as field numbers when a record is added and as grid
// columns in the hints, so they have to follow the order of the field list below.
constexpr int kArrears = 2;
constexpr int kRemarks = 3;

// 用户名称, 欠费金额, 备注 (a memo): three subscribers owing 10 each, with remarks.
void writeList(const QString &path)
{
    const FieldList fields{{QStringLiteral("用户名称"), FieldType::Text, 20},
                           {QStringLiteral("欠费金额"), FieldType::Float, 20},
                           {QStringLiteral("备注"), FieldType::Memo, 20}};
    ASSERT_TRUE(RecordDb::create(path, fields, QDateTime(QDate(2009, 1, 5), QTime(9, 0))));
    auto db = RecordDb::open(path);
    ASSERT_TRUE(db) << db.message().toStdString();
    for (const char *name : {"张三", "李四", "王五"})
        ASSERT_TRUE((*db)->add({{1, QString::fromUtf8(name)}, {kArrears, 10.0}, {kRemarks, QStringLiteral("报停")}}));
}

// The two kinds are applied at different moments in the loop: the memo texts go before the grid
// and the list are opened, the record goes after.
enum class Damage {
    RecordGone, // record 2 deleted by another connection after the open
    MemoGone,   // the memo texts missing from the memo file
};

TEST(ListReadErrors, TotalHintAndExportReturnTheError)
{
    // Each case wraps one reader in the same signature and reduces its result to a Status, so one
    // loop can check them all; a reader uses just the arguments it needs.
    const struct {
        const char *rule;
        Damage damage;
        std::function<Status(PrintGrid &grid, RecordDb &list, const QString &listPath, const QString &xlsPath)> run;
        const char *named; // the file the error names
    } cases[] = {
        {"total row", Damage::RecordGone,
         [](PrintGrid &grid, RecordDb &, const QString &, const QString &) { return appendTotalRow(grid); },
         "xdqd.kvf"},
        {"hint summing a column", Damage::RecordGone,
         [](PrintGrid &grid, RecordDb &, const QString &, const QString &) {
             // Sums rows 1 to 3, a range that includes the deleted record. Skipping it would give
             // 20, a believable but wrong sum.
             return selectionHint(grid, 1, kArrears, 3, 1).status();
         },
         "xdqd.kvf"},
        {"hint of a remark", Damage::MemoGone,
         [](PrintGrid &grid, RecordDb &, const QString &, const QString &) {
             // A single selected cell is answered with its text, so this has to fetch the memo;
             // the error then names the memo file and not the list.
             return selectionHint(grid, 2, kRemarks, 1, 1).status();
         },
         "xdqd.edt"},
        {"workbook", Damage::RecordGone,
         [](PrintGrid &, RecordDb &list, const QString &, const QString &) { return spreadsheetBytes(list).status(); },
         "xdqd.kvf"},
        {"export", Damage::MemoGone,
         [](PrintGrid &, RecordDb &, const QString &listPath, const QString &xlsPath) {
             // The export is given paths and not the list opened by the loop, so the error has to
             // come out of its own reading.
             LocalFileSystem files;
             return exportSpreadsheet(files, listPath, xlsPath);
         },
         "xdqd.edt"},
    };
    for (const auto &c : cases) {
        // A new folder for each case, so that neither the damage nor a workbook carries over to
        // the next one.
        test::TempDir dir;
        const QString path = dir.file(QStringLiteral("xdqd.kvf"));
        const QString xls = dir.file(QStringLiteral("电子表格1.xls"));
        writeList(path);
        // Done before anything opens the list. The list file itself stays whole, which is why
        // setSourceFile() below still succeeds.
        if (c.damage == Damage::MemoGone)
            runSql(RecordDb::memoPathFor(path), "DELETE FROM memo");
        PrintGrid grid(0, 0);
        ASSERT_TRUE(grid.setSourceFile(path)) << c.rule;
        auto list = RecordDb::open(path);
        ASSERT_TRUE(list) << c.rule;
        // Has to follow both opens: grid and list were opened while the record was there, and the
        // loss shows when they come to read it.
        if (c.damage == Damage::RecordGone)
            runSql(path, "DELETE FROM records WHERE id = 2");
        // Taken after the damage and just before the reader runs, so a difference later can come
        // from the reader alone.
        const int rows = grid.rowCount();

        const Status result = c.run(grid, **list, path, xls);
        ASSERT_FALSE(result.isOk()) << c.rule;
        // The file name in the message tells the operator which of the two files is damaged.
        EXPECT_TRUE(result.message().contains(QString::fromUtf8(c.named))) << c.rule << ": "
                                                                          << result.message().toStdString();
        EXPECT_EQ(grid.rowCount(), rows) << c.rule; // no total row of blanks
        // A failed export must not leave a partly written workbook behind.
        EXPECT_FALSE(QFile::exists(xls)) << c.rule;
    }
}

} // namespace
