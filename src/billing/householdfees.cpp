/*
 * Turns the office's fee settings into a FeeBook and writes changes to them. A change is checked
 * first, then runs in one transaction: the fee tables are made sure of, the new rows are set, a
 * journal entry is appended, and only then comes the commit. The caller loads the book before
 * changing a household or a batch, and names, prices and earlier settings are read from that book,
 * not from the rows just written. Batches share batchedFee between preview and writing, so the
 * operator is shown dues computed from the same settings that are then stored. Imported texts
 * become settings here too, and pass the same checkFee as those entered by hand.
 */
#include "billing/householdfees.h"

#include "common/gbk.h"
#include "common/textconv.h"
#include "platform/filesystem.h"
#include "storage/layouts.h"
#include "storage/recorddb.h"

#include <QRegularExpression>
#include <QSet>
#include <functional>

namespace vendrel {

namespace {

Status refused(const QString &message)
{
    return Status::error(StatusCode::RefusedInput, message);
}

// The entry of a fee change about one household (0: about the office's classes).
Status journalFeeChange(RecordDb &db, qint64 household, const QString &detail, const Actor &actor)
{
    JournalEntry entry = actionEntry(JournalKind::FeeSettings, actor, detail);
    entry.household = household;
    return appendJournal(db, entry);
}

QString className(const FeeBook &book, qint64 id)
{
    const FeeClass *feeClass = book.feeClass(id);
    // 标准 has a name even when the book has no row for it. Another id without a row shows as its
    // number, so id 7 reads "第7类", and a journal text can be made in either case.
    return feeClass ? feeClass->name : id == kStandardClass ? kStandardClassName : QStringLiteral("第%1类").arg(id);
}

QString feeText(const FeeBook &book, const HouseholdFee &fee)
{
    QString text = QStringLiteral("自%1起：%2").arg(dateText(fee.from), className(book, fee.mainClass));
    // Rows with a count of 0 are legal settings but are left out of the words.
    for (const SecondSets &sets : fee.secondSets)
        if (sets.count > 0)
            text += QStringLiteral("，副机%1×%2").arg(className(book, sets.feeClass)).arg(sets.count);
    if (fee.relief.kind != ReliefKind::None)
        text += QStringLiteral("，") + reliefText(fee.relief);
    return text;
}

int secondSetCount(const HouseholdFee *fee)
{
    int count = 0;
    if (fee)
        for (const SecondSets &sets : fee->secondSets)
            count += sets.count;
    return count;
}

// Checks the settings against the classes of the book, before anything is stored. The start date
// and the household are not looked at, so callers see to those themselves.
Status checkFee(const FeeBook &book, const HouseholdFee &fee)
{
    const FeeClass *main = book.feeClass(fee.mainClass);
    // 标准 passes without a row in the book, since a pair may not have fee tables yet. Any other
    // class must exist and be a main-set class.
    if (fee.mainClass != kStandardClass && (!main || main->secondSet))
        return refused(QStringLiteral("主机的收费类别不存在或是副机类别"));
    for (const SecondSets &sets : fee.secondSets) {
        const FeeClass *second = book.feeClass(sets.feeClass);
        if (!second || !second->secondSet)
            return refused(QStringLiteral("副机的收费类别不存在或不是副机类别"));
        if (sets.count < 0 || sets.count > 2)
            return refused(QStringLiteral("每类副机最多2台"));
    }
    // The limit for each class is not enough by itself: two classes with 2 sets each would pass it
    // and make 4. The sum over the classes is what holds a household to 2.
    if (secondSetCount(&fee) > 2)
        return refused(QStringLiteral("一户最多2台副机"));
    const Relief &relief = fee.relief;
    // A share is a whole per cent taken off the price. 100 is accepted and leaves nothing to pay,
    // while 0 is refused because it would be a relief without effect.
    if (relief.kind == ReliefKind::Share && (relief.value <= 0 || relief.value > 100))
        return refused(QStringLiteral("减免的比例应在1%到100%之间"));
    if (relief.kind == ReliefKind::Fixed && (relief.value < 0 || relief.value > Money::kMaxStorableFen))
        return refused(QStringLiteral("减免后的定额不合理"));
    // Only a relief with both dates can be in the wrong order; one open at either end passes. A
    // relief of a single day, with equal dates, passes too.
    if (relief.from.isValid() && relief.to.isValid() && relief.to < relief.from)
        return refused(QStringLiteral("减免的截止日期早于开始日期"));
    if (!gbk::canEncode(relief.note))
        return refused(QStringLiteral("减免说明中有不能保存的字符"));
    return {};
}

} // namespace

bool maySetFees(const QString &role)
{
    return role == QStringLiteral("管理员");
}

Result<FeeBook> loadFeeBook(const RecordDb &db, Money standardFee, std::optional<qint64> household)
{
    Result<FeeTables> tables = readFeeTables(db, household);
    if (!tables)
        return tables.status();
    return FeeBook(std::move(*tables), standardFee);
}

// Reads the fee tables anew on each call, limited to this household. For the dues of many
// households, load one book and ask it for each.
Result<Money> householdDue(const RecordDb &db, Money standardFee, qint64 household, const QDate &day)
{
    Result<FeeBook> book = loadFeeBook(db, standardFee, household);
    if (!book)
        return book.status();
    return book->due(household, day);
}

Result<QDate> systemBillingDay(const RecordDb &db)
{
    QDate day;
    // Index 0 is the place in the list of wanted fields, not the field's own number. Returning
    // false stops the scan after one row; with no rows at all the day stays invalid and is still
    // returned as a success.
    const Status read = db.scan({sub::Rollover}, [&](const RecordDb::ScanRow &row) {
        day = row.date(0).date();
        return false; // the system record is the first
    });
    if (!read)
        return read;
    return day;
}

QString freeHouseholdMessage(const QString &name)
{
    return QStringLiteral("%1是免费户，不用按月缴费").arg(name);
}

QString monthsAlreadyCharged(const QDate &from, const QDate &lastRollover)
{
    // An invalid date on either side, or a rollover before the price's start, gives an empty text.
    // A start on 10 March 2024 with the last rollover on 1 May 2024 gives "2024年3月至2024年5月", and
    // two dates in the same month give that month once.
    if (!from.isValid() || !lastRollover.isValid() || lastRollover < from)
        return {};
    const QString first = QStringLiteral("%1年%2月").arg(from.year()).arg(from.month());
    const QString last = QStringLiteral("%1年%2月").arg(lastRollover.year()).arg(lastRollover.month());
    return first == last ? first : first + QStringLiteral("至") + last;
}

// Takes the text from monthsAlreadyCharged. Ask only when that is not empty, or the sentence would
// start without its months.
QString pastPriceQuestion(const QString &months)
{
    return QStringLiteral("%1已经结转过，新价格不改变这些月份已记的欠费，只用于以后结转的月份。是否继续?").arg(months);
}

Status setStandardFeeFromToday(FileSystem &files, const QString &subscriberPath, Money feeSoFar, Money fee,
                               const Actor &actor)
{
    // Without a subscriber file there are no prices to change, which counts as success.
    if (!files.exists(subscriberPath))
        return {};
    Result<std::unique_ptr<RecordDb>> opened = RecordDb::open(subscriberPath, ShareMode::Exclusive);
    if (!opened)
        return Status::error(opened.status().code(),
                             QStringLiteral("月租标准没有改变：用户数据中的收费标准无法写入（%1）").arg(opened.message()));
    // Before any price was written the office charged feeSoFar for every month.
    if (Status s = setPriceFrom(**opened, feeSoFar.isZero() ? fee : feeSoFar, {kStandardClass, actor.now.date(), fee},
                                actor);
        !s)
        return Status::error(s.code(), QStringLiteral("月租标准没有改变：") + s.message());
    return {};
}

Result<qint64> addFeeClassJournalled(RecordDb &db, Money standardFee, const QString &name, bool secondSet,
                                     const Actor &actor)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return refused(QStringLiteral("请输入收费类别的名称"));
    // The limit is 20 bytes in GBK, not 20 characters: ten Chinese characters fill it. The check
    // for characters GBK lacks comes first, because encodeLossy alone would not report them.
    if (!gbk::canEncode(trimmed) || gbk::encodeLossy(trimmed).size() > 20)
        return refused(QStringLiteral("收费类别的名称太长或有不能保存的字符"));
    RecordDb::Transaction transaction(db);
    if (!transaction.status())
        return transaction.status();
    // Comes before the new class, inside the same transaction, so that the tables are there to
    // take it and a failure further down does not commit them alone.
    if (Status s = ensureFeeTables(db, standardFee); !s)
        return s;
    Result<qint64> id = addFeeClass(db, trimmed, secondSet);
    if (!id)
        return id;
    if (Status s = journalFeeChange(db, 0, QStringLiteral("新增%1类别：%2").arg(secondSet ? QStringLiteral("副机") : QStringLiteral("主机"), trimmed), actor); !s)
        return s;
    if (Status s = transaction.commit(); !s)
        return s;
    return id;
}

