#include "platform/ui/applicationsetup.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace vendrel {

Status setUpApplication(QCoreApplication &app)
{
    // The name only: a display name set on its own is appended to every window title
    // on Windows and X11 ("Vendrel4.6 - Vendrel"). Unset, it is the application name.
    QCoreApplication::setApplicationName(QString::fromLatin1(kProgramName));

    // The interface is Chinese whatever the system's language.
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto *translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), folder)) {
        delete translator;
        return Status::error(StatusCode::NotFound,
                             QStringLiteral("找不到Qt的中文翻译 qtbase_zh_CN.qm (%1)").arg(folder));
    }
    QCoreApplication::installTranslator(translator);
    return Status::ok();
}

} // namespace vendrel
