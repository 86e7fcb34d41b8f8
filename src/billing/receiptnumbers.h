#pragma once
// Receipt numbers: one office-wide sequence. Each number is kept in its journal
// entry and, outside the subscriber pair, in a counter file of the program
// directory, so that importing or restoring an older pair never brings a number
// back: the next number is one past the larger of the two.

#include "common/result.h"

#include <QString>

namespace vendrel {

class FileSystem;
class RecordDb;

class ReceiptNumbers {
public:
    ReceiptNumbers(FileSystem &files, QString counterPath);

    // The number the next receipt takes. Taking it again before it is written
    // gives the same number, unless the journal of db has it by then.
    Result<qint64> next(const RecordDb &db);
    // Notes number as given out. The journal entry holds it already; the counter
    // file keeps it should the pair be replaced by an older one. False when the
    // file could not be written.
    bool issued(qint64 number);

private:
    qint64 officeLast();

    FileSystem &m_files;
    QString m_path;
    qint64 m_last = -1; // the counter as read or written; -1: not read yet
};

} // namespace vendrel
