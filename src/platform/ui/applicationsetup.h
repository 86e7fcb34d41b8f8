#pragma once
// What the whole application shows before any window: the program's name (the
// title of message boxes that have none of their own) and Qt's own dialogs (print,
// page set-up, print preview) in Chinese.

#include "common/result.h"

class QCoreApplication;

namespace vendrel {

inline constexpr char kProgramName[] = "Vendrel";

// Names the application and loads Qt's Chinese translations. A missing translation
// file leaves Qt's dialogs in English and is reported; the program still runs.
Status setUpApplication(QCoreApplication &app);

} // namespace vendrel
