#pragma once
// 多户 receipts: a settling batch of a 1,000-subscriber office printed to one PDF
// file (timed), and the memory the batch needs for more receipts: the peak memory
// of a batch of 10,000 minus that of 1,000, each run alone in a child process of
// this program so that neither inherits the other's peak.

#include "measurement.h"

#include <QString>
#include <optional>

namespace vendrel::bench {

class ReceiptBench {
public:
    // Writes the offices into dir (untimed); program is this benchmark's executable.
    ReceiptBench(const QString &dir, const QString &program);
    std::vector<Measurement> measurements();
    // Prints `receipts_memory_mb M - -`.
    void reportMemory() const;

private:
    QString m_dir;
    QString m_program;
};

// When the arguments ask for it, runs one batch as the memory child and returns
// the exit code; otherwise nothing.
std::optional<int> runReceiptMemoryChild(int argc, char **argv);

} // namespace vendrel::bench
