#pragma once
// Prompts for measured work, which shows no dialogs: any prompt stops the benchmark.

#include "platform/prompts.h"

namespace vendrel::bench {

class NoPrompts final : public Prompts {
public:
    void message(const QString &text, PromptIcon, const QString &) override;
    bool question(const QString &text, const QString &) override;
    InputAnswer input(const QString &, const QString &title, const QString &) override;
};

} // namespace vendrel::bench
