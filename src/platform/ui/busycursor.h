#pragma once
// The wait cursor over the whole program while long work runs on the window's
// thread (a list, the ledger, a sort, a backup): the operator sees the program
// is busy, not hung. The normal cursor comes back when it goes out of scope.

#include <QCursor>
#include <QGuiApplication>

namespace vendrel {

class BusyCursor {
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

} // namespace vendrel
