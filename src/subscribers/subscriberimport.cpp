#include "subscribers/subscriberimport.h"

#include "billing/householdfees.h"
#include "common/gbk.h"
#include "common/parallel.h"
#include "common/textconv.h"
#include "storage/layouts.h"
#include "subscribers/maintenance.h"
#include "subscribers/villages.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <functional>
#include <memory>

namespace vendrel {

namespace {

// One field with its caption and the headers guessColumns takes for it. Header cells lose their
// spaces before the comparison, so a text listed here with a space in it would not match.
struct FieldNames {
    ImportField field;
    QString caption;
    QStringList headers; // header texts that name it
};

const std::vector<FieldNames> &fieldNames()
{
    static const std::vector<FieldNames> names{
        {ImportField::None, QStringLiteral("不导入"), {}},
        {ImportField::Name, QStringLiteral("姓名"), {QStringLiteral("姓名"), QStringLiteral("用户名称"), QStringLiteral("用户名"), QStringLiteral("户名"), QStringLiteral("户主")}},
        {ImportField::UserNumber, QStringLiteral("用户编号"), {QStringLiteral("用户编号"), QStringLiteral("编号"), QStringLiteral("户号")}},
        {ImportField::Address, QStringLiteral("地址"), {QStringLiteral("地址"), QStringLiteral("住址"), QStringLiteral("用户地址")}},
        {ImportField::Phone, QStringLiteral("电话"), {QStringLiteral("电话"), QStringLiteral("联系电话"), QStringLiteral("手机"), QStringLiteral("电话号码")}},
        {ImportField::InstallFee, QStringLiteral("初装费"), {QStringLiteral("初装费"), QStringLiteral("初装费用")}},
        {ImportField::InstallDate, QStringLiteral("初装日期"), {QStringLiteral("初装日期")}},
        {ImportField::PaidUntil, QStringLiteral("收视结止"), {QStringLiteral("收视结止"), QStringLiteral("收视截止"), QStringLiteral("收视截止日期")}},
        {ImportField::Arrears, QStringLiteral("欠费金额"), {QStringLiteral("欠费金额"), QStringLiteral("欠费")}},
        {ImportField::YearTotal, QStringLiteral("本年累交"), {QStringLiteral("本年累交"), QStringLiteral("累交")}},
        {ImportField::Remarks, QStringLiteral("备注"), {QStringLiteral("备注")}},
        {ImportField::Village, QStringLiteral("村名"), {QStringLiteral("村名"), QStringLiteral("村"), QStringLiteral("村庄")}},
        {ImportField::FeeClass, QStringLiteral("收费类别"), {QStringLiteral("收费类别"), QStringLiteral("类别")}},
        {ImportField::SecondSets, QStringLiteral("副机"), {QStringLiteral("副机"), QStringLiteral("副机数")}},
        {ImportField::Relief, QStringLiteral("减免"), {QStringLiteral("减免")}},
        {ImportField::ReliefTo, QStringLiteral("减免截止"), {QStringLiteral("减免截止"), QStringLiteral("减免到期")}},
    };
    return names;
}

// A row's cells by field; a field mapped to several columns takes the last.
struct RowCells {
    RowCells(const QStringList &cells, const std::vector<ImportField> &columns)
    {
        for (int c = 0; c < cells.size() && c < int(columns.size()); ++c)
            if (columns[size_t(c)] != ImportField::None)
                byField[size_t(columns[size_t(c)])] = cells[c];
    }
    QString operator[](ImportField f) const { return byField[size_t(f)].trimmed(); }
    SubscriberForm form() const
    {
        const RowCells &row = *this;
        return {row[ImportField::Name],       row[ImportField::Address],     row[ImportField::Phone],
                row[ImportField::UserNumber], row[ImportField::InstallFee],  row[ImportField::InstallDate],
                row[ImportField::PaidUntil],  row[ImportField::Arrears],     row[ImportField::Remarks]};
    }
    std::array<QString, size_t(ImportField::ReliefTo) + 1> byField;
};

// The row's fields as they would be stored, or why they cannot be.
Result<FieldValues> storedValues(const RowCells &row, const QDate &today)
{
    // refusal is a status that tests true when the form was accepted, so the negated test below is
    // the refused case.
    FormFields fields = formFieldValues(row.form(), true, today);
    if (!fields.refusal)
        return fields.refusal;
    // Checked after the form, so a row wrong in both places reports the form's reason.
    const Result<Money> yearTotal = amountBoxValue(QStringLiteral("本年累交"), row[ImportField::YearTotal]);
    if (!yearTotal)
        return yearTotal.status();
    FieldValues values = std::move(fields.values);
    values.emplace_back(sub::YearTotal, yearTotal->stored());
    // A new household has never been rolled over, as one added in the editor.
    values.emplace_back(sub::Rollover, emptyDate());
    return values;
}

// The row's fee settings, none when its fee columns are blank.
Result<std::optional<HouseholdFee>> rowFee(const FeeBook &book, const RowCells &row)
{
    return importedFee(book, row[ImportField::FeeClass], row[ImportField::SecondSets], row[ImportField::Relief],
                       row[ImportField::ReliefTo]);
}

// The office's classes and prices (no household's settings): what a row's fee is
// checked against. An office without fee tables has the built-in class only, as
// the tables that the import makes for it (prices play no part in the check).
Result<FeeBook> officeClasses(const RecordDb &db)
{
    if (!hasFeeTables(db))
        return FeeBook(FeeTables{{{kStandardClass, kStandardClassName, false}}, {}, {}}, Money());
    return loadFeeBook(db, Money(), qint64(0));
}

// The villages an address may hold, by their first character: the address is
// tried at each of its characters against the few villages that begin with it,
// rather than every village against the whole address. It answers as
// passesVillageCheck over the same villages.
class VillageIndex {
public:
    explicit VillageIndex(const QStringList &villages)
    {
        for (const QString &village : villages)
            add(village);
    }
    void add(const QString &village)
    {
        if (!village.isEmpty())
            m_byFirst[village.front()] << village;
    }
    bool holdsOne(QStringView address) const
    {
        for (qsizetype i = 0; i < address.size(); ++i) {
            const auto starting = m_byFirst.constFind(address[i]);
            if (starting == m_byFirst.constEnd())
                continue;
            for (const QString &village : *starting)
                if (address.sliced(i).startsWith(village))
                    return true;
        }
        return false;
    }

private:
    QHash<QChar, QStringList> m_byFirst;
};

// Texts and who holds each, in one open-addressed table: a county's office and
// its sheet hold millions of keys, which a node and an allocation for each would
// scatter over the memory. The texts are kept one after the other.
class KeyTable {
public:
    explicit KeyTable(qsizetype keys) { resize(size_t(keys)); }
    // The holder of key, 0 when it has none.
    int &holderOf(QStringView key)
    {
        if ((m_count + 1) * 3 > m_slots.size() * 2)
            resize(m_slots.size());
        const size_t hash = qHash(key, m_seed);
        const quint32 tag = quint32(hash);
        const size_t mask = m_slots.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            Slot &slot = m_slots[i];
            if (slot.holder == 0) {
                slot = {m_text.size(), quint32(key.size()), tag, 0};
                m_text += key;
                ++m_count;
                return slot.holder; // the caller gives it one
            }
            if (slot.tag == tag && QStringView(m_text).sliced(slot.start, slot.size) == key)
                return slot.holder;
        }
    }

private:
    struct Slot {
        qsizetype start = 0; // in m_text
        quint32 size = 0;
        quint32 tag = 0; // the key's hash, told apart before the texts are
        int holder = 0;  // 0: the slot is free
    };
    // Room for that many keys more, the table at most two thirds full.
    void resize(size_t keys)
    {
        size_t capacity = 16;
        while (capacity * 2 < (m_count + keys) * 3)
            capacity *= 2;
        std::vector<Slot> table(capacity);
        for (const Slot &slot : m_slots) {
            if (slot.holder == 0)
                continue;
            size_t i = qHash(QStringView(m_text).sliced(slot.start, slot.size), m_seed) & (capacity - 1);
            while (table[i].holder != 0)
                i = (i + 1) & (capacity - 1);
            table[i] = slot;
        }
        m_slots = std::move(table);
    }