// Checks the price and date before opening the transaction. A price of 0 is accepted; only
// negative amounts and those too large to store are refused.
Status setPriceFrom(RecordDb &db, Money standardFee, const FeePrice &price, const Actor &actor)
{
    if (price.price < Money() || !price.price.isStorable())
        return refused(QStringLiteral("价格不合理"));
    if (!price.from.isValid())
        return refused(QStringLiteral("请输入价格的起始日期"));
    RecordDb::Transaction transaction(db);
    if (!transaction.status())
        return transaction.status();
    if (Status s = ensureFeeTables(db, standardFee); !s)
        return s;
    if (Status s = setFeePrice(db, price); !s)
        return s;
    // The journal text needs the name of the class, so the book is read again after the write,
    // from within the transaction. Household 0 keeps the read from loading every household's
    // settings.
    Result<FeeBook> book = loadFeeBook(db, standardFee, qint64(0));
    if (!book)
        return book.status();
    if (Status s = journalFeeChange(db, 0,
                                    QStringLiteral("%1自%2起每月%3元")
                                        .arg(className(*book, price.feeClass), dateText(price.from), moneyText(price.price)),
                                    actor);
        !s)
        return s;
    return transaction.commit();
}

// Compares the total of second sets on the day before the change with the new total, whatever
// their classes. Going from 1 to 2 under a valid relief gives true; swapping one class for another
// at the same count gives false. A household without settings that day counts as having 0.
bool reliefEnds(const FeeBook &book, const HouseholdFee &fee)
{
    const HouseholdFee *before = book.settingsOn(fee.household, fee.from.addDays(-1));
    return secondSetCount(&fee) > secondSetCount(before) && reliefValidOn(fee.relief, fee.from);
}

