/*
 * Judges the whole proposed text, not the key: with a limit of 4 bytes, two Chinese characters
 * pass and three are refused.
 */
#include "subscribers/ui/gbklengthvalidator.h"

#include "common/gbk.h"
#include "subscribers/maintenance.h"

namespace vendrel {

QValidator::State GbkLengthValidator::validate(QString &input, int &) const
{
    const Result<QByteArray> bytes = gbk::encode(input);
    if (bytes && bytes->size() <= m_maxBytes && !hasControlCharacter(input))
        return Acceptable;
    emit refused(input);
    return Invalid;
}

} // namespace vendrel
