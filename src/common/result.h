#pragma once
// Errors are values: an operation that can fail returns a Status or a Result<T>.
// The message is meant for the operator (Chinese) or, for storage errors, for a
// window that wraps it into its own message. The code lets a caller tell the
// kinds of failure apart without reading the text.

#include <QString>
#include <optional>
#include <utility>

namespace vendrel {

enum class StatusCode {
    Ok,
    NotFound,     // a file, record or field that is not there
    Damaged,      // a file that is truncated, foreign or not what it claims
    Locked,       // in use by another program or another copy of this one
    RefusedInput, // a value the operator or a caller gave that cannot be taken
    Io,           // reading or writing failed
    Cancelled,    // the operator stopped the work
    Failed,       // anything else
};

class [[nodiscard]] Status {
public:
    Status() = default;
    static Status ok() { return {}; }
    static Status error(StatusCode code, QString message)
    {
        Status s;
        s.m_code = code == StatusCode::Ok ? StatusCode::Failed : code;
        s.m_message = std::move(message);
        return s;
    }

    bool isOk() const { return m_code == StatusCode::Ok; }
    explicit operator bool() const { return isOk(); }
    StatusCode code() const { return m_code; }
    const QString &message() const { return m_message; }

private:
    StatusCode m_code = StatusCode::Ok;
    QString m_message;
};

template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_value(std::move(value)) {}
    Result(Status error) : m_status(std::move(error)) {}

    bool isOk() const { return m_value.has_value(); }
    explicit operator bool() const { return isOk(); }
    const Status &status() const { return m_status; }
    StatusCode code() const { return m_status.code(); }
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
