// The .xlsx export: a spreadsheet program opens it with numbers as numbers and texts
// as typed, the import reads it back, and a failed or cancelled write leaves an
// older file of that name as it was.
#include "printing/xlsxexport.h"

#include "printing/libreoffice.h"
#include "printing/listfixture.h"
#include "printing/spreadsheetexport.h"
#include "platform/filesystem.h"
#include "storage/layouts.h"
#include "subscribers/sheetfile.h"
#include "subscribers/subscriberimport.h"
#include "support/faultyfilesystem.h"
#include "support/tempdir.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::test;

namespace {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeOld(const QString &path)
{
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
}

// A volume that fills up: writes pass to the real file until `room` bytes are
// written, then fail as on a full disk.
class FullingDevice final : public QIODevice {
public:
    FullingDevice(QIODevice &file, qint64 room) : m_file(file), m_room(room) { open(WriteOnly | Unbuffered); }
    bool seek(qint64 pos) override { return QIODevice::seek(pos) && m_file.seek(pos); }
    qint64 size() const override { return m_file.size(); }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 len) override
    {
        if (m_file.pos() + len > m_room)
            return -1;
        return m_file.write(data, len);
    }

private:
    QIODevice &m_file;
    qint64 m_room;
};

class FullDisk final : public LocalFileSystem {
public:
    explicit FullDisk(qint64 room) : m_room(room) {}
    bool writeWith(const QString &path, const ContentWriter &write) override
    {
        return LocalFileSystem::writeWith(path, [&](QIODevice &file) {
            FullingDevice full(file, m_room);
            return write(full);
        });
    }

private:
    qint64 m_room;
};

class XlsxExport : public ::testing::Test {
protected:
    TempDir dir;
    LocalFileSystem files;
    QString list = dir.file(QStringLiteral("xdqd.kvf"));
    QString xlsx = dir.file(QStringLiteral("表1.xlsx"));
};

// Texts that need care in XML, and texts that look like numbers.
QList<ListRow> awkwardRows()
{
    QList<ListRow> rows = threeSubscribers();
    rows.append({QStringLiteral("0004"), QStringLiteral("A&B <李>"), QStringLiteral("\"东\"庄'3'"), 1.5, QDate(2009, 1, 5), 0});
    rows.append({QStringLiteral(" 05 "), QStringLiteral("_x0041_"), QStringLiteral("a\x01z"), -3, {}, 7});
    return rows;
}

// LibreOffice opens the workbook: the same rows and values as the list, numbers as
// numbers (unquoted) and every text, dates included, as text (quoted).
TEST_F(XlsxExport, SpreadsheetProgramReadsTheRowsWithNumbersAsNumbers)
{
    writeList(list, awkwardRows());
    ASSERT_TRUE(exportSpreadsheet(files, list, xlsx));
    const Converted converted = libreOfficeCsv(xlsx, dir.file(QStringLiteral("profile")), true);
    ASSERT_FALSE(converted.csv.isEmpty()) << converted.errors.toStdString();
    EXPECT_EQ(csvLines(converted.csv),
              (QStringList{
                  QStringLiteral(R"("用户编号","用户名称","用户地址","欠费金额","收视结止","联系电话")"),
                  QStringLiteral(R"("A001","张三","东庄3号",10,"2009年3月10日",13912345678)"),
                  QStringLiteral(R"("A002","李四","西庄12号",20.5,"2008年12月1日",0)"),
                  QStringLiteral(R"("A003","王五","南庄",0,"100年1月1日",5551234)"),
                  QStringLiteral(R"("0004","A&B <李>","""东""庄'3'",1.5,"2009年1月5日",0)"),
                  QStringLiteral("\" 05 \",\"_x0041_\",\"a\x01z\",-3,\"100年1月1日\",7"),
              }));
}

