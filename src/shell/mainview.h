#pragma once
// What other windows and commands may ask of the main window.

#include <QString>

class QWidget;

namespace vendrel {

struct TreeSelection {
    bool any = false;         // a node is selected
    bool isSubscriber = false; // it has a parent node
    bool hasChildren = false;
    QString text;
};

class MainView {
public:
    virtual ~MainView() = default;
    // Parent for modal windows.
    virtual QWidget *widget() = 0;
    // 刷新显示: rebuild lists and tree and show the current subscriber again.
    virtual void refreshDisplay() = 0;
    // Show the subscriber in session.currentRecord without rebuilding the lists.
    virtual void showCurrentSubscriber() = 0;
    // Village tree edits made directly by the registry commands.
    virtual void appendVillageNode(const QString &name) = 0;
    virtual TreeSelection selectedTreeNode() const = 0;
    virtual void removeSelectedTreeNode() = 0;
    virtual int treeTopLevelCount() const = 0;
    // Summary layout with a text of its own in the detail box (reports, logs, notices).
    virtual void showSummaryText(const QString &text) = 0;
    // Shows the name combo box again over a summary (the payment log keeps it).
    virtual void showNameChooser() = 0;
    virtual void setDetailVerticalScrollBar(bool on) = 0;
};

} // namespace vendrel
