#pragma once
// Message boxes, questions and the input box, as the rules and windows ask for
// them. QtPrompts shows real dialogs; tests answer from a script.

#include <QString>

namespace vendrel {

enum class PromptIcon { None, Information, Warning, Error, Question };

// A message box's text, icon and title, as rules hand it to the window that shows it.
struct Notice {
    QString text;
    PromptIcon icon = PromptIcon::None;
    QString title;
};

struct InputAnswer {
    bool confirmed = false;
    QString text;
};

class Prompts {
public:
    virtual ~Prompts() = default;
    // A plain message box: OK only; icon None and an empty title give the default look.
    virtual void message(const QString &text, PromptIcon icon = PromptIcon::None,
                         const QString &title = {}) = 0;
    // A 是/否 question box with the question icon; true only for 是.
    virtual bool question(const QString &text, const QString &title = {}) = 0;
    // The same 是/否 box without an icon and with the default title, where a question
    // is asked plainly; a stand-in that does not tell the two apart asks question().
    virtual bool plainQuestion(const QString &text) { return question(text); }
    virtual InputAnswer input(const QString &prompt, const QString &title,
                              const QString &initialText = {}) = 0;
    // The input box for a password: what is typed is not shown. A stand-in that
    // does not tell the two apart asks input().
    virtual InputAnswer passwordInput(const QString &prompt, const QString &title) { return input(prompt, title); }
};

} // namespace vendrel
