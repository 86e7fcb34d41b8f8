#pragma once
// Makes the program's own connections to one data file refuse every change of one
// record, as a full disk would. A trigger in the file would keep the file from
// opening at all, so each new connection to that file gets a TEMP trigger of its
// own instead (SQLite's automatic extensions run for every new connection).

#include <QFileInfo>
#include <QString>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace vendrel::test {

class RefusedWrites {
public:
    // household: a record id or a household id (the two never meet).
    RefusedWrites(const QString &file, qint64 household)
    {
        state() = {QFileInfo(file).absoluteFilePath(),
                   "CREATE TEMP TRIGGER refuse BEFORE UPDATE ON main.records WHEN " + QByteArray::number(household) + " IN (old.id, old.hid)"
                       " BEGIN SELECT RAISE(ABORT, 'disk full'); END"};
        EXPECT_EQ(sqlite3_auto_extension(reinterpret_cast<void (*)()>(&install)), SQLITE_OK);
    }
    ~RefusedWrites()
    {
        sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&install));
        state() = {};
    }
    RefusedWrites(const RefusedWrites &) = delete;
    RefusedWrites &operator=(const RefusedWrites &) = delete;

private:
    struct State {
        QString file;
        QByteArray trigger;
    };
    static State &state()
    {
        static State s;
        return s;
    }
    static int install(sqlite3 *db, const char **, const void *)
    {
        const char *name = sqlite3_db_filename(db, "main");
        if (name && *name && QFileInfo(QString::fromUtf8(name)).absoluteFilePath() == state().file)
            sqlite3_exec(db, state().trigger.constData(), nullptr, nullptr, nullptr);
        return SQLITE_OK;
    }
};

} // namespace vendrel::test
