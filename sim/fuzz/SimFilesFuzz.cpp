// The simulator's scenario (JSON) and flicker profile (text) files are written by hand or by tests: any bytes
// are read as both, and what a file gives is played through the queries the instrument makes of it.
#include "sim/analyser/Flicker.h"
#include "sim/analyser/Scenario.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    if (const auto scenario = sim::analyser::Scenario::Parse(text, error)) {
        for (const double t : {0.0, 0.5, 1.0, 10.0, 1e9})
            for (const std::uint32_t frames : {0u, 1u, 7u, 100000u}) {
                (void)scenario->at(t, frames, 7);
                (void)scenario->segmentsBegun(t, frames);
            }
        (void)scenario->at(1.0, 0);
    }
    if (const auto profile = sim::analyser::FlickerProfile::Parse(text, error)) {
        for (std::uint32_t e = 0; e <= 7; ++e) {
            (void)profile->plt(e);
            for (const std::uint32_t period : {0u, 1u, 11u, 4294967295u})
                (void)profile->at(e, period);
        }
    }
    return 0;
}
