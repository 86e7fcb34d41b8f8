#pragma once
// The progress dialog of long work on the window's thread, with 取消. It shows
// only when the work lasts more than half a second, and it redraws at most a few
// hundred times a run, so a million steps are not a million repaints.

#include "common/progress.h"

#include <QElapsedTimer>
#include <QProgressDialog>

namespace vendrel {

class ProgressWindow {
public:
    ProgressWindow(const QString &label, const QString &objectName, QWidget *parent);
    ProgressWindow(const ProgressWindow &) = delete;
    ProgressWindow &operator=(const ProgressWindow &) = delete;

    // The callback to hand to the work; valid while this window lives.
    Progress progress();
    // Closes the dialog when the work is done.
    void finish();

private:
    bool step(int done, int total);

    QProgressDialog m_dialog;
    QElapsedTimer m_sinceRedraw;
};

} // namespace vendrel
