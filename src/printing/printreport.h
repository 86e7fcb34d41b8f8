#pragma once
// Telling the operator where a print went when it did not go to a printer, so
// nothing printed is silently lost.

#include "common/result.h"
#include "platform/printer.h"

namespace vendrel {

class Prompts;

// Nothing for pages sent to a printer; the file's path when they went into a PDF
// file; the reason when printing failed.
void reportPrinted(Prompts &prompts, const Result<PrintedTo> &printed);

} // namespace vendrel
