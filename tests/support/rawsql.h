#pragma once
// Runs SQL on a data file through a connection of its own, behind the program's
// back: how tests damage a pair after it was opened.

#include "storage/recordsql.h"

#include <QString>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace vendrel::test {

inline void runSql(const QString &file, const char *sql)
{
    sqlite3 *raw = nullptr;
    ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &raw), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(raw, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    sqlite3_close(raw);
}

// Gives every record of the main file the check value of what it holds now, as
// a program that knows the format would after writing behind this one's back:
// for the checks that come after the check values.
inline void resealRecords(const QString &mainFile)
{
    sqlite3 *raw = nullptr;
    ASSERT_EQ(stored::openFile(mainFile, false, &raw), SQLITE_OK);
    sqlite3_stmt *s = nullptr;
    int columns = 0;
    if (sqlite3_prepare_v2(raw, "SELECT count(*) FROM fields", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
        columns = sqlite3_column_int(s, 0);
    sqlite3_finalize(s);
    QByteArray sql = "UPDATE records SET chk = vendrel_check(hid";
    for (int k = 1; k <= columns; ++k)
        sql += ", " + stored::column(k);
    sql += ")";
    EXPECT_EQ(sqlite3_exec(raw, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
    sqlite3_close(raw);
}

// The same for every text of a memo file.
inline void resealMemo(const QString &memoFile)
{
    sqlite3 *raw = nullptr;
    ASSERT_EQ(stored::openFile(memoFile, false, &raw), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(raw, "UPDATE memo SET chk = vendrel_check(text)", nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(raw);
    sqlite3_close(raw);
}

} // namespace vendrel::test
