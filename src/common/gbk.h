#pragma once
// Every text the program writes to a file is GBK.

#include "common/result.h"
#include <QByteArray>
#include <QString>

namespace vendrel::gbk {

// GBK bytes of text; an error when a character cannot be carried by GBK.
Result<QByteArray> encode(const QString &text);
// GBK bytes of text for output where a refusal is not possible (unencodable
// characters become '?'); use encode() wherever the operator can be told.
QByteArray encodeLossy(const QString &text);
QString decode(const QByteArray &bytes);
// Whether every character of text can be written in GBK.
bool canEncode(const QString &text);

} // namespace vendrel::gbk
