#pragma once
// A main window over a temporary program directory, with a fixed clock and scripted prompts.

#include "mainwindow/officefiles.h"
#include "mainwindow/ui/mainwindow.h"
#include "platform/filesystem.h"
#include "session/session.h"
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
        return std::make_unique<MainWindow>(session, loginWindow, [this] { ++endCount; });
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
    Session session{Services{clock, prompts, fs, Locations(dir.path(), dir.file("drive-a"))}};
    int endCount = 0;
};

} // namespace vendrel::test
