/*
 * Checks the rule that ties an address to a village, and the functions that read, add and remove
 * villages in a GBK-encoded INI file. Each village is a section whose yy value holds its name, and
 * several tests make the two differ to show which one a function goes by. Refusals are checked by
 * status or message and by comparing the file's bytes before and after.
 */
#include "subscribers/villages.h"

#include "common/gbk.h"
#include "subscribers/subscriberfixture.h"
#include "support/faultyfilesystem.h"

#include <QFile>

using namespace vendrel;

namespace {

// A file that can't be opened gives the same empty array as an empty file, so the tests that
// compare bytes put a village in first.
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(VillageMembership, AddressHoldsTheNameAnywhereCaseSensitive)
{
    // One name contains another, so a single address can belong to both: 城关镇东庄新村3组 holds 东庄 as
    // well as 东庄新村.
    const QStringList registered{QStringLiteral("东庄"), QStringLiteral("东庄新村"), QStringLiteral("A区")};
    struct Case {
        QString address;
        QStringList memberOf;
    } cases[] = {
        {QStringLiteral("城关镇东庄新村3组"), {QStringLiteral("东庄"), QStringLiteral("东庄新村")}},
        {QStringLiteral("东庄"), {QStringLiteral("东庄")}},
        {QStringLiteral("小区A区5栋"), {QStringLiteral("A区")}},
        {QStringLiteral("小区a区5栋"), {}},
        {QStringLiteral("西庄"), {}},
        {QString(), {}},
    };
    for (const Case &c : cases) {
        QStringList memberOf;
        // Collects in registered order, which is the order the expected lists are written in.
        for (const QString &v : registered)
            if (belongsToVillage(c.address, v))
                memberOf << v;
        EXPECT_EQ(memberOf, c.memberOf) << c.address.toStdString();
        // The check must pass exactly when at least one registered village claims the address, so
        // both functions are held to the same rule.
        EXPECT_EQ(passesVillageCheck(c.address, registered), !c.memberOf.isEmpty()) << c.address.toStdString();
    }
    // A section without yy reads as an empty name, which must not let every address pass.
    EXPECT_FALSE(passesVillageCheck(QStringLiteral("西庄"), {QString()}));
    EXPECT_FALSE(passesVillageCheck(QStringLiteral("西庄"), {}));
}

TEST(VillageRegistry, RegisteringAppendsASectionInGbk)
{
    test::SubscriberFixture f;
    const QString path = f.file(files::kVillages);
    ASSERT_TRUE(registerVillage(f.files, path, QStringLiteral("东庄")).isOk());
    // This name contains the one already registered and must still be accepted: only a whole name
    // counts as a duplicate.
    ASSERT_TRUE(registerVillage(f.files, path, QStringLiteral("东庄新村")).isOk());
    EXPECT_EQ(f.villages(), (QStringList{QStringLiteral("东庄"), QStringLiteral("东庄新村")}));
    // Pins the exact layout: the name as both section and value, CRLF line ends and no blank line
    // between sections. These characters all exist in GBK, so the lossy encoding loses nothing
    // here.
    EXPECT_EQ(bytesOf(path), gbk::encodeLossy(QStringLiteral("[东庄]\r\nyy=东庄\r\n[东庄新村]\r\nyy=东庄新村\r\n")));
    EXPECT_EQ(villageRegisteredMessage(QStringLiteral("东庄")), QStringLiteral("您输入的东庄村名已录入"));
}

TEST(VillageRegistry, RefusedNamesLeaveTheFileUnchanged)
{
    test::SubscriberFixture f;
    const QString path = f.file(files::kVillages);
    f.registerVillages({QStringLiteral("东庄"), QStringLiteral("Ab村")});
    // A section whose name differs from its yy value (edited outside the program).
    ASSERT_TRUE(IniFile(f.files, path).write(QStringLiteral("老街"), kVillageKey, QStringLiteral("新街")));
    const QByteArray before = bytesOf(path);

    // 新街 is refused because a yy value already holds it, 老街 because a section has that name
    // without being a registered village. AB村 clashes with the section Ab村, which differs only in
    // case. The remaining names would break the INI syntax, lose their outer blanks or quotes, or,
    // like the emoji, have no GBK code.
    struct Case {
        QString name;
        QString messagePart;
    } cases[] = {
        {QStringLiteral("东庄"), QStringLiteral("已经注册过了")},
        {QStringLiteral("新街"), QStringLiteral("已经注册过了")},
        {QStringLiteral("AB村"), QStringLiteral("冲突")},
        {QStringLiteral("老街"), QStringLiteral("冲突")},
        {QStringLiteral("[东庄]"), QStringLiteral("方括号")},
        {QStringLiteral("东]庄"), QStringLiteral("方括号")},
        {QStringLiteral("东=庄"), QStringLiteral("等号")},
        {QStringLiteral(";东庄"), QStringLiteral("分号")},
        {QStringLiteral("#东庄"), QStringLiteral("井号")},
        {QStringLiteral("东\n庄"), QStringLiteral("换行")},
        {QStringLiteral(" 东庄"), QStringLiteral("空格")},
        {QStringLiteral("东庄\u3000"), QStringLiteral("空格")},
        {QStringLiteral("\"西庄\""), QStringLiteral("引号")},
        {QStringLiteral("西庄\U0001F600"), QStringLiteral("无法保存")},
    };
    for (const Case &c : cases) {
        const Status s = registerVillage(f.files, path, c.name);
        EXPECT_FALSE(s.isOk()) << c.name.toStdString();
        EXPECT_TRUE(s.message().contains(c.messagePart)) << c.name.toStdString() << ": " << s.message().toStdString();
    }
    // The file is not restored between cases, so one comparison here covers every refusal.
    EXPECT_EQ(bytesOf(path), before);
}

TEST(VillageRegistry, UnregisterRemovesTheFirstSectionHoldingTheName)
{
    test::SubscriberFixture f;
    const QString path = f.file(files::kVillages);
    IniFile ini(f.files, path);
    ASSERT_TRUE(ini.write(QStringLiteral("东庄"), kVillageKey, QStringLiteral("东庄")));
    ASSERT_TRUE(ini.write(QStringLiteral("老街"), kVillageKey, QStringLiteral("新街")));
    ASSERT_TRUE(ini.write(QStringLiteral("西庄"), kVillageKey, QStringLiteral("西庄")));

    // The search goes by yy value: asking for 新街 removes the section 老街, and its neighbours keep
    // their order.
    ASSERT_TRUE(unregisterVillage(f.files, path, QStringLiteral("新街")).isOk());
    EXPECT_EQ(*ini.sections(), (QStringList{QStringLiteral("东庄"), QStringLiteral("西庄")}));
    ASSERT_TRUE(unregisterVillage(f.files, path, QStringLiteral("东庄")).isOk());
    ASSERT_TRUE(unregisterVillage(f.files, path, QStringLiteral("西庄")).isOk());
    // The same IniFile object served before and after the removals made through unregisterVillage,
    // so it has to report the file as it is now.
    EXPECT_TRUE(ini.sections()->isEmpty());
}

TEST(VillageRegistry, UnregisteringANameNotInTheFileChangesNothing)
{
    test::SubscriberFixture f;
    const QString path = f.file(files::kVillages);
    f.registerVillages({QStringLiteral("东庄")});
    const QByteArray before = bytesOf(path);
    // A part of the registered name, a longer name containing it and an unrelated one: removal
    // needs an exact match, unlike the membership test on addresses.
    for (const QString &name : {QStringLiteral("东"), QStringLiteral("东庄新村"), QStringLiteral("西庄")}) {
        const Status s = unregisterVillage(f.files, path, name);
        EXPECT_FALSE(s.isOk());
        EXPECT_TRUE(s.message().contains(name));
    }
    EXPECT_EQ(bytesOf(path), before);
}

TEST(VillageRegistry, ReadingTakesEachSectionsYyInFileOrder)
{
    test::TempDir dir;
    const QString path = dir.file(files::kVillages);
    // Edited by hand: blanks, a section without yy, a repeated section in another case,
    // a comment and a key before any section.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(gbk::encodeLossy(QStringLiteral("yy=无节\r\n[东庄]\r\n yy = 东庄 \r\n\r\n[空]\r\nzz=1\r\n"
                                               "[Ab村]\r\n;yy=注释\r\n[西庄]\nyy=西庄\n[AB村]\r\nyy=Ab村\r\nyy=重复")));
    file.close();
    LocalFileSystem fs;
    const IniFile ini(fs, path);
    // Reads the sections one by one to compare with readVillages, so the two ways of reading can't
    // drift apart.
    const QStringList sections = *ini.sections();
    QStringList each;
    for (const QString &section : sections)
        each << ini.read(section, kVillageKey);
    EXPECT_EQ(*readVillages(fs, path), each);
    // The key before any section is skipped and 空 gives an empty name, keeping its place. Ab村 has
    // only a commented yy, but the later AB村 counts as the same section, so its first yy fills the
    // earlier place, ahead of 西庄, and 重复 is ignored.
    EXPECT_EQ(*readVillages(fs, path), (QStringList{QStringLiteral("东庄"), QString(), QStringLiteral("Ab村"), QStringLiteral("西庄")}));
    // A missing file is an empty registry, not an error.
    EXPECT_TRUE(readVillages(fs, dir.file(QStringLiteral("missing.ini")))->isEmpty());
}

TEST(VillageRegistry, AnUnreadableRegistryIsReportedNotReadAsEmpty)
{
    test::SubscriberFixture f;
    const QString path = f.file(files::kVillages);
    f.registerVillages({QStringLiteral("东庄")});
    const QByteArray before = bytesOf(path);
    test::FaultyFileSystem unreadable;
    // Only reading fails; writes would still reach the real file, so the unchanged bytes at the
    // end show that no write followed the failed read.
    unreadable.failOn(test::FaultyFileSystem::Op::ReadAll, files::kVillages);

    EXPECT_EQ(readVillages(unreadable, path).code(), StatusCode::Io);
    const Status registered = registerVillage(unreadable, path, QStringLiteral("西庄"));
    EXPECT_EQ(registered.code(), StatusCode::Io);
    EXPECT_TRUE(registered.message().contains(QStringLiteral("无法读取"))) << registered.message().toStdString();
    // 东庄 is registered, so the error can only come from the read and not from a name that wasn't
    // found.
    EXPECT_EQ(unregisterVillage(unreadable, path, QStringLiteral("东庄")).code(), StatusCode::Io);
    EXPECT_EQ(bytesOf(path), before);
}
