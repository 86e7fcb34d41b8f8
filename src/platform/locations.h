#pragma once
// The folders the program works in. The program directory holds every data file;
// drive A: is the removable drive used for transfers.

#include <QDir>
#include <QString>

namespace vendrel {

class Locations {
public:
    Locations(QString programDir, QString driveA)
        : m_programDir(std::move(programDir)), m_driveA(std::move(driveA)) {}

    // The directory of the executable; on other systems than Windows drive A: is
    // the folder "drive-a" inside the program directory.
    static Locations forExecutable(const QString &applicationDirPath);

    QString programDir() const { return m_programDir; }
    QString driveA() const { return m_driveA; }
    QString file(const QString &name) const { return QDir(m_programDir).filePath(name); }
    QString onDriveA(const QString &name) const { return QDir(m_driveA).filePath(name); }

private:
    QString m_programDir;
    QString m_driveA;
};

} // namespace vendrel
