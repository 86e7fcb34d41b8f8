/*
 * Turns each request for a dialog into fail() with its text or title; fail() never returns, so
 * question() and input() need no return value.
 */
#include "noprompts.h"

#include "measurement.h"

namespace vendrel::bench {

void NoPrompts::message(const QString &text, PromptIcon, const QString &)
{
    fail(QStringLiteral("unexpected message: ") + text);
}

bool NoPrompts::question(const QString &text, const QString &)
{
    fail(QStringLiteral("unexpected question: ") + text);
}

InputAnswer NoPrompts::input(const QString &, const QString &title, const QString &)
{
    fail(QStringLiteral("unexpected input box: ") + title);
}

} // namespace vendrel::bench
