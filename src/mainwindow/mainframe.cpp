/*
 * Works out the main window's texts and sizes from the arguments alone, keeping no state.
 */
#include "mainwindow/mainframe.h"

#include "common/textconv.h"

namespace vendrel {

QString mainTitle(const QString &unitName, const QDateTime &systemBillingDate)
{
    return unitName + QStringLiteral("Vendrel----当前系统计费至") + dateText(systemBillingDate);
}

MainGeometry mainGeometry(const QSize &screen)
{
    // A 1366 by 768 screen gives 136.6 and 76.8, cut to a window at 136, 76 that is 1092 by 614.
    const auto part = [](int whole, double share) { return int(whole * share); };
    return {QRect(part(screen.width(), 0.1), part(screen.height(), 0.1), part(screen.width(), 0.8),
                  part(screen.height(), 0.8))};
}

int refreshedDetailWidth(const QSize &screen)
{
    return screen.width() / 2;
}

TrayToggle trayToggle(bool minimised)
{
    // The returned state is the opposite of the one passed in, so repeated clicks alternate.
    if (minimised)
        return {false, QStringLiteral("尊敬的用户您好------温馨提示"),
                QStringLiteral("工作久了请注意休息,我会在这儿等您")};
    return {true, QStringLiteral("尊敬的用户您好"), QStringLiteral("--------请记住我在这儿")};
}

} // namespace vendrel
