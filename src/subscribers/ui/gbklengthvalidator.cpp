#include "subscribers/ui/gbklengthvalidator.h"

#include "common/gbk.h"

namespace vendrel {

QValidator::State GbkLengthValidator::validate(QString &input, int &) const
{
    const Result<QByteArray> bytes = gbk::encode(input);
    return bytes && bytes->size() <= m_maxBytes ? Acceptable : Invalid;
}

} // namespace vendrel
