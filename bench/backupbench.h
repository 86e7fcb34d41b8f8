#pragma once
// The backup's measurements on an office of N subscribers: the on-demand backup
// (close, copy the seven files, check them, reopen), the export of the subscriber
// database to drive A: and its import from there (check and swap).

#include "measurement.h"
#include "noprompts.h"
#include "officegenerator.h"

#include "platform/filesystem.h"
#include "platform/locations.h"
#include "session/office.h"

#include <memory>

namespace vendrel::bench {

class BackupBench {
public:
    // Writes the office into dir, with the tree cache the display would have left (untimed).
    BackupBench(const OfficeGenerator &office, const QString &dir);
    std::vector<Measurement> measurements();

private:
    Office::SubscriberOpener opener();

    QDateTime m_now;
    Locations m_where;
    LocalFileSystem m_files;
    NoPrompts m_prompts;
    std::unique_ptr<Office> m_office;
};

} // namespace vendrel::bench
