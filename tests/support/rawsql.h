#pragma once
// Runs SQL on a data file through a connection of its own, behind the program's
// back: how tests damage a pair after it was opened.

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

} // namespace vendrel::test
