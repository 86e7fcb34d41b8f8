#pragma once
// Prompts shown as real dialogs: message boxes, 是/否 questions and the input box,
// modal over the window the operator is working in.

#include "platform/prompts.h"

#include <QLineEdit>
#include <functional>

class QWidget;

namespace vendrel {

class QtPrompts final : public Prompts {
public:
    // Gives the window the dialogs belong to; by default the application's active window.
    using ParentSource = std::function<QWidget *()>;
    explicit QtPrompts(ParentSource parent = {});

    void message(const QString &text, PromptIcon icon = PromptIcon::None, const QString &title = {}) override;
    bool question(const QString &text, const QString &title = {}) override;
    bool plainQuestion(const QString &text) override;
    InputAnswer input(const QString &prompt, const QString &title, const QString &initialText = {}) override;
    InputAnswer passwordInput(const QString &prompt, const QString &title) override;

private:
    QWidget *parent() const;
    bool ask(const QString &text, const QString &title, PromptIcon icon);
    InputAnswer ask(const QString &prompt, const QString &title, const QString &initialText, QLineEdit::EchoMode echo);
    ParentSource m_parent;
};

} // namespace vendrel
