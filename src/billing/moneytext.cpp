/*
 * Writes an amount of money in Chinese capital numerals. capitalMoneyText splits off the sign, the
 * yuan, the jiao and the fen; yuanText breaks the yuan into groups by 亿 and 万, calling itself for
 * the parts around 亿, and groupText writes up to four digits. Each level adds only the 零 that
 * belongs between its own parts.
 */
#include "billing/moneytext.h"

namespace vendrel {

namespace {

const QChar kDigits[] = {u'零', u'壹', u'贰', u'叁', u'肆', u'伍', u'陆', u'柒', u'捌', u'玖'};
const QChar kPlaces[] = {QChar(), u'拾', u'佰', u'仟'};
constexpr qint64 kLimitYuan = 10'000'000'000'000; // 10^13

// A group of up to four digits (1..9999) with its places; inner zero runs as one 零.
QString groupText(int group)
{
    QString text;
    bool zeroPending = false;
    for (int place = 3; place >= 0; --place) {
        int divisor = 1;
        for (int i = 0; i < place; ++i)
            divisor *= 10;
        const int digit = group / divisor % 10;
        if (digit == 0) {
            // Zeros before the first written digit are ignored, since the caller decides on a
            // leading 零. In 1005 the two zeros set the flag and one 零 is written before 伍; zeros
            // at the end set it with no effect.
            zeroPending = !text.isEmpty();
            continue;
        }
        if (zeroPending)
            text += kDigits[0];
        zeroPending = false;
        text += kDigits[digit];
        if (place > 0)
            text += kPlaces[place];
    }
    return text;
}

// The yuan part (1 .. 10^13 - 1): 亿 and 万 groups from the top, one 零 where
// places are skipped between two written parts.
QString yuanText(qint64 yuan)
{
    if (yuan >= 100'000'000) {
        const qint64 low = yuan % 100'000'000;
        QString text = yuanText(yuan / 100'000'000) + u'亿';
        if (low > 0)
            text += (low < 10'000'000 ? QString(kDigits[0]) : QString()) + yuanText(low);
        return text;
    }
    if (yuan >= 10'000) {
        const int low = int(yuan % 10'000);
        QString text = groupText(int(yuan / 10'000)) + u'万';
        // Below 1000 the top place of the lower group is empty and needs a 零: 20300 leaves 300 and
        // gives 贰万零叁佰.
        if (low > 0)
            text += (low < 1'000 ? QString(kDigits[0]) : QString()) + groupText(low);
        return text;
    }
    return groupText(int(yuan));
}

} // namespace

QString capitalMoneyText(Money amount)
{
    const qint64 fen = amount.fen();
    // Tested before the sign is changed, so the negation below works only on amounts well inside
    // the range of qint64.
    if (fen <= -kLimitYuan * 100 || fen >= kLimitYuan * 100)
        return moneyText(amount);
    if (fen < 0)
        return u'负' + capitalMoneyText(-amount);

    // 10507 fen splits into 105 yuan, 0 jiao and 7 fen, which gives 壹佰零伍元零柒分.
    const qint64 yuan = fen / 100;
    const int jiao = int(fen / 10 % 10);
    const int fenDigit = int(fen % 10);
    QString text;
    if (yuan > 0)
        text = yuanText(yuan) + u'元';
    if (jiao > 0)
        text += kDigits[jiao] + QStringLiteral("角");
    else if (fenDigit > 0 && yuan > 0)
        text += kDigits[0];
    if (fenDigit > 0)
        return text + kDigits[fenDigit] + u'分';
    if (text.isEmpty())
        return QStringLiteral("零元整");
    return text + u'整';
}

} // namespace vendrel
