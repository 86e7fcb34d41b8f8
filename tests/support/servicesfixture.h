#pragma once
// A temporary program directory and the run's services over it: a fixed clock,
// scripted prompts, the real file system and a printer of the test's kind (one that
// must not print unless said). The office fixture builds on it.

#include "platform/filesystem.h"
#include "session/services.h"
#include "support/fixedclock.h"
#include "support/scriptedprompts.h"
#include "support/tempdir.h"
#include "support/unusedprinter.h"

namespace vendrel::test {

template <typename PrinterKind = UnusedPrinter>
class ServicesFixture {
public:
    TempDir dir;
    FixedClock clock;
    ScriptedPrompts prompts;
    LocalFileSystem files;
    PrinterKind printer;
    Services services{clock, prompts, files, printer, Locations(dir.path(), dir.file(QStringLiteral("drive-a")))};

    explicit ServicesFixture(const QDateTime &now = FixedClock().now()) : clock(now) {}

    QString file(const QString &name) const { return dir.file(name); }
};

} // namespace vendrel::test
