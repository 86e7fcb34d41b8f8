#pragma once
// Errors are values: an operation that can fail returns a Status or a Result<T>.
// The message is meant for the operator (Chinese) or, for storage errors, for a
// window that wraps it into its own message.

#include <QString>
#include <optional>
#include <utility>

namespace vendrel {

class Status {
public:
    Status() = default;
    static Status ok() { return {}; }
    static Status error(QString message) { Status s; s.m_ok = false; s.m_message = std::move(message); return s; }

    bool isOk() const { return m_ok; }
    explicit operator bool() const { return m_ok; }
    const QString &message() const { return m_message; }

private:
    bool m_ok = true;
    QString m_message;
};

template <typename T>
class Result {
public:
    Result(T value) : m_value(std::move(value)) {}
    Result(Status error) : m_status(std::move(error)) {}

    bool isOk() const { return m_value.has_value(); }
    explicit operator bool() const { return isOk(); }
    const Status &status() const { return m_status; }
    const QString &message() const { return m_status.message(); }

    T &value() { return *m_value; }
    const T &value() const { return *m_value; }
    T &operator*() { return *m_value; }
    const T &operator*() const { return *m_value; }
    T *operator->() { return &*m_value; }
    const T *operator->() const { return &*m_value; }

private:
    std::optional<T> m_value;
    Status m_status;
};

} // namespace vendrel