// Takes fee by value because the relief's end may be moved here before it is stored. The book must
// be the one loaded before this change: reliefEnds finds the earlier settings in it.
Status changeHouseholdFee(RecordDb &db, const FeeBook &book, HouseholdFee fee, const Actor &actor)
{
    if (!fee.from.isValid())
        return refused(QStringLiteral("请输入生效日期"));
    // For a change from 1 May the relief now ends on 30 April, so the new settings charge the full
    // price from their first day. This happens before checkFee, so the dates that are checked are
    // the ones that get stored.
    if (reliefEnds(book, fee))
        fee.relief.to = fee.from.addDays(-1);
    if (Status s = checkFee(book, fee); !s)
        return s;
    RecordDb::Transaction transaction(db);
    if (!transaction.status())
        return transaction.status();
    // 标准's price today, as the book has it, is the fee handed over in case the tables must still
    // be made.
    if (Status s = ensureFeeTables(db, book.price(kStandardClass, actor.now.date())); !s)
        return s;
    if (Status s = setHouseholdFee(db, fee); !s)
        return s;
    if (Status s = journalFeeChange(db, fee.household, feeText(book, fee), actor); !s)
        return s;
    return transaction.commit();
}

// Starts from a copy of the settings in force on batch.from and replaces only what the batch
// names. A household with one second set that gets a batch with only a relief keeps its class and
// its second set; one without settings starts from the defaults. The rule of reliefEnds is not
// applied here.
HouseholdFee batchedFee(const FeeBook &book, qint64 household, const BatchFee &batch)
{
    const HouseholdFee *own = book.settingsOn(household, batch.from);
    HouseholdFee fee = own ? *own : HouseholdFee{};
    fee.household = household;
    fee.from = batch.from;
    if (batch.mainClass)
        fee.mainClass = *batch.mainClass;
    if (batch.relief)
        fee.relief = *batch.relief;
    return fee;
}

