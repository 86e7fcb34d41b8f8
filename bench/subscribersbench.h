#pragma once
// Subscriber maintenance measurements on the full office: adding one subscriber
// with the village check against the 200 registered villages (add_one), sorting
// the subscriber database by address in place (sort_address; the main window's
// refresh afterwards is measured by the main window group), and the search for a
// surname into the list database (search).

#include "measurement.h"
#include "officegenerator.h"

#include "platform/clock.h"
#include "platform/filesystem.h"
#include "platform/prompts.h"
#include "session/session.h"

namespace vendrel::bench {

class SubscribersBench {
public:
    // Writes the office into dir and opens its subscriber database (untimed).
    SubscribersBench(const OfficeGenerator &office, const QString &dir);
    std::vector<Measurement> measurements();

private:
    // The measured work shows no dialogs.
    class NoPrompts final : public Prompts {
    public:
        void message(const QString &text, PromptIcon, const QString &) override;
        bool question(const QString &text, const QString &) override;
        InputAnswer input(const QString &, const QString &title, const QString &) override;
    };

    void addOne();
    void sortByAddress();
    void search();

    const OfficeGenerator &m_office;
    SystemClock m_clock;
    NoPrompts m_prompts;
    LocalFileSystem m_files;
    Session m_session;
};

} // namespace vendrel::bench
