#pragma once

#include <cstddef>
#include <mutex>
#include <utility>
#include <vector>

namespace device {

// A device's list of attached displays (not owned: each belongs to its view). The lock is held only to
// add, copy or clear the list, never while a display runs, so a display may call back into the device
// (even attach another display) from its data operation.
template <class Display> class DisplayList {
public:
    // Offers the display to attach (called under the lock; true keeps the display). False for null or
    // when attach declined.
    template <class Attach> bool Add(Display* display, Attach&& attach)
    {
        if (!display)
            return false;
        std::scoped_lock lock(m_lock);
        if (!attach(display))
            return false;
        m_displays.push_back(display);
        return true;
    }
    // Calls deliver for every display attached now, on the calling thread, outside the lock.
    template <class Deliver> void ForEach(Deliver&& deliver) const
    {
        for (Display* display : Snapshot())
            deliver(display);
    }
    // Empties the list, then calls detach for every display it held (outside the lock).
    template <class Detach> void Clear(Detach&& detach)
    {
        std::vector<Display*> displays;
        {
            std::scoped_lock lock(m_lock);
            displays.swap(m_displays);
        }
        for (Display* display : displays)
            detach(display);
    }
    std::vector<Display*> Snapshot() const
    {
        std::scoped_lock lock(m_lock);
        return m_displays;
    }
    std::size_t Size() const
    {
        std::scoped_lock lock(m_lock);
        return m_displays.size();
    }

private:
    mutable std::mutex m_lock;
    std::vector<Display*> m_displays;
};

} // namespace device
