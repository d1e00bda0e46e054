#pragma once

// One captured update of a harmonic test: the IEC section of the analyser's record for the units that take
// part, in one buffer laid out as a test-data file stores it (n enabled units, a harmonic entries, b power
// entries):
//   harmonic descriptors n x 8 {int32 count a, ignored word}, harmonic entries n x a x 32,
//   second-array descriptors n x 8, second-array entries n x a x 32,
//   power descriptors n x 8 (count b), power entries n x b x 32,
//   summary blocks n x 112 (14 doubles), fifth blocks n x 64.
// Entries are four doubles: harmonic {U, I, -, -} of order m, power {P, Q, S, -} of order m. Units are
// indexed by their place among the enabled units (0 = the first enabled unit). A frame never changes after
// it is made, so the capture thread and the windows share it without a lock.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class QW_DATA_EX;

namespace overtonia {

inline constexpr uint32_t kOrders = 41; // orders 0 to 40
inline constexpr uint32_t kPowerLinesPerOrder = 10;
inline constexpr uint32_t kSummaryDoubles = 14;

// HarmonicSummary fields by index.
enum class Summary { thdv, thdInd, thdCmp, tdd, din, thdc, pwhd, thc, pohc, pf };

class HarmonicFrame {
public:
    // Bytes of one frame of n units with a harmonic and b power entries.
    static uint64_t Size(uint32_t units, uint32_t a, uint32_t b)
    {
        return units * (200ull + 32ull * (2ull * a + b));
    }

    // Captures the units whose flag is 1 among the first unitCount units of the record's IEC section.
    // nullptr when the record has no readable IEC section, no unit takes part, or a taking unit has fewer
    // than 41 harmonic entries, fewer than 401 power lines or no summary and fifth block.
    static std::shared_ptr<const HarmonicFrame> Capture(const QW_DATA_EX& record, int unitCount,
                                                        std::span<const int32_t> unitFlags);
    // A frame over bytes read from a file: exactly Size(units, a, b) bytes; the descriptor words are
    // rewritten to a and b whatever they held. nullptr for a size that does not match.
    static std::shared_ptr<const HarmonicFrame> FromBytes(std::vector<uint8_t> bytes, uint32_t units,
                                                          uint32_t a, uint32_t b);

    uint32_t units() const { return m_units; }
    uint32_t harmonicCount() const { return m_a; }
    uint32_t powerCount() const { return m_b; }
    std::span<const uint8_t> bytes() const { return m_bytes; }

    // Values of unit u (enabled-unit index), order m; 0 outside the frame.
    double voltage(uint32_t u, uint32_t m) const { return harmonic(u, m, 0); }
    double current(uint32_t u, uint32_t m) const { return harmonic(u, m, 1); }
    double harmonic(uint32_t u, uint32_t m, uint32_t k) const;
    double power(uint32_t u, uint32_t m, uint32_t k) const; // k: 0 P, 1 Q, 2 S
    double summary(uint32_t u, Summary which) const;

private:
    HarmonicFrame(std::vector<uint8_t> bytes, uint32_t units, uint32_t a, uint32_t b);
    uint64_t secondStart() const { return m_units * (8ull + 32ull * m_a); }
    uint64_t powerStart() const { return 2 * secondStart(); }
    uint64_t summaryStart() const { return powerStart() + m_units * (8ull + 32ull * m_b); }
    double at(uint64_t offset) const;

    std::vector<uint8_t> m_bytes;
    uint32_t m_units;
    uint32_t m_a;
    uint32_t m_b;
};

using FrameList = std::vector<std::shared_ptr<const HarmonicFrame>>;

// The frames an evaluation judged, told by the first and the last frame's ownership and the count: an
// evaluation of an earlier test is not taken for one of the frames a record holds now, not even where a
// later test's frames come to lie at the same addresses.
class JudgedFrames {
public:
    void Set(const FrameList& frames)
    {
        m_count = frames.size();
        m_first = frames.empty() ? nullptr : frames.front();
        m_last = frames.empty() ? nullptr : frames.back();
    }
    bool Are(const FrameList& frames) const
    {
        return m_count != 0 && frames.size() == m_count && Same(m_first, frames.front()) &&
               Same(m_last, frames.back());
    }

private:
    static bool Same(const std::weak_ptr<const HarmonicFrame>& judged,
                     const std::shared_ptr<const HarmonicFrame>& frame)
    {
        return !judged.owner_before(frame) && !frame.owner_before(judged);
    }

    size_t m_count = 0;
    std::weak_ptr<const HarmonicFrame> m_first, m_last;
};

} // namespace overtonia
