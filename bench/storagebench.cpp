#include "storagebench.h"

#include "common/money.h"
#include "storage/subscriber.h"
#include "storage/datafiles.h"
#include "storage/layouts.h"

#include <QDir>

namespace vendrel::bench {

namespace {

// The arrears list: subscribers (not the system record) owing at least 50 yuan.
bool owesAtLeast50(const RecordDb &db)
{
    return !db.text(sub::Name).isEmpty() && storedAmount(db, sub::Arrears) >= Money::fromYuan(50);
}

const QStringList kListFields{QStringLiteral("用户名称"), QStringLiteral("用户地址"), QStringLiteral("联系电话"),
                              QStringLiteral("收视结止"), QStringLiteral("欠费金额"), QStringLiteral("用户编号")};

// What a scan adds up, so that reading every field cannot be skipped.
qsizetype textSize(const QVariant &value)
{
    return value.typeId() == QMetaType::QString ? value.toString().size() : 1;
}

template <typename T>
T check(Result<T> result)
{
    if (!result)
        fail(result.message());
    return std::move(*result);
}

} // namespace

StorageBench::StorageBench(const OfficeGenerator &office, const QString &dir)
    : m_office(office), m_ours(QDir(dir).filePath(QStringLiteral("ours"))),
      m_baseline(office, QDir(dir).filePath(QStringLiteral("sqlite")))
{
    QDir().mkpath(m_ours);
}

std::vector<Measurement> StorageBench::measurements()
{
    return {
        {"create", [this] { create(); }, [this] { m_baseline.create(); }},
        // Opened as the program first takes a file in: the whole of both files is checked.
        {"open_checked", [this] { open(OpenCheck::Integrity); }, {}},
        // Opened as every later open in the run: the header and size checks.
        {"open", [this] { open(OpenCheck::Header); }, [this] { m_baseline.open(); }},
        {"scan", [this] { scan(); }, [this] { m_baseline.scan(); }},
        {"modify_all", [this] { modifyAll(); }, [this] { m_baseline.modifyAll(); }},
        {"copy_where", [this] { copyWhere(); }, [this] { m_baseline.copyWhere(); }},
        {"sort", [this] { sortByAddress(); }, [this] { m_baseline.sortByAddress(); }},
    };
}

void StorageBench::create()
{
    check(m_office.writeSubscribers(QDir(m_ours).filePath(files::kSubscribers)));
}

void StorageBench::open(OpenCheck openCheck)
{
    m_db.reset(); // the file is held exclusively
    m_db = check(RecordDb::open(QDir(m_ours).filePath(files::kSubscribers), ShareMode::Exclusive, openCheck));
}

void StorageBench::scan()
{
    qsizetype total = 0;
    for (m_db->first(); !m_db->atEnd(); m_db->skip())
        for (int k = 1; k <= m_db->fieldCount(); ++k)
            total += textSize(m_db->value(k));
    if (total == 0)
        fail(QStringLiteral("scan read nothing"));
}

void StorageBench::modifyAll()
{
    check(m_db->beginTransaction());
    for (m_db->first(); !m_db->atEnd(); m_db->skip())
        check(m_db->modify({{sub::Arrears, (m_db->recNo() % 24) * 10}, {sub::YearTotal, m_db->recNo() % 120}}));
    check(m_db->commit());
}

void StorageBench::copyWhere()
{
    check(m_db->copyTo(QDir(m_ours).filePath(files::kList), m_office.now(), owesAtLeast50, kListFields));
}

void StorageBench::sortByAddress()
{
    check(m_db->sortTo(QDir(m_ours).filePath(files::kSortScratch), m_office.now(), subscriberFieldName(sub::Address)));
}

} // namespace vendrel::bench