BatchPreview previewBatch(const FeeBook &book, const std::vector<qint64> &households, const BatchFee &batch,
                          const QDate &today)
{
    // Goes to the first of this month before adding one, so 31 January gives 1 February and not
    // the end of February.
    const QDate nextMonth = QDate(today.year(), today.month(), 1).addMonths(1);
    BatchPreview preview;
    for (const qint64 household : households) {
        ++preview.households;
        // The household's due next month as the batch leaves it.
        preview.nextMonthTotal += nextMonth < batch.from ? book.due(household, nextMonth)
                                                         : book.dueOf(batchedFee(book, household, batch), nextMonth);
    }
    return preview;
}

// Settings are checked one household at a time inside the transaction. A household that fails,
// even the last, returns before the commit, so those written ahead of it are not committed either.
Status applyBatch(RecordDb &db, const FeeBook &book, const std::vector<qint64> &households, const BatchFee &batch,
                  const Actor &actor)
{
    if (!batch.from.isValid())
        return refused(QStringLiteral("请输入生效日期"));
    if (households.empty())
        return refused(QStringLiteral("没有要设置的用户"));
    RecordDb::Transaction transaction(db);
    if (!transaction.status())
        return transaction.status();
    if (Status s = ensureFeeTables(db, book.price(kStandardClass, actor.now.date())); !s)
        return s;
    for (const qint64 household : households) {
        const HouseholdFee fee = batchedFee(book, household, batch);
        if (Status s = checkFee(book, fee); !s)
            return s;
        if (Status s = setHouseholdFee(db, fee); !s)
            return s;
    }
    QString what;
    if (batch.mainClass)
        what += QStringLiteral("类别%1").arg(className(book, *batch.mainClass));
    if (batch.relief)
        what += (what.isEmpty() ? QString() : QStringLiteral("，")) + reliefText(*batch.relief);
    // Household 0 marks the entry as the office's. It gives the number of households but not which
    // they are.
    if (Status s = journalFeeChange(db, 0,
                                    QStringLiteral("批量设置%1户自%2起：%3").arg(households.size()).arg(dateText(batch.from), what),
                                    actor);
        !s)
        return s;
    return transaction.commit();
}

namespace {

// The ids of the subscribers (not the system record) that chosen takes, given
// their field k.
Result<std::vector<qint64>> householdsWhere(const RecordDb &db, int k, const std::function<bool(const QString &)> &chosen)
{
    std::vector<qint64> households;
    // The name is read along with field k because an empty name is what tells the system record
    // apart. Text 0 is the name and text 1 the field k, by their order in the list.
    Status scanned = db.scan({sub::Name, k}, [&](const RecordDb::ScanRow &row) {
        if (!row.text(0).isEmpty() && chosen(row.text(1)))
            households.push_back(row.household());
        return true;
    });
    if (!scanned)
        return scanned;
    return households;
}

} // namespace

Result<std::vector<qint64>> householdsOfVillage(const RecordDb &db, const QString &village)
{
    return householdsOfVillages(db, {village});
}

// Each record is tested once against all the names, so a household whose address holds two of them
// is still returned once. An empty list of villages matches nobody.
Result<std::vector<qint64>> householdsOfVillages(const RecordDb &db, const QStringList &villages)
{
    return householdsWhere(db, sub::Address, [&](const QString &address) {
        return std::any_of(villages.begin(), villages.end(), [&](const QString &v) { return containsText(address, v); });
    });
}

// Numbers that no household has are simply absent from the result, and repeats in the list count
// once, so the result can be shorter than the list. Households that share a listed number are all
// returned.
Result<std::vector<qint64>> householdsNumbered(const RecordDb &db, const QStringList &userNumbers)
{
    const QSet<QString> numbers(userNumbers.begin(), userNumbers.end());
    return householdsWhere(db, sub::UserNumber, [&](const QString &number) { return numbers.contains(number); });
}

