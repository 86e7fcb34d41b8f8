#pragma once
// Amounts in Chinese financial capitals, as receipts write them.
//
// The writing follows the usual rules for bills and cheques:
// - digits 零壹贰叁肆伍陆柒捌玖, places 拾佰仟, groups 万 and 亿 (万亿 above that),
//   money units 元角分; 拾 always carries its digit (壹拾元整);
// - 整 ends an amount that stops at 元 or 角 (壹佰元整, 壹佰元伍角整), never one with 分;
// - one 零 stands for a run of skipped places inside a group of four
//   (壹仟零伍元整), for the skipped top places of the group below 万 or 亿
//   (壹万零壹拾元整, 壹亿零伍万元整), and for a skipped 角 before 分 (壹佰元零柒分);
//   places skipped at the end of the part above 万 or 亿 take none, so
//   1,0000,1000,0000 is 壹万亿壹仟万元整 (壹万亿零壹仟万元整 is also in use), and a
//   yuan part ending in zeros before 角 takes none either (壹拾元伍角整);
// - below one yuan the yuan part is left out (伍角整, 柒分); nothing at all is 零元整;
// - a negative amount is written as its size after 负.
// Amounts of 10^13 yuan and more, beyond any group name, are written as plain
// money text instead.

#include "common/money.h"

#include <QString>

namespace vendrel {

QString capitalMoneyText(Money amount);

} // namespace vendrel
