#include "common/gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>

namespace vendrel::gbk {

namespace {

// Each text is a whole: stateless, the converter flushes at the end, so half a
// surrogate pair left there counts as a character GBK cannot carry instead of
// being held back for a second half that never comes.
QStringEncoder textEncoder()
{
    return QStringEncoder("GBK", QStringConverter::Flag::Stateless);
}

} // namespace

Result<QByteArray> encode(const QString &text)
{
    QStringEncoder encoder = textEncoder();
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        return Status::error(StatusCode::RefusedInput, QStringLiteral("文字中有无法保存的字符"));
    return bytes;
}

QByteArray encodeLossy(const QString &text)
{
    QStringEncoder encoder = textEncoder();
    QByteArray bytes = encoder.encode(text);
    // The converter reports half a pair at the very end but writes nothing for it.
    if (!text.isEmpty() && text.back().isHighSurrogate())
        bytes += '?';
    return bytes;
}

QString decode(const QByteArray &bytes)
{
    // GBK's single bytes below 0x80 are ASCII: numbers and plain texts need no converter.
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; }))
        return QString::fromLatin1(bytes);
    // Opening the converter costs far more than decoding a field: keep one per thread.
    // (Not for encoding: resetting an ICU encoder keeps its error flag.)
    thread_local QStringDecoder decoder("GBK");
    decoder.resetState();
    return decoder.decode(bytes);
}

bool canEncode(const QString &text)
{
    return encode(text).isOk();
}

} // namespace vendrel::gbk
