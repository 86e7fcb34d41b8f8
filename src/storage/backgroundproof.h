#pragma once
// A whole-file proof that runs beside SQLite's integrity check: the records,
// memo texts and journal entries are read on connections of their own, each on
// a thread of its own, while the handle's connection checks the pages. Readers share the
// file's shared lock with the handle, which holds it throughout, so they see
// exactly what the handle sees.

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

namespace vendrel::stored {

class BackgroundProof {
public:
    // How rows are proved: each on its own, or each after its predecessor's
    // check value (the journal's chain).
    enum class Rows { Alone, Chained };
    // Reads with sql from the file at path: each row's id in column 0, the
    // values its check value is over in columns 1..last, the check value after
    // them. ids, where given, is bound to ?1 and ?2: a part of the rows, so that
    // several proofs share a large table.
    BackgroundProof(const QString &path, const QByteArray &sql, int last, Rows rows = Rows::Alone,
                    std::optional<std::pair<qint64, qint64>> ids = std::nullopt);
    ~BackgroundProof();
    BackgroundProof(const BackgroundProof &) = delete;
    BackgroundProof &operator=(const BackgroundProof &) = delete;

    // Waits for the reader. True only when every row was read and matched; false
    // for a mismatch and for anything that kept it from reading the file whole
    // (the file busy, say): the caller then proves on its own connection, which
    // names what is wrong.
    bool passed();

private:
    struct Reader;
    std::unique_ptr<Reader> m_reader;
};

// SQLite's integrity check of one file on a connection of its own, on a thread
// of its own: the memo file's, beside the main file's on the handle's connection.
class BackgroundIntegrityCheck {
public:
    explicit BackgroundIntegrityCheck(const QString &path);
    ~BackgroundIntegrityCheck();
    BackgroundIntegrityCheck(const BackgroundIntegrityCheck &) = delete;
    BackgroundIntegrityCheck &operator=(const BackgroundIntegrityCheck &) = delete;

    // Waits for the check. True only when it ran and found nothing; otherwise
    // the caller checks on its own connection, which says what is wrong.
    bool passed();

private:
    std::thread m_thread;
    bool m_passed = false;
};

} // namespace vendrel::stored
