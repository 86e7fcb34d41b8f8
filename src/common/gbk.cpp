#include "common/gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <optional>

namespace vendrel::gbk {

namespace {

// Opening the converter costs far more than encoding a field: keep one per
// thread. Stateless, each text is a whole: the converter flushes at its end, so
// half a surrogate pair left there counts as a character GBK cannot carry
// instead of being held back for a second half that never comes. An ICU encoder
// keeps its error flag (and a reset loses its error reporting), so after an error
// the next text gets a fresh one, made in place: a moved ICU encoder reports its
// errors to the place it was moved from.
QStringEncoder &sharedEncoder()
{
    thread_local std::optional<QStringEncoder> encoder;
    if (!encoder || encoder->hasError())
        encoder.emplace("GBK", QStringConverter::Flag::Stateless);
    return *encoder;
}

// GBK's single bytes below 0x80 are ASCII: numbers, dates and plain texts need no converter.
bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

} // namespace

Result<QByteArray> encode(const QString &text)
{
    if (isAscii(text))
        return text.toLatin1();
    QStringEncoder &encoder = sharedEncoder();
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        return Status::error(StatusCode::RefusedInput, QStringLiteral("文字中有无法保存的字符"));
    return bytes;
}

QByteArray encodeLossy(const QString &text)
{
    if (isAscii(text))
        return text.toLatin1();
    QByteArray bytes = sharedEncoder().encode(text);
    // The converter reports half a pair at the very end but writes nothing for it.
    if (!text.isEmpty() && text.back().isHighSurrogate())
        bytes += '?';
    return bytes;
}

QString decode(const QByteArray &bytes)
{
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; }))
        return QString::fromLatin1(bytes);
    thread_local QStringDecoder decoder("GBK"); // one per thread, as the encoder
    decoder.resetState();
    return decoder.decode(bytes);
}

bool canEncode(const QString &text)
{
    return encode(text).isOk();
}

} // namespace vendrel::gbk
