#pragma once
// A bank's export has no standard layout: the operator names its columns once
// and saves them under the bank's name. The presets live in an INI file of the
// program folder, a section per bank.

#include "common/result.h"
#include "platform/filesystem.h"
#include "subscribers/sheetfile.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace vendrel {

// The presets' file in the program folder.
inline const QString kBankMappingsFile = QStringLiteral("dzd.ini");

// Column captions as the file's header row writes them; empty: the file has none.
struct BankMapping {
    QString name{};      // the preset: 农业银行, 信用社 ...
    QString date{};      // 交易日期 (it may hold the time as well)
    QString time{};      // 交易时间
    QString amount{};    // one signed amount, money in above 0; or
    QString credit{};    // money in alone (收入, 贷方发生额)
    QString reference{}; // 流水号; without it a row's reference is made from its cells
    QString payer{};     // 对方户名
    QString remark{};    // 附言, 摘要, 用途

    // Whether the mapping names what a payment needs: a name, the date and an amount.
    bool isComplete() const { return !name.trimmed().isEmpty() && !date.isEmpty() && (!amount.isEmpty() || !credit.isEmpty()); }
    // The captions named, in a fixed order.
    QStringList columns() const;
    bool operator==(const BankMapping &) const = default;
};

// A cell without the blanks, tabs, backticks and quotes exports put around it.
QString cleanCell(const QString &cell);

// The row among the first ones of sheet that holds every column mapping names; -1 when none does.
qsizetype bankHeaderRow(const Sheet &sheet, const BankMapping &mapping);
// The first of the first rows that looks like a bank header (a date column and an amount column); -1 when none.
qsizetype guessBankHeaderRow(const Sheet &sheet);
// A mapping from the captions a header row uses (交易日期, 收入, 贷方发生额, 对方户名 ...); nameless.
BankMapping guessBankMapping(const QStringList &header);

// The saved presets, in file order; a missing file has none.
Result<std::vector<BankMapping>> loadBankMappings(FileSystem &fs, const QString &path);
// Saves (or replaces) the preset of mapping.name; an incomplete mapping is refused.
Status saveBankMapping(FileSystem &fs, const QString &path, const BankMapping &mapping);

} // namespace vendrel
