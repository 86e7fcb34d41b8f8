#pragma once
// The open office: what a run has from the login to its end. The subscriber
// database (open exclusively, never absent), the settings fixed by the login and
// the current subscriber. The main window owns it; windows and commands get it by
// reference, rules get only the pieces they use.
//
// The current subscriber is the household last shown, kept by record number. The
// database cursor is not that household: scans (lists, searches, the tree) move
// the cursor freely and never change the current subscriber. A command that acts
// on "the current subscriber" starts from atCurrent().

#include "session/runsettings.h"
#include "storage/recorddb.h"

#include <functional>
#include <memory>

namespace vendrel {

class Office {
public:
    // The first subscriber: record 1 is the system record.
    static constexpr int kFirstSubscriber = 2;

    // subscribers must be open; a null database is a programmer error.
    Office(std::unique_ptr<RecordDb> subscribers, RunSettings settings);

    Office(const Office &) = delete;
    Office &operator=(const Office &) = delete;

    const RunSettings &settings() const { return m_settings; }

    // The database for scans: its cursor is anyone's to move.
    RecordDb &subscribers() { return *m_subscribers; }
    // The database positioned on the current subscriber (past the end when that
    // record is gone).
    RecordDb &atCurrent();

    int currentRecord() const { return m_current; }
    // Only what shows a household to the operator makes it current.
    void setCurrentRecord(int record) { m_current = record; }

    // Opens the subscriber pair at a path for the run (exclusively, as the setup does).
    using SubscriberOpener = std::function<Result<std::unique_ptr<RecordDb>>(const QString &mainPath)>;
    // Closes the subscriber database while work runs on its files (to copy or replace
    // them), then opens the pair again with open and puts the cursor back on its
    // record. When it cannot be opened again the error is returned and the office
    // has no database: the run must end at once, and nothing but destroying the
    // office may follow.
    Status withSubscribersClosed(const std::function<void(const QString &mainPath)> &work,
                                 const SubscriberOpener &open);

private:
    std::unique_ptr<RecordDb> m_subscribers;
    const RunSettings m_settings;
    int m_current = kFirstSubscriber;
};

} // namespace vendrel
