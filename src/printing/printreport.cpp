/*
 * Turns a print result into at most one message; a failure returns first, so the file path is read
 * only from a valid result.
 */
#include "printing/printreport.h"

#include "platform/prompts.h"

namespace vendrel {

void reportPrinted(Prompts &prompts, const Result<PrintedTo> &printed)
{
    if (!printed) {
        prompts.message(QStringLiteral("打印失败：") + printed.message(), PromptIcon::Warning);
        return;
    }
    if (printed->toFile) {
        prompts.message(QStringLiteral("没有找到打印机，打印内容已保存为文件：\n") + printed->where,
                        PromptIcon::Information);
    }
}

} // namespace vendrel