    const size_t m_seed = QHashSeed::globalSeed(); // as QHash's, so that no file can be made to collide
    std::vector<Slot> m_slots;
    size_t m_count = 0;
    QString m_text;
};

// The holder of each user number and of each name and address: a record of the
// database (above zero), or a line of the file (below zero) that the check met
// before any other holder. One table for each kind of key, so that a row costs
// two look-ups however many households there are.
class Holders {
public:
    explicit Holders(qsizetype keys) : m_byNumber(keys), m_byNameAddress(keys) {}
    // Record rec of the database holds the keys; of several records, the last.
    void putRecord(QStringView number, QStringView name, QStringView address, int rec)
    {
        if (!number.isEmpty())
            m_byNumber.holderOf(number) = rec;
        m_byNameAddress.holderOf(nameAddressKey(name, address)) = rec;
    }
    // The holder of the key, or 0 when it has none: then the file's line holds it.
    int holdNumber(QStringView number, int line) { return hold(m_byNumber, number, -line); }
    int holdNameAddress(QStringView name, QStringView address, int line)
    {
        return hold(m_byNameAddress, nameAddressKey(name, address), -line);
    }

private:
    QStringView nameAddressKey(QStringView name, QStringView address)
    {
        m_key.resize(0); // keeps its room, unlike clear()
        m_key.append(name).append(QChar(0x1f)).append(address);
        return m_key;
    }
    static int hold(KeyTable &holders, QStringView key, int holder)
    {
        int &held = holders.holderOf(key);
        if (held != 0)
            return held;
        held = holder;
        return 0;
    }

