#pragma once
// INI (private profile) files in GBK, with the usual Windows semantics: writing a
// key creates the file and the section when missing and keeps all other content
// and order; section and key names compare without regard to surrounding blanks
// or to the case of Latin letters. New lines end in CR LF. A UTF-8 byte-order mark
// that an editor put at the start is skipped when reading and kept when writing.
// Every call reads (and, for writes, rewrites) the file through the FileSystem:
// nothing is cached. A rewrite replaces the whole file in one durable step.

#include "common/result.h"
#include "platform/filesystem.h"

#include <QString>
#include <QStringList>

namespace vendrel {

class IniFile {
public:
    IniFile(FileSystem &fs, QString path) : m_fs(fs), m_path(std::move(path)) {}

    QString path() const { return m_path; }
    // The value without surrounding blanks (and without one pair of enclosing quotes),
    // or defaultValue when the file, the section or the key is missing, or when the
    // file cannot be read.
    QString read(const QString &section, const QString &key, const QString &defaultValue = {}) const;
    // RefusedInput for a text GBK cannot carry or a name the syntax cannot hold (empty,
    // a line break, ']' in a section name, '=' in a key name or a key starting with
    // '[' or ';', a line break in the value); Io when the file cannot be read or written.
    // The file is unchanged on any error.
    Status write(const QString &section, const QString &key, const QString &value);
    // Section names in file order, a repeated one once; a missing file has none.
    // Io when the file exists but cannot be read.
    Result<QStringList> sections() const;
    // The value of key in every section, in the order of sections() (defaultValue
    // where a section lacks it): what read() gives for each, from one read of the file.
    Result<QStringList> readEach(const QString &key, const QString &defaultValue = {}) const;
    // Removes the section header and its lines (every copy of a repeated section).
    // Ok when the file no longer has it; Io when it cannot be read or written.
    Status removeSection(const QString &section);

private:
    FileSystem &m_fs;
    QString m_path;
};

} // namespace vendrel
