#pragma once
// A main window over a temporary program directory, with a fixed clock, scripted
// prompts and a printer that writes PDF files.

#include "mainwindow/officefiles.h"
#include "mainwindow/ui/mainwindow.h"
#include "platform/filesystem.h"
#include "printing/ui/qtprinter.h"
#include "session/office.h"
#include "session/runsettings.h"
#include "session/services.h"
#include "support/fixedclock.h"
#include "support/scriptedprompts.h"
#include "support/tempdir.h"

#include <QFile>
#include <gtest/gtest.h>
#include <memory>

namespace vendrel::test {

class MainWindowFixture : public ::testing::Test {
protected:
    std::unique_ptr<MainWindow> openWindow(QWidget *loginWindow = nullptr)
    {
        return std::make_unique<MainWindow>(services, settings, loginWindow, [this] { ++endCount; });
    }

    template <typename T>
    static T *child(const QObject &window, const char *name)
    {
        T *found = window.findChild<T *>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    QByteArray bytesOf(const QString &name) const
    {
        QFile f(dir.file(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    TempDir dir;
    FixedClock clock;
    ScriptedPrompts prompts;
    LocalFileSystem fs;
    QtPrinter printer{Locations(dir.path(), dir.file("drive-a")), clock, nullptr, QtPrinter::Destination::PdfFolder};
    Services services{clock, prompts, fs, printer, Locations(dir.path(), dir.file("drive-a"))};
    // What the login fixed; set before openWindow. No reminder threshold: the
    // browsing display is built at once, without the start-up reminders.
    RunSettings settings{Money::fromYuan(30), Money::fromYuan(0), {}, QStringLiteral("管理员")};
    int endCount = 0;
};

} // namespace vendrel::test
