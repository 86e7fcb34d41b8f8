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

} // namespace vendrel
