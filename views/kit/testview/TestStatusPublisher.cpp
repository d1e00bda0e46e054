#include "views/kit/testview/TestStatusPublisher.h"

#include <algorithm>

void TestStatusChangedPublisher::AddObserver(IUpdateTestStatus* listener)
{
    if (listener && std::find(m_observers.begin(), m_observers.end(), listener) == m_observers.end())
        m_observers.push_back(listener);
}

void TestStatusChangedPublisher::RemoveObserver(IUpdateTestStatus* listener)
{
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), listener), m_observers.end());
}

void TestStatusChangedPublisher::NotifyTestStatus(const TestStatusInfo* status)
{
    // A copy, so that a listener that removes itself does not disturb the walk.
    const auto observers = m_observers;
    for (IUpdateTestStatus* listener : observers)
        listener->UpdateTestStatus(status);
}
