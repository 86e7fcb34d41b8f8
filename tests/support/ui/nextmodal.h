#pragma once
// Handles the modal window that the next call opens, from inside its event loop.
// The handler lives only as long as this object: when the call opens no window
// (a cancelled prompt, a refusal), the handler is dropped with the object instead
// of running later against locals of a test that has already returned.

#include <QApplication>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace vendrel::test {

class NextModal {
public:
    // handle gets the active modal window, or nullptr when none is open when it runs.
    explicit NextModal(std::function<void(QWidget *)> handle)
    {
        QTimer::singleShot(0, &m_lifetime, [handle = std::move(handle)] {
            handle(QApplication::activeModalWidget());
        });
    }
    NextModal(const NextModal &) = delete;
    NextModal &operator=(const NextModal &) = delete;

private:
    QObject m_lifetime;
};

} // namespace vendrel::test
