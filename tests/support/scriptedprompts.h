#pragma once
// Prompts answered from a script. Every prompt must be expected, in order, with
// its exact text (and icon and title where given; an input box's prompt and title
// both); a prompt nobody expected or an expectation left unused fails the test.

#include "platform/prompts.h"

#include <QList>
#include <QStringList>
#include <optional>

namespace vendrel::test {

class ScriptedPrompts final : public Prompts {
public:
    ~ScriptedPrompts() override;

    ScriptedPrompts &expectMessage(const QString &text, PromptIcon icon = PromptIcon::None,
                                   const QString &title = {});
    ScriptedPrompts &expectQuestion(const QString &text, bool answer, const QString &title = {});
    // A question asked without an icon (plainQuestion).
    ScriptedPrompts &expectPlainQuestion(const QString &text, bool answer);
    ScriptedPrompts &expectInput(const QString &prompt, const QString &title, InputAnswer answer);

    void message(const QString &text, PromptIcon icon, const QString &title) override;
    bool question(const QString &text, const QString &title) override;
    bool plainQuestion(const QString &text) override;
    InputAnswer input(const QString &prompt, const QString &title, const QString &initialText) override;

    // Every prompt shown so far, as "kind: text".
    const QStringList &shown() const { return m_shown; }
    bool allUsed() const { return m_script.isEmpty(); }
    // Fails the current test on expectations left unused, and forgets them.
    void verify();

private:
    enum class Kind { Message, Question, Input };
    struct Step {
        Kind kind;
        QString text;
        PromptIcon icon = PromptIcon::None;
        QString title;
        bool answer = false;
        InputAnswer input;
    };
    std::optional<Step> next(Kind kind, const QString &text);
    bool answer(const QString &text, const QString &title, PromptIcon icon);
    QList<Step> m_script;
    QStringList m_shown;
};

} // namespace vendrel::test
