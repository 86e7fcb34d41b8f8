/*
 * Times backing up an office and moving its subscriber database to and from the folder that stands
 * for drive A:. The constructor writes the office into dir, opens it into m_office and reads the
 * browsing content once, untimed; the three measurements then work on that one m_office in turn.
 * The backup and the import are handed opener(), so the database they reopen is opened the same
 * way as the first time.
 */
#include "backupbench.h"

#include "backup/floppy.h"
#include "backup/ondemandbackup.h"
#include "storage/datafiles.h"
#include "storage/subscriberdb.h"
#include "subscribers/treecache.h"

#include <QDir>

namespace vendrel::bench {

BackupBench::BackupBench(const OfficeGenerator &office, const QString &dir)
    : m_now(office.now()), m_where(dir, QDir(dir).filePath(QStringLiteral("drive-a")))
{
    QDir().mkpath(m_where.driveA());
    check(office.writeOffice(dir));
    Result<std::unique_ptr<RecordDb>> db = opener()(m_where.file(files::kSubscribers));
    if (!db)
        fail(db.message());
    m_office = std::make_unique<Office>(std::move(*db), RunSettings{});
    // The display leaves sxk current; the backup then only copies it.
    const Result<BrowsingContent> shown = readBrowsingContent(m_office->subscribers(), m_files,
                                                              m_where.file(files::kTreeCache),
                                                              m_where.file(files::kVillages));
    if (!shown)
        fail(shown.message());
}

Office::SubscriberOpener BackupBench::opener()
{
    // Captures this, so the returned function must not outlive the BackupBench.
    return [this](const QString &mainPath) { return openSubscriberDatabase(m_files, mainPath, m_now); };
}

std::vector<Measurement> BackupBench::measurements()
{
    return {
        {"backup_now", [this] {
             const BackupOutcome outcome = backUpNow(*m_office, m_files, m_where, m_now, opener());
             check(outcome.copies);
             check(outcome.reopened);
         }, {}},
        {"floppy_export", [this] { check(exportToFloppy(m_office->subscribers(), m_files, m_prompts, m_where, m_now)); }, {}},
        {"floppy_import", [this] {
             // Relies on floppy_export having run before it, which puts the copy on drive A:.
             const ImportOutcome outcome = importFromFloppy(*m_office, m_files, m_where, m_now, opener());
             check(outcome.imported);
             check(outcome.reopened);
         }, {}},
    };
}

} // namespace vendrel::bench
