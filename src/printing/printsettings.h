#pragma once
// The print settings record a print grid owns, and the print layout file peizi.ini
// that keeps the receipt grid's settings between runs.

#include <QString>

namespace vendrel {

class IniFile;

// Nineteen members; the defaults here are the values a grid starts with.
// Members marked "carried" mean nothing to the grid: they are kept as they are
// so a record read and written again comes back unchanged.
struct PrintSettings {
    int paperType = 0;     // 0 A4, 1 A3, 2 A5, 3 B5, 4 Letter, 5 Legal; others print on A4
    int orientation = 0;   // 0 portrait, 1 landscape
    // Margins are in tenths of a millimetre: the start value 230 is 23 mm and the
    // file default 50 is 5 mm. Negative values print as 0.
    int leftMargin = 230;
    int topMargin = 230;
    int rightMargin = 230;
    int bottomMargin = 230;
    int carried7 = 0;
    int carried8 = 1;
    int carried9 = 1;
    int carried10 = 0;
    QString carried11;
    int carried12 = 0;
    bool gridLines = false;
    int carried14 = 0;
    int printRange = 0;    // 0 every page, 1 the pages firstPage..lastPage
    int firstPage = 1;
    int lastPage = 0;      // 0: up to the last page
    int carried18 = 0;     // kept in the file (dyhs), not used by the grid
    int scalePercent = 0;  // 0 prints at 100

    bool operator==(const PrintSettings &) const = default;

    // The scale as a factor: 0 and below mean 100 %, and the factor is kept
    // between 10 % and 400 % so an odd file value still gives readable pages.
    double scaleFactor() const;
};

// Reads the receipt grid's settings: start values, then every stored key with its
// default when the file, section or key is missing. Numbers are cut toward zero;
// grid lines are off only for the exact text "假".
PrintSettings readPrintLayout(const IniFile &ini);

// Writes the twelve stored keys, each in a section of its own name, in the order
// dyzb dyyb dysb dyxb dysf dyzx dyfx dyfw dyqs dyjs dyhs dybgx.
// false when a key could not be written.
bool writePrintLayout(IniFile &ini, const PrintSettings &settings);

} // namespace vendrel
