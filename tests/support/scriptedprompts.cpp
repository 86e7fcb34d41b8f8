/*
 * Plays a first-in, first-out script of expected prompts against the ones really shown. The expect
 * calls append steps and return the object so that they can be chained. Each shown prompt is
 * logged and then takes the front step through next(), which compares kind and text; the caller
 * compares icon and title afterwards. A mismatch is recorded as a non-fatal test failure, so the
 * code under test runs on.
 */
#include "support/scriptedprompts.h"
#include <gtest/gtest.h>

namespace vendrel::test {

ScriptedPrompts::~ScriptedPrompts()
{
    verify();
}

void ScriptedPrompts::verify()
{
    for (const Step &s : m_script)
        ADD_FAILURE() << "expected prompt never shown: " << s.text.toStdString();
    // Cleared so that the destructor's own call does not report the same steps again after an
    // explicit verify().
    m_script.clear();
}

ScriptedPrompts &ScriptedPrompts::expectMessage(const QString &text, PromptIcon icon, const QString &title)
{
    m_script.append({Kind::Message, text, icon, title, false, {}});
    return *this;
}

ScriptedPrompts &ScriptedPrompts::expectQuestion(const QString &text, bool answer, const QString &title)
{
    m_script.append({Kind::Question, text, PromptIcon::Question, title, answer, {}});
    return *this;
}

ScriptedPrompts &ScriptedPrompts::expectPlainQuestion(const QString &text, bool answer)
{
    m_script.append({Kind::Question, text, PromptIcon::None, {}, answer, {}});
    return *this;
}

ScriptedPrompts &ScriptedPrompts::expectInput(const QString &prompt, const QString &title, InputAnswer answer)
{
    m_script.append({Kind::Input, prompt, PromptIcon::None, title, false, std::move(answer)});
    return *this;
}

std::optional<ScriptedPrompts::Step> ScriptedPrompts::next(Kind kind, const QString &text)
{
    if (m_script.isEmpty()) {
        ADD_FAILURE() << "unexpected prompt: " << text.toStdString();
        return std::nullopt;
    }
    // The step is used up even when it does not match: with A then B expected and B shown first, A
    // is lost and B stays for the next prompt.
    Step step = m_script.takeFirst();
    if (step.kind != kind || step.text != text) {
        ADD_FAILURE() << "prompt \"" << text.toStdString() << "\" shown where \""
                      << step.text.toStdString() << "\" was expected";
        return std::nullopt;
    }
    return step;
}

void ScriptedPrompts::message(const QString &text, PromptIcon icon, const QString &title)
{
    // Logged before matching, so shown() also lists prompts that nobody expected.
    m_shown << QStringLiteral("message: ") + text;
    if (auto step = next(Kind::Message, text)) {
        EXPECT_EQ(int(step->icon), int(icon)) << "icon of " << text.toStdString();
        EXPECT_EQ(step->title.toStdString(), title.toStdString()) << "title of " << text.toStdString();
    }
}

bool ScriptedPrompts::question(const QString &text, const QString &title)
{
    return answer(text, title, PromptIcon::Question);
}

bool ScriptedPrompts::plainQuestion(const QString &text)
{
    return answer(text, {}, PromptIcon::None);
}

bool ScriptedPrompts::answer(const QString &text, const QString &title, PromptIcon icon)
{
    m_shown << QStringLiteral("question: ") + text;
    auto step = next(Kind::Question, text);
    // An unexpected question is answered no; next() has already recorded the failure.
    if (!step)
        return false;
    EXPECT_EQ(int(step->icon), int(icon)) << "icon of " << text.toStdString();
    EXPECT_EQ(step->title.toStdString(), title.toStdString()) << "title of " << text.toStdString();
    return step->answer;
}

// The initial text is not checked, and a prompt without a matching step gets a default
// InputAnswer.
InputAnswer ScriptedPrompts::input(const QString &prompt, const QString &title, const QString &)
{
    m_shown << QStringLiteral("input: ") + title + QStringLiteral(" / ") + prompt;
    auto step = next(Kind::Input, prompt);
    if (!step)
        return {};
    EXPECT_EQ(step->title.toStdString(), title.toStdString()) << "title of " << prompt.toStdString();
    return step->input;
}

} // namespace vendrel::test
