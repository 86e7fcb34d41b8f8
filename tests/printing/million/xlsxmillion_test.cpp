// The subscriber list of a million households, saved as .xlsx, opens in a
// spreadsheet program: LibreOffice converts it whole to CSV. Minutes of work, so it
// is not part of the normal run: `ctest -C million` runs it (see tests/CMakeLists.txt).
#include "printing/libreoffice.h"
#include "printing/spreadsheetexport.h"
#include "platform/filesystem.h"
#include "reports/lists.h"
#include "storage/layouts.h"
#include "support/tempdir.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace vendrel;
using namespace vendrel::test;

namespace {

constexpr int kHouseholds = 1000000;

QString name(int i)
{
    return QStringLiteral("用户%1").arg(i);
}

// A line of /proc/self/status in MB: VmRSS now, VmHWM the peak since the last reset.
double statusMb(const QByteArray &key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// The peak resident size starts again from the present one.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// The largest resident size of a finished child process (LibreOffice), in MB.
double childPeakMb()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

TEST(XlsxMillion, AMillionHouseholdsOpenInLibreOffice)
{
    TempDir dir;
    const QDateTime now(QDate(2009, 6, 15), QTime(9, 30));
    const QString subscribers = dir.file(QStringLiteral("xdgj.kvf"));
    ASSERT_TRUE(RecordDb::create(subscribers, subscriberFields(), now));
    auto db = RecordDb::open(subscribers, ShareMode::Exclusive);
    ASSERT_TRUE(db);
    ASSERT_TRUE((*db)->beginTransaction());
    for (int i = 1; i <= kHouseholds; ++i) {
        ASSERT_TRUE((*db)->add({{sub::Name, name(i)},
                                {sub::Address, QStringLiteral("东庄%1号").arg(i % 997)},
                                {sub::Phone, qlonglong(13900000000LL + i)},
                                {sub::Arrears, double(i % 50) / 2},
                                {sub::PaidUntil, QDateTime(QDate(2009, 1 + i % 12, 1), QTime())},
                                {sub::UserNumber, QStringLiteral("%1").arg(i, 7, 10, QLatin1Char('0'))},
                                {sub::Remarks, i % 10 == 0 ? QStringLiteral("A&B <备注>") : QString()}}));
    }
    ASSERT_TRUE((*db)->commit());
    const QString list = dir.file(QStringLiteral("xdqd.kvf"));
    ASSERT_TRUE(buildList(**db, ListKind::Subscribers, list, now));

    LocalFileSystem files;
    const QString xlsx = dir.file(QStringLiteral("清单.xlsx"));
    (*db).reset(); // the subscribers' pages are no part of the export's memory
    resetPeak();
    const double before = statusMb("VmRSS");
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(exportSpreadsheet(files, list, xlsx));
    const qint64 exportMs = timer.restart();
    // Streamed: the sheet (hundreds of MB of XML) is never held whole.
    const double exportGrowth = statusMb("VmHWM") - before;
    EXPECT_LT(exportGrowth, 64.0);
    const Converted converted = libreOfficeCsv(xlsx, dir.file(QStringLiteral("profile")), false, 3600 * 1000);
    const qint64 openMs = timer.elapsed();
    std::printf("export %lld ms, %.0f MB written, memory +%.0f MB; LibreOffice %lld ms, peak %.0f MB\n", exportMs,
                double(QFileInfo(xlsx).size()) / 1e6, exportGrowth, openMs, childPeakMb());
    ASSERT_FALSE(converted.csv.isEmpty()) << converted.errors.toStdString();

    const QStringList lines = csvLines(converted.csv);
    ASSERT_EQ(lines.size(), kHouseholds + 1);
    EXPECT_EQ(lines[0], QStringLiteral("用户编号,用户名称,欠费金额,收视结止,用户地址,联系电话,初装日期,初装费用,备注"));
    EXPECT_EQ(lines[1], QStringLiteral("0000001,用户1,0.5,2009年2月1日,东庄1号,13900000001,100年1月1日,0,"));
    EXPECT_EQ(lines[kHouseholds], QStringLiteral("1000000,用户1000000,0,2009年5月1日,东庄9号,13901000000,100年1月1日,0,A&B <备注>"));
}

} // namespace
