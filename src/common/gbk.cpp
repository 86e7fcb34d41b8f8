#include "common/gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace vendrel::gbk {

Result<QByteArray> encode(const QString &text)
{
    QStringEncoder encoder("GBK");
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        return Status::error(QStringLiteral("文字中有无法保存的字符"));
    return bytes;
}

QByteArray encodeLossy(const QString &text)
{
    QStringEncoder encoder("GBK");
    return encoder.encode(text);
}

QString decode(const QByteArray &bytes)
{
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
