#pragma once
// Field types and field definitions of the record database.

#include <QList>
#include <QString>

namespace vendrel {

// The numbers are the type codes given when a database is created.
enum class FieldType : int {
    Int32 = 3,
    Int64 = 4,
    Float = 5,    // single precision, read back as double
    DateTime = 8,
    Text = 10,    // bounded by maxLength GBK bytes
    Bytes = 11,   // variable length, unbounded
    Memo = 12,    // unbounded text kept in the memo file
};

bool isValidFieldType(int code);

struct FieldDef {
    QString name;
    FieldType type = FieldType::Text;
    int maxLength = 20;
};

using FieldList = QList<FieldDef>;

} // namespace vendrel
