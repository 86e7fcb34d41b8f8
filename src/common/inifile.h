#pragma once
// INI (private profile) files in GBK, with the usual Windows semantics: writing a
// key creates the file and the section when missing and keeps all other content
// and order; section and key names compare without regard to surrounding blanks
// or to the case of Latin letters. New lines end in CR LF.
// Every call reads (and, for writes, rewrites) the file: nothing is cached.
// A rewrite goes through a temporary file renamed over the old one.

#include <QString>
#include <QStringList>

namespace vendrel {

class IniFile {
public:
    explicit IniFile(QString path) : m_path(std::move(path)) {}

    QString path() const { return m_path; }
    // The value without surrounding blanks (and without one pair of enclosing quotes),
    // or defaultValue when the file, the section or the key is missing.
    QString read(const QString &section, const QString &key, const QString &defaultValue = {}) const;
    // false when the file cannot be written or a text cannot be carried in GBK, or a
    // name the syntax cannot hold (empty, a line break, ']' in a section name, '='
    // in a key name or a key starting with '[' or ';', a line break in the value).
    bool write(const QString &section, const QString &key, const QString &value);
    // Section names in file order, a repeated one once; a missing file has none.
    QStringList sections() const;
    // The value of key in every section, in the order of sections() (defaultValue
    // where a section lacks it): what read() gives for each, from one read of the file.
    QStringList readEach(const QString &key, const QString &defaultValue = {}) const;
    // Removes the section header and its lines (every copy of a repeated section);
    // true when the file no longer has it.
    bool removeSection(const QString &section);

private:
    QString m_path;
};

} // namespace vendrel
