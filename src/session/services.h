#pragma once
// The seams a run is given: clock, prompts, files, printer and the places of the
// program's files. Made once by main() (tests make their own) and passed down.

#include "platform/clock.h"
#include "platform/filesystem.h"
#include "platform/locations.h"
#include "platform/printer.h"
#include "platform/prompts.h"

#include <QString>

namespace vendrel {

struct Services {
    Clock &clock;
    Prompts &prompts;
    FileSystem &files;
    Printer &printer;
    Locations locations;

    // A data file of the program directory.
    QString file(const QString &name) const { return locations.file(name); }
};

} // namespace vendrel
