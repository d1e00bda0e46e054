/*
 * Hands a prompt record to the registered observers, with one Notify method per test and all of
 * them going through forEach. While a notification runs, m_notifying is above zero and the list
 * only grows or has entries set to null, so the loop's indices stay valid.
 */
#include "views/gridwarden/core/PromptInfoPublisher.h"

#include <algorithm>

void PromptInfoPublisher::AddObserver(IUpdatePromptMsg* observer)
{
    if (!observer || HasObserver(observer))
        return;
    m_observers.push_back(observer);
}

void PromptInfoPublisher::RemoveObserver(IUpdatePromptMsg* observer)
{
    auto it = std::find(m_observers.begin(), m_observers.end(), observer);
    if (it == m_observers.end() || !observer)
        return;
    // Erasing during the loop would shift its entries: with A, B, C and A removing itself at index
    // 0, B would move to 0 and the loop would go on with C.
    if (m_notifying > 0)
        *it = nullptr;
    else
        m_observers.erase(it);
}

bool PromptInfoPublisher::HasObserver(const IUpdatePromptMsg* observer) const
{
    return observer && std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end();
}

size_t PromptInfoPublisher::ObserverCount() const
{
    return static_cast<size_t>(std::count_if(m_observers.begin(), m_observers.end(),
                                             [](const IUpdatePromptMsg* o) { return o != nullptr; }));
}

template <typename F> void PromptInfoPublisher::forEach(F&& call)
{
    ++m_notifying;
    // By index: observers added during the notification are reached too.
    for (size_t i = 0; i < m_observers.size(); ++i)
        if (IUpdatePromptMsg* observer = m_observers[i])
            call(observer);
    // A nested notification only brings the count from 2 to 1 and leaves the null entries to the
    // outer loop, which is still indexing the list.
    if (--m_notifying == 0)
        std::erase(m_observers, nullptr);
}

void PromptInfoPublisher::NotifyOverFrequency(const OverFrePromptInfo* info)
{
    forEach([info](IUpdatePromptMsg* o) { o->UpdateOverFrequency(info); });
}

void PromptInfoPublisher::NotifyCurve(const CurvePromptInfo* info)
{
    forEach([info](IUpdatePromptMsg* o) { o->UpdateCurve(info); });
}

void PromptInfoPublisher::NotifyAsymmetry(const AsymmetryPromptInfo* info)
{
    forEach([info](IUpdatePromptMsg* o) { o->UpdateAsymmetry(info); });
}

void PromptInfoPublisher::NotifyPowerAccuracy(const PowerAccuracyPromptInfo* info)
{
    forEach([info](IUpdatePromptMsg* o) { o->UpdatePowerAccuracy(info); });
}
