#pragma once

#include "sim/analyser/Layout.h"
#include "sim/analyser/SignalModel.h"

#include <array>
#include <cstdint>
#include <vector>

namespace sim::analyser {

// Processed values that agree with the simulated signal: the normal values come from one densely sampled
// period of the waveforms, the harmonic values from the signal's own phasors.
struct ElementValues {
    std::array<double, layout::kNormalFields> normal{};
    std::array<double, layout::kPowerFields> power{};
    std::array<double, layout::kHarmonicScalars> harmonic{};
    // By order, index 0 = DC, for the first `orderCount` orders.
    std::array<std::vector<float>, layout::kHarmonicArrays> byOrder{}; // complex arrays hold re, im pairs
    std::array<double, layout::kIntegrationFields> integration{};
    // Per order, as doubles, for the IEC and FFT sections.
    std::vector<double> uRms, iRms, p, s, q, phiDeg;
};

struct GroupValues {
    std::vector<std::uint32_t> members; // element indices
    std::array<double, layout::kGroupFields> sums{};
    std::array<double, layout::kIntegGroupFields> integration{};
};

struct MotorValues {
    bool present = false;
    std::array<double, layout::kMotorFields> values{};
};

class Measurements {
public:
    // Integration runs for a fixed time, so the energies are reproducible.
    static constexpr double kIntegrationSeconds = 60.0;

    Measurements(const SignalModel& model, std::uint32_t groups, bool motor, std::uint32_t orderCount);

    const ElementValues& element(std::uint32_t e) const { return m_elements.at(e); }
    const GroupValues& group(std::uint32_t g) const { return m_groups.at(g); }
    const MotorValues& motor() const { return m_motor; }
    std::uint32_t orderCount() const { return m_orderCount; }

private:
    void computeElement(const SignalModel& model, std::uint32_t e);
    void computeGroup(std::uint32_t g);

    std::uint32_t m_orderCount;
    std::vector<ElementValues> m_elements;
    std::vector<GroupValues> m_groups;
    MotorValues m_motor;
};

} // namespace sim::analyser