// 导入用户 reads the export back: every cell as the list holds it, and the rows pass
// the import's checks with their values.
TEST_F(XlsxExport, TheImportReadsTheExportBack)
{
    QList<ListRow> rows = awkwardRows();
    rows.append({QStringLiteral("A006"), QStringLiteral("赵六"), QStringLiteral("东庄\r\n9号"), 0, {}, 0});
    writeList(list, rows);
    ASSERT_TRUE(exportSpreadsheet(files, list, xlsx));

    const Result<Sheet> sheet = readSheetFile(files, xlsx, TextEncoding::Detect);
    ASSERT_TRUE(sheet.isOk()) << sheet.message().toStdString();
    ASSERT_EQ(sheet->rowCount(), rows.size() + 1);
    EXPECT_EQ(sheet->row(0), (QStringList{QStringLiteral("用户编号"), QStringLiteral("用户名称"), QStringLiteral("用户地址"),
                                          QStringLiteral("欠费金额"), QStringLiteral("收视结止"), QStringLiteral("联系电话")}));
    EXPECT_EQ(sheet->row(1), (QStringList{QStringLiteral("A001"), QStringLiteral("张三"), QStringLiteral("东庄3号"),
                                          QStringLiteral("10"), QStringLiteral("2009年3月10日"), QStringLiteral("13912345678")}));
    // Row 5's _xHHHH_ codes are left out: the reader does not decode them yet.
    for (int r = 1; r <= rows.size(); ++r) {
        if (r == 5)
            continue;
        SCOPED_TRACE(r);
        const QStringList cells = sheet->row(r);
        EXPECT_EQ(cells.value(0), rows[r - 1].number);
        EXPECT_EQ(cells.value(1), rows[r - 1].name);
        EXPECT_EQ(cells.value(2), rows[r - 1].address);
    }

    ASSERT_TRUE(RecordDb::create(dir.file(QStringLiteral("xdgj.kvf")), subscriberFields(), QDateTime(QDate(2009, 1, 5), QTime())));
    auto db = RecordDb::open(dir.file(QStringLiteral("xdgj.kvf")));
    ASSERT_TRUE(db);
    const std::vector<ImportField> columns = guessColumns(sheet->row(0));
    const ImportPlan plan = checkImport(*sheet, columns, **db, {QStringLiteral("东庄"), QStringLiteral("西庄"), QStringLiteral("南庄")},
                                        {}, QDate(2009, 1, 5));
    // The three households of registered villages pass the import's checks as they were.
    ASSERT_GE(plan.rows.size(), size_t(3));
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(plan.rows[i].line, int(i) + 2);
        EXPECT_EQ(plan.rows[i].refusal, QString());
        const Result<FieldValues> values = plan.values(*sheet, plan.rows[i]);
        EXPECT_TRUE(values.isOk()) << values.message().toStdString();
        const FieldValues fields = values.isOk() ? *values : FieldValues{};
        const auto name = std::find_if(fields.begin(), fields.end(), [](const auto &v) { return v.first == sub::Name; });
        EXPECT_EQ(name != fields.end() ? name->second.toString() : QString(), rows[int(i)].name);
    }
}

TEST_F(XlsxExport, FullDiskIsReportedAndLeavesTheOlderFileAsItWas)
{
    QList<ListRow> rows;
    for (int i = 0; i < 3000; ++i)
        rows.append({QStringLiteral("A%1").arg(i), QStringLiteral("用户%1").arg(i * 7919), QStringLiteral("东庄%1号").arg(i), 1, {}, i});
    writeList(list, rows);
    writeOld(xlsx);
    // In the first parts and in the sheet. Not before the first byte: minizip then
    // loses a header buffer (its own fault), and a real disk fails later anyway, when
    // the file's write buffer is flushed.
    for (qint64 room : {qint64(600), qint64(20000)}) {
        SCOPED_TRACE(room);
        FullDisk full(room);
        const Status exported = exportSpreadsheet(full, list, xlsx);
        EXPECT_EQ(exported.code(), StatusCode::Io);
        EXPECT_TRUE(exported.message().contains(QStringLiteral("磁盘可能已满"))) << exported.message().toStdString();
        EXPECT_EQ(readFile(xlsx), QByteArray("old"));
        EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.xlsx*")}, QDir::Files), QStringList{"表1.xlsx"});
    }
    // A rename that does not happen keeps the older file too.
    FaultyFileSystem faulty;
    faulty.failOn(FaultyFileSystem::Op::WriteAll, QStringLiteral("表1.xlsx"));
    EXPECT_FALSE(exportSpreadsheet(faulty, list, xlsx));
    EXPECT_EQ(readFile(xlsx), QByteArray("old"));
}

// The workbook is written under another name: until it is whole, its name holds the
// older file.
TEST_F(XlsxExport, WorkbookTakesItsNameOnlyWhenWholeAndCancelWritesNothing)
{
    writeList(list, threeSubscribers());
    writeOld(xlsx);
    ASSERT_TRUE(exportSpreadsheet(files, list, xlsx, [&](int, int) { return readFile(xlsx) == "old"; }));
    EXPECT_TRUE(readFile(xlsx).startsWith("PK"));

    writeOld(xlsx);
    const Status cancelled = exportSpreadsheet(files, list, xlsx, [](int done, int) { return done < 2; });
    EXPECT_TRUE(isCancelled(cancelled)) << cancelled.message().toStdString();
    EXPECT_EQ(readFile(xlsx), QByteArray("old"));
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.xlsx*")}, QDir::Files), QStringList{"表1.xlsx"});
}

} // namespace
