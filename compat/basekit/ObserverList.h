#pragma once
// A list of observers that every notification pass reaches, an observer added during a pass included. An
// observer is added once: a second add is refused and logged. Removing one during a pass only blanks its
// slot, and the slots are compacted when the outermost pass ends, so the pass never skips or repeats one.
#include "compat/basekit/Check.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace basekit {

template <typename Observer> class ObserverList {
public:
    void AddObserver(Observer* obs)
    {
        if (!obs)
            return;
        if (std::find(m_list.begin(), m_list.end(), obs) != m_list.end()) {
            LogMessage(kCheckSeverity, "Observers can only be added once!");
            return;
        }
        m_list.push_back(obs);
    }

    void RemoveObserver(Observer* obs)
    {
        auto it = std::find(m_list.begin(), m_list.end(), obs);
        if (it == m_list.end())
            return;
        if (m_passes > 0)
            *it = nullptr;
        else
            m_list.erase(it);
    }

    bool HasObserver(const Observer* obs) const
    {
        return obs && std::find(m_list.begin(), m_list.end(), obs) != m_list.end();
    }
    bool Empty() const
    {
        return std::none_of(m_list.begin(), m_list.end(), [](const Observer* o) { return o != nullptr; });
    }

    // Calls fn(observer&) on every observer in the list; the list may change inside fn.
    template <typename Fn> void ForEach(Fn&& fn)
    {
        ++m_passes;
        for (std::size_t i = 0; i < m_list.size(); ++i) {
            if (Observer* o = m_list[i])
                fn(*o);
        }
        if (--m_passes == 0)
            m_list.erase(std::remove(m_list.begin(), m_list.end(), nullptr), m_list.end());
    }

private:
    std::vector<Observer*> m_list;
    int m_passes = 0;
};

} // namespace basekit
