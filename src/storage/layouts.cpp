/*
 * Defines the field lists of the subscriber and settings databases and looks up subscriber field
 * names by number. A field's number is its place in the list counted from 1, so the lists and the
 * enums in the header must change together.
 */
#include "storage/layouts.h"

namespace vendrel {

// Field k is element k - 1: sub::Arrears is 7 and names the seventh entry, 欠费金额. The last value is
// the maximum length, which for texts counts GBK bytes, so 20 holds ten Chinese characters.
const FieldList &subscriberFields()
{
    static const FieldList fields{
        {QStringLiteral("用户名称"), FieldType::Text, 20},
        {QStringLiteral("用户地址"), FieldType::Text, 30},
        {QStringLiteral("联系电话"), FieldType::Int64, 20},
        {QStringLiteral("初装费用"), FieldType::Float, 20},
        {QStringLiteral("初装日期"), FieldType::DateTime, 20},
        {QStringLiteral("收视结止"), FieldType::DateTime, 20},
        {QStringLiteral("欠费金额"), FieldType::Float, 20},
        {QStringLiteral("备注"), FieldType::Text, 40},
        {QStringLiteral("用户编号"), FieldType::Text, 20},
        {QStringLiteral("备2"), FieldType::Memo, 20},
        {QStringLiteral("jl"), FieldType::Int32, 20},
        {QStringLiteral("本年累交"), FieldType::Float, 20},
        {QStringLiteral("转"), FieldType::DateTime, 20},
        {QStringLiteral("x"), FieldType::Float, 20},
        {QStringLiteral("tx"), FieldType::DateTime, 20},
        {QStringLiteral("bj"), FieldType::Memo, 20},
        {QStringLiteral("交费日期"), FieldType::DateTime, 20},
        {QStringLiteral("经办"), FieldType::Text, 20},
    };
    return fields;
}

const FieldList &settingsFields()
{
    // Passwords are byte strings of any length: they hold the Argon2id string form.
    static const FieldList fields{
        {QStringLiteral("密码"), FieldType::Bytes, 20},
        {QStringLiteral("b"), FieldType::Text, 20},
        {QStringLiteral("yu"), FieldType::Float, 20},
        {QStringLiteral("er"), FieldType::Float, 20},
        {QStringLiteral("操密"), FieldType::Bytes, 20},
        {QStringLiteral("操二密"), FieldType::Bytes, 20},
    };
    return fields;
}

// A number outside 1 to 18, such as 0 or 19, gives an empty name instead of reading past the list.
QString subscriberFieldName(int k)
{
    return k >= 1 && k <= sub::Count ? subscriberFields()[k - 1].name : QString();
}

// A number out of range still adds an empty name, so the result keeps one name per number given.
QStringList subscriberFieldNames(std::initializer_list<int> fields)
{
    QStringList names;
    for (int k : fields)
        names << subscriberFieldName(k);
    return names;
}

QStringList subscriberListFields()
{
    return subscriberFieldNames({sub::UserNumber, sub::Name, sub::Arrears, sub::PaidUntil, sub::Address, sub::Phone,
                                 sub::InstallDate, sub::InstallFee, sub::Remarks});
}

} // namespace vendrel