    KeyTable m_byNumber;
    KeyTable m_byNameAddress;
    QString m_key; // the name and address being looked up
};

// The households of db, with room for the keys of a file of that many rows.
Holders existingHouseholds(RecordDb &db, int rows)
{
    Holders holders(db.recordCount() + rows);
    // A record that cannot be read stays in readStatus(), which refuses every write
    // of the import that follows.
    (void)db.scan({sub::Name, sub::UserNumber, sub::Address}, [&](const RecordDb::ScanRow &row) {
        const QString name = row.text(0);
        if (name.isEmpty())
            return true;
        holders.putRecord(row.text(1), name, row.text(2), row.recNo());
        return true;
    });
    return holders;
}

// Rows are checked, and made ready to add, this many at a time: a part for each
// core, and then in order what depends on the rows before.
constexpr int kRowBlock = 16384;
constexpr size_t kMinRowsAPart = 512;

// A row as far as it can be checked alone: why its values or fee settings
// cannot be stored. Its village and its duplicates depend on the rows before it.
struct RowAlone {
    bool blank = true;
    SubscriberForm form;
    QString village;
    QString refusal; // of a row with a name
};

RowAlone checkAlone(const QStringList &cells, const std::vector<ImportField> &columns, const Result<FeeBook> &classes,
                    const QDate &today)
{
    RowAlone alone;
    alone.blank = std::all_of(cells.begin(), cells.end(), [](const QString &c) { return c.trimmed().isEmpty(); });
    if (alone.blank)
        return alone;
    const RowCells row(cells, columns);
    alone.form = row.form();
    alone.village = row[ImportField::Village];
    if (alone.form.name.isEmpty())
        return alone;
    if (const Result<FieldValues> values = storedValues(row, today); !values)
        alone.refusal = values.message();
    else if (!classes)
        alone.refusal = classes.message();
    else if (const Result<std::optional<HouseholdFee>> fee = rowFee(*classes, row); !fee)
        alone.refusal = fee.message();
    return alone;
}

// A row's fields and fee settings as they are added.
struct RowValues {
    Result<FieldValues> fields = FieldValues();
    Result<std::optional<HouseholdFee>> fee = std::optional<HouseholdFee>();
};

// The rows that have a reason, each with it, as a CSV file's bytes (GBK): the
// header with a 行号 column before it and the reason's column after it.
QByteArray rowsCsv(const Sheet &sheet, const ImportPlan &plan, const QString &reasonColumn,
                   const std::function<QString(const CheckedRow &)> &reason)
{
    QString text;
    const auto line = [&](QStringList cells, const QString &last) {
        for (QString &c : cells)
            c = csvField(c);
        cells << csvField(last);
        text += cells.join(u',') + QStringLiteral("\r\n");
    };
    line(QStringList{QStringLiteral("行号")} + (sheet.isEmpty() ? QStringList() : sheet.row(0)), reasonColumn);
    for (const CheckedRow &r : plan.rows)
        if (const QString why = reason(r); !why.isEmpty())
            line(QStringList{QString::number(r.line)} + sheet.row(r.line - 1), why);
    return gbk::encodeLossy(text);
}

} // namespace

const std::vector<ImportField> &importFields()
{
    static const std::vector<ImportField> fields = [] {
        std::vector<ImportField> all;
        for (const FieldNames &n : fieldNames())
            all.push_back(n.field);
        return all;
    }();
    return fields;
}

QString importFieldCaption(ImportField field)
{
    for (const FieldNames &n : fieldNames())
        if (n.field == field)
            return n.caption;
    return {};
}

