#include "platform/ui/progresswindow.h"

namespace vendrel {

namespace {

constexpr int kRedrawMs = 50;

} // namespace

ProgressWindow::ProgressWindow(const QString &label, const QString &objectName, QWidget *parent)
    : m_dialog(label, QStringLiteral("取消"), 0, 0, parent)
{
    m_dialog.setObjectName(objectName);
    m_dialog.setWindowModality(Qt::WindowModal);
    m_dialog.setMinimumDuration(500);
    m_dialog.setAutoReset(false);
    m_dialog.setAutoClose(false);
    m_sinceRedraw.start();
}

Progress ProgressWindow::progress()
{
    return [this](int done, int total) { return step(done, total); };
}

void ProgressWindow::finish()
{
    m_dialog.reset();
}

bool ProgressWindow::step(int done, int total)
{
    // setValue runs the event loop of a modal dialog: that is what lets 取消 be
    // clicked, and what costs; once every few milliseconds is enough for both.
    if (done == 0 || done >= total || (done % 64 == 0 && m_sinceRedraw.elapsed() >= kRedrawMs)) {
        m_dialog.setMaximum(total);
        m_dialog.setValue(done);
        m_sinceRedraw.restart();
    }
    return !m_dialog.wasCanceled();
}

} // namespace vendrel
