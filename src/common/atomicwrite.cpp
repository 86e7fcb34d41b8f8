#include "common/atomicwrite.h"

#include <QSaveFile>

namespace vendrel {

bool writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    // QSaveFile syncs the temporary file to disk before renaming it over the target,
    // and removes it again when anything fails.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size())
        return false;
    return file.commit();
}

} // namespace vendrel
