#pragma once
// The frame of the main window: its title, its place on the screen and the tray
// icon's balloon messages.

#include <QDateTime>
#include <QRect>
#include <QSize>
#include <QString>

namespace vendrel {

// Unit name, then "Vendrel----当前系统计费至" and the system billing date.
QString mainTitle(const QString &unitName, const QDateTime &systemBillingDate);

struct MainGeometry {
    QRect window;     // a tenth of the screen in from the top left, 80% of its size
};
// Every value cut toward zero.
MainGeometry mainGeometry(const QSize &screen);
// Width of the detail box, at setup and after a refresh: half the screen width, cut
// toward zero.
int refreshedDetailWidth(const QSize &screen);

// What clicking the tray icon does: the window's new state and the balloon shown.
struct TrayToggle {
    bool minimise;
    QString title;
    QString text;
};
TrayToggle trayToggle(bool minimised);

} // namespace vendrel
