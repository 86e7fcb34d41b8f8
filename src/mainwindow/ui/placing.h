#pragma once
// Controls of the main window's client area stand at fixed design positions.

#include <QLatin1String>
#include <QRect>

namespace vendrel {

// widget, named name, at rect in its parent.
template <typename W>
W *place(W *widget, const char *name, const QRect &rect)
{
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(rect);
    return widget;
}

} // namespace vendrel
