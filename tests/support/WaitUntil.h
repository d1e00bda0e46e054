#pragma once

#include <chrono>
#include <thread>

namespace support {

// Waits until `condition` holds, looking every few milliseconds, for at most `limit`; true when it held.
// For conditions a peer's state change makes true where the peer gives no signal to wait on (a file that
// appears, a counter a server thread raises); the limit is a failure bound, never a guess at speed.
template <class Condition>
bool WaitUntil(Condition&& condition, std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace support