// The result has one entry for each header cell, so its index is the column number RowCells uses.
// Ordinary and full-width spaces are removed first, so 户 主 is read as 户主. Headers 姓名, 地址, 户主 give
// Name, Address, None, because Name is already taken by the first column.
std::vector<ImportField> guessColumns(const QStringList &header)
{
    std::vector<ImportField> columns;
    std::vector<ImportField> taken;
    for (const QString &cell : header) {
        const QString name = QString(cell).remove(u' ').remove(QChar(0x3000));
        ImportField guess = ImportField::None;
        for (const FieldNames &n : fieldNames())
            if (n.headers.contains(name) && std::find(taken.begin(), taken.end(), n.field) == taken.end())
                guess = n.field;
        if (guess != ImportField::None)
            taken.push_back(guess);
        columns.push_back(guess);
    }
    return columns;
}

// Must agree with the test that skips rows in importSubscribers, which uses this number as the
// progress total. Of 10 rows with 2 refused and 3 duplicates it gives 5, or 8 when duplicates are
// imported.
int ImportPlan::toImport(const ImportOptions &options) const
{
    return int(std::count_if(rows.begin(), rows.end(), [&](const CheckedRow &r) {
        return r.refusal.isEmpty() && (r.duplicate.isEmpty() || options.importDuplicates);
    }));
}

Result<FieldValues> ImportPlan::values(const Sheet &sheet, const CheckedRow &row) const
{
    return storedValues(RowCells(sheet.row(row.line - 1), columns), today);
}

int ImportPlan::refused() const
{
    return int(std::count_if(rows.begin(), rows.end(), [](const CheckedRow &r) { return !r.refusal.isEmpty(); }));
}

// A refused row is counted only in refused(), so refused, duplicates and the rows imported without
// duplicates add up to all rows of the plan.
int ImportPlan::duplicates() const
{
    return int(std::count_if(rows.begin(), rows.end(),
                             [](const CheckedRow &r) { return r.refusal.isEmpty() && !r.duplicate.isEmpty(); }));
}

ImportPlan checkImport(const Sheet &sheet, const std::vector<ImportField> &columns, RecordDb &db,
                       const QStringList &villages, const ImportOptions &options, const QDate &today,
                       const Progress &progress)
{
    ImportPlan plan;
    plan.columns = columns;
    plan.today = today;
    const int total = int(sheet.rowCount());
    Holders holders = existingHouseholds(db, total);
    const Result<FeeBook> classes = officeClasses(db);
    VillageIndex registered(villages);
    std::vector<RowAlone> block;
    for (int first = 1; first < total; first += kRowBlock) {
        // Each row alone over the cores, then its village and duplicates in order.
        // The rows of the block before are overwritten over the cores too.
        block.resize(size_t(std::min(kRowBlock, total - first)));
        inParts(block.size(), kMinRowsAPart, [&](size_t from, size_t end) {
            for (size_t k = from; k < end; ++k)
                block[k] = checkAlone(sheet.row(first + qsizetype(k)), columns, classes, today);
        });
        for (int i = first; i < first + int(block.size()); ++i) {
            if (!goOn(progress, i, total - 1))
                return plan;
            RowAlone &alone = block[size_t(i - first)];
            if (alone.blank)
                continue;
            const SubscriberForm &form = alone.form;
            CheckedRow checked;
            checked.line = i + 1;
            bool registersVillage = false;
            checked.refusal = [&]() -> QString {
                if (form.name.isEmpty())
                    return QStringLiteral("姓名是空的");
                if (!registered.holdsOne(form.address)) {
                    if (!options.registerVillages || !belongsToVillage(form.address, alone.village))
                        return QStringLiteral("地址“%1”中没有已注册的村名").arg(form.address);
                    registersVillage = true;
                }
                return alone.refusal;
            }();
            if (registersVillage && checked.refusal.isEmpty()) {
                plan.newVillages << alone.village;
                registered.add(alone.village);
            }
            if (checked.refusal.isEmpty()) {
                const int number = form.userNumber.isEmpty() ? 0 : holders.holdNumber(form.userNumber, checked.line);
                const int nameAddress = holders.holdNameAddress(form.name, form.address, checked.line);
                if (number > 0)
                    checked.duplicate = QStringLiteral("用户编号与数据库中第%1条记录相同").arg(number);
                else if (nameAddress > 0)
                    checked.duplicate = QStringLiteral("姓名和地址与数据库中第%1条记录相同").arg(nameAddress);
                else if (number < 0)
                    checked.duplicate = QStringLiteral("用户编号与文件第%1行相同").arg(-number);
                else if (nameAddress < 0)
                    checked.duplicate = QStringLiteral("姓名和地址与文件第%1行相同").arg(-nameAddress);
            }
            plan.rows.push_back(std::move(checked));
        }
    }
    return plan;
}

