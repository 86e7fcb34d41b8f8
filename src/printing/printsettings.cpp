/*
 * Moves the print layout between a settings record and an ini file through one table, so reading
 * and writing use the same keys. The eleven numbers go through member pointers; the grid-line flag
 * is a text and is handled after them. Settings without a key keep their start value on reading
 * and are left out on writing.
 */
#include "printing/printsettings.h"

#include "common/textconv.h"
#include "storage/inifile.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vendrel {

namespace {

struct NumericKey {
    const char *key;
    int PrintSettings::*member;
    // Can differ from the member's start value, as the margins do: 50 here against 230.
    const char *fileDefault;
};

// In the order they are written.
constexpr NumericKey kNumericKeys[] = {
    {"dyzb", &PrintSettings::leftMargin, "50"},
    {"dyyb", &PrintSettings::rightMargin, "50"},
    {"dysb", &PrintSettings::topMargin, "50"},
    {"dyxb", &PrintSettings::bottomMargin, "50"},
    {"dysf", &PrintSettings::scalePercent, "100"},
    {"dyzx", &PrintSettings::paperType, "0"},
    {"dyfx", &PrintSettings::orientation, "0"},
    {"dyfw", &PrintSettings::printRange, "0"},
    {"dyqs", &PrintSettings::firstPage, "1"},
    {"dyjs", &PrintSettings::lastPage, "0"},
    {"dyhs", &PrintSettings::carried18, "0"},
};

const QString kGridLinesKey = QStringLiteral("dybgx");
const QString kTrue = QStringLiteral("真");
const QString kFalse = QStringLiteral("假");

// Text to number, cut toward zero; values beyond the integer range stop at its ends.
int cutToInt(const QString &text)
{
    const double value = std::trunc(toNumber(text));
    constexpr double lo = std::numeric_limits<int>::min();
    constexpr double hi = std::numeric_limits<int>::max();
    // Clamped before the cast, since converting a double outside the int range is undefined: -2.7
    // gives -2, 3000000000 gives 2147483647.
    return int(std::clamp(value, lo, hi));
}

} // namespace

double PrintSettings::scaleFactor() const
{
    if (scalePercent <= 0)
        return 1.0;
    // 5 gives 0.1, 150 gives 1.5 and 900 gives 4.0.
    return std::clamp(scalePercent, 10, 400) / 100.0;
}

PrintSettings readPrintLayout(const IniFile &ini)
{
    PrintSettings settings;
    for (const NumericKey &k : kNumericKeys) {
        const QString key = QString::fromLatin1(k.key);
        settings.*k.member = cutToInt(ini.read(key, key, QString::fromLatin1(k.fileDefault)));
    }
    settings.gridLines = ini.read(kGridLinesKey, kGridLinesKey, kFalse) != kFalse;
    return settings;
}

bool writePrintLayout(IniFile &ini, const PrintSettings &settings)
{
    bool ok = true;
    for (const NumericKey &k : kNumericKeys) {
        const QString key = QString::fromLatin1(k.key);
        // The write stands before && so that one failed key does not keep the later ones from
        // being written.
        ok = ini.write(key, key, QString::number(settings.*k.member)) && ok;
    }
    ok = ini.write(kGridLinesKey, kGridLinesKey, settings.gridLines ? kTrue : kFalse) && ok;
    return ok;
}

} // namespace vendrel
