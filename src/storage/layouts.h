#pragma once
// The two record layouts the whole program shares, and the data file names.

#include "storage/field.h"

#include <QStringList>
#include <initializer_list>

namespace vendrel {

// Subscriber database xdgj: field numbers.
namespace sub {
enum : int {
    Name = 1,          // 用户名称; empty only in the system record
    Address = 2,       // 用户地址
    Phone = 3,         // 联系电话
    InstallFee = 4,    // 初装费用
    InstallDate = 5,   // 初装日期
    PaidUntil = 6,     // 收视结止
    Arrears = 7,       // 欠费金额
    Remarks = 8,       // 备注
    UserNumber = 9,    // 用户编号
    PaymentLog = 10,   // 备2
    Reserved11 = 11,   // jl
    YearTotal = 12,    // 本年累交
    Rollover = 13,     // 转; in the system record the system billing date
    Reserved14 = 14,   // x
    ReminderDate = 15, // tx
    Notebook = 16,     // bj
    PaymentDate = 17,  // 交费日期
    Handler = 18,      // 经办
    Count = 18
};
} // namespace sub

// Settings database daik: field numbers.
namespace settings {
enum : int {
    AdminPassword = 1,     // 密码
    UnitName = 2,          // b
    MonthlyFee = 3,        // yu
    ArrearsThreshold = 4,  // er
    Operator1Password = 5, // 操密
    Operator2Password = 6, // 操二密
    Count = 6
};
} // namespace settings

const FieldList &subscriberFields();
const FieldList &settingsFields();

// The stored name of a subscriber field.
QString subscriberFieldName(int k);
// The stored names of subscriber fields, in the order given (the fields of a list).
QStringList subscriberFieldNames(std::initializer_list<int> fields);
// The fields of the subscriber list (列出清单), the layout of every list of whole
// households (the ones a rollover passed over, too).
QStringList subscriberListFields();

// Marker of a suspended subscriber in 备注, and of a reopened one.
inline const QString kSuspendedMark = QStringLiteral("报停");
inline const QString kReopenedMark = QStringLiteral("开通");

} // namespace vendrel
