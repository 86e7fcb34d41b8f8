#pragma once
// An office with households, villages, the settings database and peizi.ini in its
// program directory, an empty drive A: folder, and helpers to compare databases.

#include "common/textconv.h"
#include "storage/subscriberdb.h"
#include "subscribers/subscriberfixture.h"
#include "support/childprocess.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <functional>
#include <map>

namespace vendrel::test {

class BackupFixture : public SubscriberFixture {
public:
    BackupFixture()
    {
        addHouseholds({{QStringLiteral("张三"), QStringLiteral("东庄1号")},
                       {.name = QStringLiteral("李四"), .address = QStringLiteral("西庄2号"), .remarks = QStringLiteral("报停")},
                       {QStringLiteral("王五"), QStringLiteral("东庄3号"), QStringLiteral("A-7")}});
        db().go(2);
        EXPECT_TRUE(db().modify({{sub::Phone, 5551234LL}, {sub::Arrears, 12.5}, {sub::PaidUntil, clock.now()}}).isOk());
        EXPECT_TRUE(db().appendMemo(sub::PaymentLog, QStringLiteral("\r\n    2009年1月5日该户缴费:30元  经办人:管理员")).isOk());
        db().go(3);
        office->setCurrentRecord(3);
        registerVillages({QStringLiteral("东庄"), QStringLiteral("西庄")});
        EXPECT_TRUE(RecordDb::create(file(files::kSettings), settingsFields(), clock.now()).isOk());
        EXPECT_TRUE(files.writeAll(file(files::kPrintLayout), "[dy]\r\ndysb=1\r\n"));
        EXPECT_TRUE(QDir().mkpath(drive()));
    }

    QString drive() const { return services.locations.driveA(); }
    QString onDrive(const QString &name) const { return services.locations.onDriveA(name); }
    QString backupFile(const QString &name) const { return QDir(file(files::kOnDemandBackupDir)).filePath(name); }
    Office::SubscriberOpener opener()
    {
        return [this](const QString &mainPath) { return openSubscriberDatabase(files, mainPath, clock.now()); };
    }

    // Every field of every record, as text, of the pair at mainPath (or of the open database).
    static QStringList records(RecordDb &d)
    {
        QStringList rows;
        const int saved = d.recNo();
        for (d.first(); !d.atEnd(); d.skip()) {
            QStringList row;
            for (int k = 1; k <= d.fieldCount(); ++k)
                row << valueText(d.value(k));
            rows << row.join(QLatin1Char('|'));
        }
        d.go(saved);
        return rows;
    }
    static QStringList records(const QString &mainPath)
    {
        Result<std::unique_ptr<RecordDb>> d = RecordDb::open(mainPath, ShareMode::Shared);
        EXPECT_TRUE(d.isOk()) << d.message().toStdString();
        return d ? records(**d) : QStringList();
    }

    // Name -> bytes of every file in a folder (not recursing).
    static std::map<QString, QByteArray> folderBytes(const QString &folder)
    {
        std::map<QString, QByteArray> content;
        for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
            QFile f(QDir(folder).filePath(name));
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            content[name] = f.readAll();
        }
        return content;
    }
    // Relative path -> bytes of every file and folder under folder (a folder maps to
    // an empty array with the key ending in '/').
    static std::map<QString, QByteArray> treeBytes(const QString &folder)
    {
        std::map<QString, QByteArray> content;
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString name = QDir(folder).relativeFilePath(path);
            if (it.fileInfo().isDir()) {
                content[name + QLatin1Char('/')] = {};
                continue;
            }
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
            content[name] = f.readAll();
        }
        return content;
    }
    static QStringList entries(const QString &folder)
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }

    // With the office's database closed: the child job, started once for every
    // file change it makes, each time from the live pair saved at pristine and
    // killed before its n-th change, until a run gets to its end. After each run
    // the pair opens as the program opens it, and check is given it with the
    // kill's number and whether that run got to its end.
    void killAtEveryStep(const char *job, const QString &pristine,
                         const std::function<void(RecordDb &after, int killAt, bool completed)> &check)
    {
        const QString path = file(files::kSubscribers);
        bool completed = false;
        const Status closed = office->withSubscribersClosed(
            [&](const QString &) {
                for (int killAt = 1; !completed && killAt <= 100; ++killAt) {
                    ASSERT_TRUE(RecordDb::removeFiles(path));
                    ASSERT_TRUE(QFile::copy(pristine, path)
                                && QFile::copy(RecordDb::memoPathFor(pristine), RecordDb::memoPathFor(path)));
                    ChildProcess child(job, dir.path(), QString::number(killAt));
                    const bool killed = child.endsKilled(60000);
                    completed = child.nextLine(0) == "done";
                    ASSERT_TRUE(completed || killed) << killAt;
                    // Opening finishes a swap the kill interrupted.
                    Result<std::unique_ptr<RecordDb>> after = openSubscriberDatabase(files, path, clock.now());
                    ASSERT_TRUE(after.isOk()) << killAt << ": " << after.message().toStdString();
                    check(**after, killAt, completed);
                }
            },
            opener());
        ASSERT_TRUE(closed.isOk()) << closed.message().toStdString();
        EXPECT_TRUE(completed) << job << " never ran to its end";
    }
};

} // namespace vendrel::test
