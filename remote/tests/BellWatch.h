#pragma once

#include <functional>
#include <optional>

namespace remote::test {

// What the X display reports of a bell (its XKB bell notice).
struct BellRung {
    int pitch = 0;
    int duration = 0;
};
struct BellSettings {
    int pitch = 0;
    int duration = 0;
};

// On the display of DISPLAY, as a client of its own: sets the keyboard's bell to before, runs ring, and
// gives the first bell the display reports within 5 s (nullopt: none), and the bell settings afterwards.
std::optional<BellRung> WatchBell(const BellSettings& before, const std::function<void()>& ring,
                                  BellSettings& after);

} // namespace remote::test
