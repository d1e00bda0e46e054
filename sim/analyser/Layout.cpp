/*
 * Computes the byte sizes of the header, sample and extended blocks from the constants in the
 * header file. A mode code selects a list of sections, and the extended size is the fixed head
 * plus the size of each listed section. Array sizes follow the capacities, not the number of valid
 * entries, so a block's size is fixed by its mode and dimensions.
 */
#include "sim/analyser/Layout.h"

namespace sim::analyser::layout {

namespace {

constexpr Section kNormalModes[] = {Section::Normal, Section::Power, Section::Harmonic, Section::Group,
                                    Section::Integration};
constexpr Section kFftModes[] = {Section::Normal, Section::Power, Section::Fft, Section::Group,
                                 Section::Integration};
constexpr Section kHarmonicMode[] = {Section::Normal, Section::Power, Section::Harmonic, Section::Group};
constexpr Section kIecMode[] = {Section::Iec};
constexpr Section kFlickerMode[] = {Section::Flicker};
constexpr Section kCycleMode[] = {Section::Cycle};

} // namespace

// The spans point at constant arrays with static lifetime, so callers may keep them. An empty span
// marks a code without a layout, which the functions below rely on.
std::span<const Section> SectionsOf(std::uint32_t modeCode)
{
    if (modeCode <= 11)
        return kNormalModes;
    switch (modeCode) {
    case 128:
    case 129:
        return kFftModes;
    case 130:
        return kHarmonicMode;
    case 131:
        return kIecMode;
    case 133:
        return kFlickerMode;
    case 134:
        return kCycleMode;
    default:
        return {};
    }
}

bool HasExLayout(std::uint32_t modeCode)
{
    return !SectionsOf(modeCode).empty();
}

// These are the codes whose section list contains Group.
bool AllowsShortGroups(std::uint32_t modeCode)
{
    return modeCode <= 11 || modeCode == 128 || modeCode == 129 || modeCode == 130;
}

std::size_t SectionSize(Section section, const Dimensions& d)
{
    const std::size_t c = d.elements;
    const std::size_t g = d.groups;
    const Capacities& k = d.caps;
    switch (section) {
    case Section::Normal:
        return kNormalRecord * c;
    case Section::Power:
        return kPowerRecord * c;
    case Section::Harmonic: {
        // With the default capacities an element takes 2 × 8 × 260 + 19 × 4 × 129 + 256 = 14220
        // bytes.
        const std::size_t arrays = kComplexArrays * 8 * std::size_t{k.spectrum} +
                                   (kHarmonicArrays - kComplexArrays) * 4 * std::size_t{k.orders};
        return (kHarmonicRecord + arrays) * c;
    }
    case Section::Fft: {
        // The motor is counted once, whatever the number of elements or groups.
        const std::size_t records = kFftElementRecord * c + kFftMotorRecord + kFftGroupRecord * g;
        const std::size_t spectra = kFftElementSpectra * c + kFftMotorSpectra + kFftGroupSpectra * g;
        return records + spectra * 4 * std::size_t{k.fftPoints};
    }
    case Section::Group:
        // Two groups take 832 bytes with full records, 736 with cut ones.
        return d.groupRecord * g;
    case Section::Integration:
        return kIntegElement * c + kIntegGroup * g;
    case Section::Iec:
        return (3 * iec::kTableRecord + (2 * std::size_t{k.iecOrders} + k.iecSpectrum) * iec::kEntry +
                iec::kHrmState + iec::kInterHrmState) *
               c;
    case Section::Flicker:
        return (flk::kRecord + flk::kIfsBytes + flk::kCpfBytes) * c;
    case Section::Cycle:
        // The motor adds entries but no record here, as its count and pointer sit in the block
        // head.
        return cyc::kElementRecord * c + cyc::kGroupRecord * g +
               (cyc::kElementEntry * c + cyc::kGroupEntry * g + cyc::kMotorEntry) * std::size_t{k.cycles};
    }
    return 0;
}

std::size_t HeaderBlockSize(std::uint32_t elements)
{
    // Four elements give 72 + 27 × 4 = 180 bytes.
    return hdr::kHead + hdr::kPerElement * std::size_t{elements};
}

std::size_t ExBlockSize(std::uint32_t modeCode, const Dimensions& d)
{
    const std::span<const Section> sections = SectionsOf(modeCode);
    // Gives 0 rather than the bare head size.
    if (sections.empty())
        return 0;
    std::size_t size = ex::kHead;
    for (Section s : sections)
        size += SectionSize(s, d);
    return size;
}

std::size_t SampleBlockSize(std::uint32_t samples, std::uint32_t enabledChannels, bool extraTrace)
{
    // The extra trace counts as one more channel: 1000 samples on 6 channels with it take 20 + 8 ×
    // 1000 × 7 = 56020 bytes.
    return sample::kHead + 8 * std::size_t{samples} * (std::size_t{enabledChannels} + (extraTrace ? 1 : 0));
}

} // namespace sim::analyser::layout
