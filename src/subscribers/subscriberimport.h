#pragma once
// Bringing an office's households in from a spreadsheet: the columns mapped to
// fields (guessed from the header), every row checked with the editor's rules,
// likely duplicates flagged, and the accepted rows added in one transaction.

#include "billing/journal.h"
#include "common/progress.h"
#include "common/result.h"
#include "platform/filesystem.h"
#include "storage/recorddb.h"
#include "subscribers/sheetfile.h"

#include <QDate>
#include <QDateTime>
#include <vector>

namespace vendrel {

// What a column holds. Village is not stored: it names the village of a row's
// address, registered with the import when the operator asks for it.
// FeeClass .. ReliefTo give the household's fee settings (billing/householdfees).
enum class ImportField { None, Name, UserNumber, Address, Phone, InstallFee, InstallDate, PaidUntil, Arrears, YearTotal,
                         Remarks, Village, FeeClass, SecondSets, Relief, ReliefTo };

// Every field a column can be mapped to, None first.
const std::vector<ImportField> &importFields();
// The field's caption: 姓名, 用户编号, 地址 ... ("不导入" for None).
QString importFieldCaption(ImportField field);

// For each header cell, the field its name says (姓名, 用户名称, 住址, 地址, 电话,
// 收视结止, 欠费金额, 本年累交, 备注 and the like); None when no name matches. A
// field goes to its first column only.
std::vector<ImportField> guessColumns(const QStringList &header);

struct ImportOptions {
    // A row whose address holds no registered village is taken when its 村名
    // column names a village in the address; that village is registered.
    bool registerVillages = false;
    // Likely duplicates are imported too (otherwise they are skipped).
    bool importDuplicates = false;
};

struct CheckedRow {
    int line = 0;        // the row's line in the sheet, 1 being the header
    QString refusal;     // why the row cannot be stored; empty when it can
    QString duplicate;   // why it looks like a household already there or earlier in the file
};

struct ImportPlan {
    std::vector<CheckedRow> rows; // every non-empty row after the header
    QStringList newVillages;      // to be registered, in order of first use
    // What the rows were read with.
    std::vector<ImportField> columns;
    QDate today;
    // Rows that the import adds under options.
    int toImport(const ImportOptions &options) const;
    int refused() const;
    int duplicates() const; // among the rows not refused
    // The fields of a row, as they would be stored, or why it is refused. They are
    // read again from the sheet rather than kept for every row.
    Result<FieldValues> values(const Sheet &sheet, const CheckedRow &row) const;
};

// Checks every row of the sheet (the header skipped) with the editor's rules:
// a name, an address holding a registered village (or one registered with the
// import), texts that fit their fields in GBK bytes, telephone numbers, dates and
// amounts to the fen. Duplicates: the same user number, or the same name and
// address, as a household of db or an earlier row.
ImportPlan checkImport(const Sheet &sheet, const std::vector<ImportField> &columns, RecordDb &db,
                       const QStringList &villages, const ImportOptions &options, const QDate &today,
                       const Progress &progress = {});

// The refused rows as a CSV file's bytes (GBK): the header, a 拒绝原因 column, and each
// refused row with its reason.
QByteArray refusedRowsCsv(const Sheet &sheet, const ImportPlan &plan);
// The likely duplicates among the rows not refused, the same way with a 重复原因 column.
QByteArray duplicateRowsCsv(const Sheet &sheet, const ImportPlan &plan);

// What an import did.
struct ImportDone {
    int count = 0;
    QString source; // the file
    QDateTime time;
    QStringList villagesRegistered;
};

// Every import ends here: the villages the plan needs registered in the registry
// at villagesPath, then the rows of sheet that options import added to db with
// the journal's entry for the import, in one transaction (all or none). A stop
// asked by progress adds nothing. The first row with fee settings gives an office
// without fee tables its tables, in the same transaction: 标准 priced from the
// beginning at standardFee, the settings' monthly fee.
Result<ImportDone> importSubscribers(RecordDb &db, FileSystem &fs, const QString &villagesPath, const Sheet &sheet,
                                     const ImportPlan &plan, const ImportOptions &options, Money standardFee,
                                     const QString &source, const Actor &actor, const Progress &progress = {});

} // namespace vendrel
