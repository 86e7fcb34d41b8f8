#pragma once
// How far a long piece of work has come. The work calls it as it goes; a false
// answer means the operator cancelled, and work that runs in one transaction
// then stops and rolls back, so nothing changes.

#include "common/result.h"

#include <functional>

namespace vendrel {

using Progress = std::function<bool(int done, int total)>;

// Whether the work may go on: an empty Progress never cancels.
inline bool goOn(const Progress &progress, int done, int total)
{
    return !progress || progress(done, total);
}

// What work that stopped because of a false answer returns.
inline Status cancelledByOperator()
{
    return Status::error(StatusCode::Cancelled, QStringLiteral("已取消"));
}

inline bool isCancelled(const Status &status)
{
    return status.code() == StatusCode::Cancelled;
}

} // namespace vendrel
