#pragma once
// Keeps a model under QAbstractItemModelTester for as long as it lives: every
// signal the model sends is checked against what it reports, and each complaint
// fails the current test (rather than aborting the whole program).

#include <QAbstractItemModel>
#include <QAbstractItemModelTester>
#include <QLoggingCategory>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace vendrel::test {

class ModelCheck {
public:
    explicit ModelCheck(QAbstractItemModel *model)
    {
        s_previous = qInstallMessageHandler(&ModelCheck::handle);
        m_tester = std::make_unique<QAbstractItemModelTester>(
            model, QAbstractItemModelTester::FailureReportingMode::Warning);
    }
    ~ModelCheck()
    {
        m_tester.reset();
        qInstallMessageHandler(s_previous);
    }
    ModelCheck(const ModelCheck &) = delete;
    ModelCheck &operator=(const ModelCheck &) = delete;

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (type != QtDebugMsg && context.category && std::strcmp(context.category, "qt.modeltest") == 0)
            ADD_FAILURE() << message.toStdString();
        else if (s_previous)
            s_previous(type, context, message);
    }

    static inline QtMessageHandler s_previous = nullptr;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

} // namespace vendrel::test
