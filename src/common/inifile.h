#pragma once
// INI (private profile) files in GBK, with the usual Windows semantics: writing a
// key creates the file and the section when missing and keeps all other content
// and order; key names compare without regard to surrounding blanks.
// Every call reads (and, for writes, rewrites) the file: nothing is cached.

#include <QString>
#include <QStringList>

namespace vendrel {

class IniFile {
public:
    explicit IniFile(QString path) : m_path(std::move(path)) {}

    QString path() const { return m_path; }
    // The value, or defaultValue when the file, the section or the key is missing.
    QString read(const QString &section, const QString &key, const QString &defaultValue = {}) const;
    // false when the file cannot be written or a text cannot be carried in GBK.
    bool write(const QString &section, const QString &key, const QString &value);
    // Section names in file order; a missing file has none.
    QStringList sections() const;
    // Removes the section header and its lines; true when the file no longer has it.
    bool removeSection(const QString &section);

private:
    QString m_path;
};

} // namespace vendrel
