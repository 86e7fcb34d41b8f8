#pragma once
// A printer for runs that must not print: any page sent to it fails the test.

#include "platform/printer.h"

#include <gtest/gtest.h>

namespace vendrel::test {

class UnusedPrinter final : public Printer {
public:
    Result<PrintedTo> printGrid(const PrintGrid &) override { return refuse(); }
    Result<PrintedTo> printGridPages(const NextGridPage &) override { return refuse(); }
    Result<PrintedTo> printText(const QString &, const QString &, int, const QList<int> &) override { return refuse(); }

private:
    static Result<PrintedTo> refuse()
    {
        ADD_FAILURE() << "printed where nothing is to be printed";
        return Status::error(StatusCode::Failed, QStringLiteral("no printer in this test"));
    }
};

} // namespace vendrel::test
