#pragma once
// The subscriber editor's four jobs over its shared form: adding a subscriber,
// modifying or deleting the household shown (which the step buttons move on), and
// the search.

#include "subscribers/ui/subscribereditor.h"

#include <memory>

namespace vendrel {

// 新增用户: the form empty; the Enter chain ends on 确认添加, which the next Enter
// confirms. Leaving shows the subscriber the main window showed before.
class AddSubscriberEditor : public SubscriberEditor {
    Q_OBJECT
public:
    AddSubscriberEditor(const Services &services, Office &office, MainView &view, QWidget *parent = nullptr);

private:
    void confirm();
    void remarksEntered() override;
    void leave() override;
};

// The household the main window shows, until the step buttons move on; it must be
// a subscriber. Leaving makes the household last shown here current in the main
// window (after a delete the one that took its place, or the last one).
class HouseholdEditor : public SubscriberEditor {
    Q_OBJECT
protected:
    // job names what is done to the household in the title (修改, 删除).
    HouseholdEditor(const Services &services, Office &office, MainView &view, const QString &job, QWidget *parent);

    // The subscriber database on the household shown.
    RecordDb &shown();
    // The household's record in the boxes, its name in the title.
    void showCurrent();
    void showInMainWindow();

private:
    void step(int by);
    void updateStepButtons();
    void leave() override;

    QString m_job;
    int m_record;
};

// 修改资料.
class ModifySubscriberEditor : public HouseholdEditor {
    Q_OBJECT
public:
    ModifySubscriberEditor(const Services &services, Office &office, MainView &view, QWidget *parent = nullptr);

private:
    void confirm();
};

// 删除用户.
class DeleteSubscriberEditor : public HouseholdEditor {
    Q_OBJECT
public:
    DeleteSubscriberEditor(const Services &services, Office &office, MainView &view, QWidget *parent = nullptr);

private:
    void confirm();
};

// 项目查找: the subscribers whose name, address or remarks hold what was typed, in
// the ledger table window (modal). The main window is left as it is.
class SubscriberSearchEditor : public SubscriberEditor {
    Q_OBJECT
public:
    SubscriberSearchEditor(const Services &services, Office &office, MainView &view, QWidget *parent = nullptr);

private:
    void search();
};

// The editor of job.
std::unique_ptr<SubscriberEditor> makeSubscriberEditor(const Services &services, Office &office, MainView &view,
                                                       EditorJob job, QWidget *parent = nullptr);

} // namespace vendrel
