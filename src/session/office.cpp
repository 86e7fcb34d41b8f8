/*
 * Owns the open subscriber database with the run's settings, and can close it for work on the file
 * itself and open it again at the same record.
 */
#include "session/office.h"

#include <stdexcept>

namespace vendrel {

Office::Office(std::unique_ptr<RecordDb> subscribers, RunSettings settings)
    : m_subscribers(std::move(subscribers)), m_settings(std::move(settings))
{
    if (!m_subscribers)
        throw std::invalid_argument("an office needs its open subscriber database");
}

RecordDb &Office::atCurrent()
{
    m_subscribers->go(m_current);
    return *m_subscribers;
}

Status Office::withSubscribersClosed(const std::function<void(const QString &mainPath)> &work,
                                     const SubscriberOpener &open)
{
    // Path and record number must be taken before the reset, which destroys the object they come
    // from.
    const QString path = m_subscribers->path();
    const int record = m_subscribers->recNo();
    m_subscribers.reset();
    work(path);
    Result<std::unique_ptr<RecordDb>> reopened = open(path);
    if (!reopened)
        return reopened.status();
    m_subscribers = std::move(*reopened);
    m_subscribers->go(record);
    return {};
}

} // namespace vendrel
