#pragma once
// What other windows and commands may ask of the main window. Commands that only
// show their output over the detail box need no more than its stage.

#include "shell/stage.h"

#include <QString>

class QWidget;

namespace vendrel {

struct TreeSelection {
    bool any = false;         // a node is selected
    bool isSubscriber = false; // it has a parent node
    bool hasChildren = false;
    QString text;
    QString parentText; // a subscriber's village
};

// Whether the rows of a list are households, copied from the subscriber database
// with their ids, so that the table may offer columns about each household.
enum class TableRows { Other, Households };

class MainView {
public:
    virtual ~MainView() = default;
    // Parent for modal windows.
    virtual QWidget *widget() = 0;
    // Where commands show their own output.
    virtual Stage &stage() = 0;
    // 刷新显示: rebuild lists and tree and show the current subscriber again.
    virtual void refreshDisplay() = 0;
    // The browsing display as the start builds it: lists, tree and the current
    // subscriber, without the refresh's other steps (its scratch list stays).
    virtual void buildDisplay() = 0;
    // Show the current subscriber without rebuilding the lists.
    virtual void showCurrentSubscriber() = 0;
    // Village tree edits made directly by the registry commands.
    virtual void appendVillageNode(const QString &name) = 0;
    virtual TreeSelection selectedTreeNode() const = 0;
    virtual void removeSelectedTreeNode() = 0;
    virtual int treeTopLevelCount() const = 0;
    // The ledger table window on the list file listFileName, modal over the main window.
    virtual void openTableWindow(const QString &listFileName, TableRows rows = TableRows::Other) = 0;
    // The run cannot go on (the subscriber database could not be opened again; the
    // operator has been told why): the office closes and the program ends, with no goodbye.
    virtual void endRunNow() = 0;
};

} // namespace vendrel
