#pragma once
// A main window stand-in that records what the subscriber commands ask of it.

#include "shell/mainview.h"
#include "session/session.h"

#include <QStringList>
#include <vector>

namespace vendrel::test {

class FakeMainView : public MainView {
public:
    explicit FakeMainView(Session &session) : m_session(session) {}

    // What the main window showed at each refresh: the kept record number and the
    // database's current record.
    struct Refresh {
        int currentRecord;
        int recNo;
    };
    std::vector<Refresh> refreshes;
    QStringList appendedVillages;
    int removedNodes = 0;
    int currentShown = 0;
    int nameChooserShown = 0;
    QStringList summaries;
    bool detailScrollBar = false;
    TreeSelection selection;
    int topLevelCount = 0;

    QWidget *widget() override { return nullptr; }
    void refreshDisplay() override
    {
        refreshes.push_back({m_session.currentRecord, m_session.subscribers ? m_session.subscribers->recNo() : 0});
    }
    void showCurrentSubscriber() override { ++currentShown; }
    void appendVillageNode(const QString &name) override
    {
        appendedVillages << name;
        ++topLevelCount;
    }
    TreeSelection selectedTreeNode() const override { return selection; }
    void removeSelectedTreeNode() override
    {
        ++removedNodes;
        --topLevelCount;
        selection = {};
    }
    int treeTopLevelCount() const override { return topLevelCount; }
    void showSummaryText(const QString &text) override { summaries << text; }
    void showNameChooser() { ++nameChooserShown; }
    void setDetailVerticalScrollBar(bool on) override { detailScrollBar = on; }

private:
    Session &m_session;
};

} // namespace vendrel::test