QByteArray refusedRowsCsv(const Sheet &sheet, const ImportPlan &plan)
{
    return rowsCsv(sheet, plan, QStringLiteral("拒绝原因"), [](const CheckedRow &r) { return r.refusal; });
}

QByteArray duplicateRowsCsv(const Sheet &sheet, const ImportPlan &plan)
{
    return rowsCsv(sheet, plan, QStringLiteral("重复原因"),
                   [](const CheckedRow &r) { return r.refusal.isEmpty() ? r.duplicate : QString(); });
}

Result<ImportDone> importSubscribers(RecordDb &db, FileSystem &fs, const QString &villagesPath, const Sheet &sheet,
                                     const ImportPlan &plan, const ImportOptions &options, Money standardFee,
                                     const QString &source, const Actor &actor, const Progress &progress)
{
    ImportDone done{0, source, actor.now, {}};
    const int total = plan.toImport(options);
    {
        const Result<FeeBook> classes = officeClasses(db);
        if (!classes)
            return classes.status();
        bool feeTables = hasFeeTables(db);
        const RecordDb::BulkWork bulk(db);
        RecordDb::Transaction transaction(db);
        if (!transaction.status())
            return transaction.status();
        std::vector<const CheckedRow *> adding;
        adding.reserve(size_t(total));
        for (const CheckedRow &row : plan.rows)
            if (row.refusal.isEmpty() && (row.duplicate.isEmpty() || options.importDuplicates))
                adding.push_back(&row);
        std::vector<RowValues> block;
        for (size_t first = 0; first < adding.size(); first += kRowBlock) {
            // The rows' values over the cores, then each row added in order.
            block.resize(std::min(adding.size() - first, size_t(kRowBlock)));
            inParts(block.size(), kMinRowsAPart, [&](size_t from, size_t end) {
                for (size_t k = from; k < end; ++k) {
                    const RowCells cells(sheet.row(adding[first + k]->line - 1), plan.columns);
                    block[k] = {storedValues(cells, plan.today), rowFee(*classes, cells)};
                }
            });
            for (size_t k = 0; k < block.size(); ++k) {
                const int line = adding[first + k]->line;
                const Result<FieldValues> &values = block[k].fields;
                if (!values)
                    return Status::error(values.code(), QStringLiteral("第%1行无法写入，没有导入任何用户：%2").arg(line).arg(values.message()));
                if (Status added = db.add(*values); !added)
                    return Status::error(added.code(), QStringLiteral("第%1行无法写入，没有导入任何用户：%2").arg(line).arg(added.message()));
                // The new household's fee, keyed by the id it has just been given.
                const Result<std::optional<HouseholdFee>> &fee = block[k].fee;
                Status feeSet = fee.status();
                if (fee && *fee) {
                    HouseholdFee settings = **fee;
                    settings.household = db.currentOrigin().record;
                    // An office's first fee settings come with its fee tables.
                    if (!feeTables) {
                        feeSet = ensureFeeTables(db, standardFee);
                        feeTables = feeSet.isOk();
                    }
                    if (feeSet)
                        feeSet = setHouseholdFee(db, settings);
                }
                if (!feeSet)
                    return Status::error(feeSet.code(), QStringLiteral("第%1行无法写入，没有导入任何用户：%2").arg(line).arg(feeSet.message()));
                ++done.count;
                if (!goOn(progress, done.count, total))
                    return Status::error(StatusCode::Cancelled, QStringLiteral("导入已取消，没有导入任何用户"));
            }
        }
        // The villages go in only with rows that need them, and before those rows
        // are committed: a village too many is harmless, a household without one is not.
        for (const QString &village : plan.newVillages) {
            if (Status registered = registerVillage(fs, villagesPath, village); !registered)
                return Status::error(registered.code(), QStringLiteral("村名“%1”无法注册，没有导入任何用户：%2").arg(village, registered.message()));
            done.villagesRegistered << village;
        }
        if (Status noted = recordAction(db, JournalKind::Import, actor,
                                        QStringLiteral("从%1导入%2户").arg(source).arg(done.count));
            !noted)
            return Status::error(noted.code(), QStringLiteral("没有导入任何用户：") + noted.message());
        if (Status committed = transaction.commit(); !committed)
            return committed;
    }
    return done;
}

} // namespace vendrel