// Fills class, second sets and relief but leaves the household unset, as its record is not known
// here; the caller must add it before storing.
Result<std::optional<HouseholdFee>> importedFee(const FeeBook &book, const QString &className,
                                                const QString &secondSets, const QString &relief,
                                                const QString &reliefTo)
{
    if (className.isEmpty() && secondSets.isEmpty() && relief.isEmpty() && reliefTo.isEmpty())
        return std::optional<HouseholdFee>();
    // Blank columns have already returned, so an import that uses none of them still works in a
    // pair without classes.
    if (!book.feeClass(kStandardClass))
        return refused(QStringLiteral("还没有设置收费标准，不能导入收费类别、副机和减免"));
    HouseholdFee fee;
    if (!className.isEmpty()) {
        const FeeClass *main = book.feeClassNamed(className);
        if (!main || main->secondSet)
            return refused(QStringLiteral("没有名为“%1”的主机收费类别").arg(className));
        fee.mainClass = main->id;
    }
    if (!secondSets.isEmpty()) {
        bool ok = false;
        const int count = secondSets.toInt(&ok);
        // The column holds only a count, so the sets go to the first second-set class in table
        // order. A count of 0 needs no such class and adds no row.
        const auto second = std::find_if(book.tables().classes.begin(), book.tables().classes.end(),
                                         [](const FeeClass &c) { return c.secondSet; });
        if (!ok || count < 0 || count > 2)
            return refused(QStringLiteral("副机数“%1”应为0到2").arg(secondSets));
        if (count > 0 && second == book.tables().classes.end())
            return refused(QStringLiteral("还没有副机收费类别"));
        if (count > 0)
            fee.secondSets.push_back({second->id, count});
    }
    if (!relief.isEmpty()) {
        // The amount has at most two decimals, and 元 may be left off: "定额16.5元" captures "16.5"
        // and is stored as 1650 fen. The anchors refuse any text before or after.
        static const QRegularExpression fixed(QStringLiteral("^定额\\s*(\\d+(\\.\\d{1,2})?)元?$"));
        // Takes the half-width or the full-width per cent sign, or none. Three digits let "减100%"
        // through but also "减999%", which checkFee refuses below.
        static const QRegularExpression share(QStringLiteral("^减\\s*(\\d{1,3})\\s*[%％]?$"));
        if (relief == QStringLiteral("免费")) {
            fee.relief.kind = ReliefKind::Free;
        } else if (const QRegularExpressionMatch m = fixed.match(relief); m.hasMatch()) {
            fee.relief = {ReliefKind::Fixed, moneyFromText(m.captured(1))->fen()};
        } else if (const QRegularExpressionMatch m = share.match(relief); m.hasMatch()) {
            fee.relief = {ReliefKind::Share, m.captured(1).toInt()};
        } else {
            return refused(QStringLiteral("减免“%1”应写作免费、定额16.5或减50%").arg(relief));
        }
        if (!reliefTo.isEmpty()) {
            const std::optional<QDateTime> to = parseDate(reliefTo);
            if (!to || isEmptyDate(*to))
                return refused(QStringLiteral("减免截止日期“%1”无法识别").arg(reliefTo));
            fee.relief.to = to->date();
        }
    }
    if (Status s = checkFee(book, fee); !s)
        return s;
    return std::optional<HouseholdFee>(fee);
}

// Builds the kind first, then the dates if there is one, then the note. The value is read by kind:
// fen for a fixed price, per cent for a share.
QString reliefText(const Relief &relief)
{
    QString text;
    switch (relief.kind) {
    case ReliefKind::None:
        // Returns at once, so dates or a note left on a relief of kind None are not shown.
        return QStringLiteral("无减免");
    case ReliefKind::Free:
        text = QStringLiteral("免费");
        break;
    case ReliefKind::Fixed:
        text = QStringLiteral("定额%1元").arg(moneyText(Money::fromFen(relief.value)));
        break;
    case ReliefKind::Share:
        // Only %1 is replaced; the last per cent sign stays as text, so 50 gives "减50%", a form
        // importedFee reads back.
        text = QStringLiteral("减%1%").arg(relief.value);
        break;
    }
    // With one date missing, the start is left blank and the end reads 长期.
    if (relief.from.isValid() || relief.to.isValid())
        text += QStringLiteral("（%1至%2）")
                    .arg(relief.from.isValid() ? dateText(relief.from) : QString(),
                         relief.to.isValid() ? dateText(relief.to) : QStringLiteral("长期"));
    if (!relief.note.isEmpty())
        text += QStringLiteral("，") + relief.note;
    return text;
}

} // namespace vendrel
