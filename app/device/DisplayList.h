#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <mutex>
#include <utility>
#include <vector>

namespace device {

// A device's list of attached displays (not owned: each belongs to its view). The lock is held only to
// add, copy or clear the list, never while a display runs, so a display may call back into the device
// (even attach another display) from its data operation. A delivery holds a second lock of its own, so
// that Remove can wait for a delivery that copied the list before the display left it.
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
        std::scoped_lock delivering(m_deliveryLock);
        // The copy of a list of a few displays, as every update delivers it, stays on the stack: an update
        // allocates nothing for it.
        std::array<Display*, kFewDisplays> few{};
        std::vector<Display*> many;
        std::size_t count = 0;
        {
            std::scoped_lock lock(m_lock);
            count = m_displays.size();
            if (count <= few.size())
                std::copy(m_displays.begin(), m_displays.end(), few.begin());
            else
                many = m_displays;
        }
        Display* const* displays = count <= few.size() ? few.data() : many.data();
        for (std::size_t i = 0; i < count; ++i)
            deliver(displays[i]);
    }
    // Takes display off the list and waits for a delivery in progress on another thread, so that once it
    // returns the display is never called again (from within a delivery it returns at once, and the
    // delivery may still reach the display after it). False when the display was not on the list.
    bool Remove(Display* display)
    {
        bool found = false;
        {
            std::scoped_lock lock(m_lock);
            const auto at = std::find(m_displays.begin(), m_displays.end(), display);
            found = at != m_displays.end();
            if (found)
                m_displays.erase(at);
        }
        std::scoped_lock wait(m_deliveryLock);
        return found;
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
    static constexpr std::size_t kFewDisplays = 8;

    mutable std::mutex m_lock;
    mutable std::recursive_mutex m_deliveryLock;
    std::vector<Display*> m_displays;
};

} // namespace device
