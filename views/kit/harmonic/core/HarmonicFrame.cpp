/*
 * Packs the IEC values of the units taking part into one byte buffer and reads them back by
 * computed offset. Capture fills the buffer from an analyser record, while FromBytes adopts bytes
 * already in that layout; both return null instead of a partial frame. The accessors find values
 * through the stored unit and entry counts, not through the descriptors in the buffer, so the
 * offsets used for writing and for reading must change together.
 */
#include "views/kit/harmonic/core/HarmonicFrame.h"

#include "base/bytes/Codec.h"
#include "base/records/QwDataEx.h"

namespace overtonia {
namespace {

void Put(std::vector<uint8_t>& out, uint64_t at, double v)
{
    bytes::writeAt(bytes::MutableBytes(out), at, v);
}

void PutDescriptor(std::vector<uint8_t>& out, uint64_t at, uint32_t count)
{
    // The count takes the first four bytes and the ignored word is set to zero, so equal counts
    // give equal descriptor bytes.
    bytes::writeAt(bytes::MutableBytes(out), at, static_cast<int32_t>(count));
    bytes::writeAt(bytes::MutableBytes(out), at + 4, uint32_t{0});
}

void PutHarmonic(std::vector<uint8_t>& out, uint64_t at, const QwIecHarmonic& h)
{
    Put(out, at, h.u);
    Put(out, at + 8, h.i);
    Put(out, at + 16, h.u_100);
    Put(out, at + 24, h.i_100);
}

} // namespace

HarmonicFrame::HarmonicFrame(std::vector<uint8_t> bytes, uint32_t units, uint32_t a, uint32_t b)
    : m_bytes(std::move(bytes)), m_units(units), m_a(a), m_b(b)
{
}

std::shared_ptr<const HarmonicFrame> HarmonicFrame::Capture(const QW_DATA_EX& record, int unitCount,
                                                            std::span<const int32_t> unitFlags)
{
    if (!record.has(QwDataExSection::iec))
        return nullptr;
    std::vector<uint32_t> taking;
    // Stops at the shorter of the flag list and unitCount. Flags 1, 0, 1 with three units give
    // taking = {0, 2}.
    for (size_t i = 0; i < unitFlags.size() && static_cast<int>(i) < unitCount; ++i) {
        if (unitFlags[i] == 1)
            taking.push_back(static_cast<uint32_t>(i));
    }
    if (taking.empty())
        return nullptr;
    const uint32_t n = static_cast<uint32_t>(taking.size()), a = kOrders, b = kOrders;
    std::vector<uint8_t> out(Size(n, a, b));
    // Byte offsets of the sections after the first harmonic one. For n = 1 and 41 entries a
    // section of entries takes 8 + 32 * 41 = 1320 bytes, so second is 1320, power 2640, summary
    // 3960 and fifth 4072; the 64 bytes of the fifth block end at 4136, which is Size(1, 41, 41).
    const uint64_t second = n * (8ull + 32ull * a), power = 2 * second,
                   summary = power + n * (8ull + 32ull * b), fifth = summary + n * 112ull;
    for (uint32_t k = 0; k < n; ++k) {
        // k is the unit's place in the frame and e its index in the record; writes use k, reads
        // from the record use e. One unit with too little data rejects the whole update.
        const uint32_t e = taking[k];
        const auto harmonics = record.get(qwdataex::iec_hrm_subgroup, e);
        const auto inter = record.get(qwdataex::iec_inter_hrm_subgroup, e);
        const auto spectra = record.get(qwdataex::iec_pwr_spec, e);
        const auto state = record.get(qwdataex::iec_hrm_state, e);
        const auto interState = record.get(qwdataex::iec_inter_hrm_state, e);
        // A frame of fewer orders or power lines would leave the evaluation reading orders it never got.
        if (harmonics.size() < a || spectra.size() < (b - 1) * kPowerLinesPerOrder + 1 || !state ||
            !interState)
            return nullptr;
        PutDescriptor(out, 8ull * k, a);
        PutDescriptor(out, second + 8ull * k, a);
        PutDescriptor(out, power + 8ull * k, b);
        for (uint32_t m = 0; m < a; ++m) {
            PutHarmonic(out, 8ull * n + 32ull * (k * a + m), harmonics.value(m));
            // The second array is carried as delivered; orders it lacks stay zero.
            PutHarmonic(out, second + 8ull * n + 32ull * (k * a + m), inter.value(m));
        }
        for (uint32_t m = 0; m < b; ++m) {
            // The section holds ten power lines per order; the frame keeps the line at each order.
            const QwIecPowerSpec line = spectra.value(m * kPowerLinesPerOrder);
            const uint64_t at = power + 8ull * n + 32ull * (k * b + m);
            Put(out, at, line.p);
            Put(out, at + 8, line.q);
            Put(out, at + 16, line.s);
            Put(out, at + 24, line.phi);
        }
        uint64_t at = summary + 112ull * k;
        // The offset advances by 8 and the value goes to the offset before that step. The order of
        // the fields decides which value each Summary index reads back.
        for (double QwIecHrmState::*f : QwIecHrmState::fields)
            Put(out, (at += 8) - 8, (*state).*f);
        at = fifth + 64ull * k;
        for (double QwIecInterHrmState::*f : QwIecInterHrmState::fields)
            Put(out, (at += 8) - 8, (*interState).*f);
    }
    return std::shared_ptr<const HarmonicFrame>(new HarmonicFrame(std::move(out), n, a, b));
}

std::shared_ptr<const HarmonicFrame> HarmonicFrame::FromBytes(std::vector<uint8_t> bytes, uint32_t units,
                                                              uint32_t a, uint32_t b)
{
    // The exact size match also guarantees that the descriptor writes below stay inside the
    // buffer.
    if (units == 0 || bytes.size() != Size(units, a, b))
        return nullptr;
    const uint64_t second = units * (8ull + 32ull * a), power = 2 * second;
    for (uint32_t k = 0; k < units; ++k) {
        PutDescriptor(bytes, 8ull * k, a);
        PutDescriptor(bytes, second + 8ull * k, a);
        PutDescriptor(bytes, power + 8ull * k, b);
    }
    return std::shared_ptr<const HarmonicFrame>(new HarmonicFrame(std::move(bytes), units, a, b));
}

double HarmonicFrame::at(uint64_t offset) const
{
    // An offset that cannot be read gives 0, the same value the accessors return for an index out
    // of range.
    return bytes::readAt<double>(bytes::Bytes(m_bytes), offset).value_or(0.0);
}

double HarmonicFrame::harmonic(uint32_t u, uint32_t m, uint32_t k) const
{
    if (u >= m_units || m >= m_a || k >= 4)
        return 0.0;
    // With 2 units and 41 orders, the current (k = 1) of unit 1 at order 3 lies at 16 + 32 * (41 +
    // 3) + 8 = 1432. The product is formed in 64 bits so that large counts from a file do not
    // wrap.
    return at(8ull * m_units + 32ull * (u * uint64_t{m_a} + m) + 8ull * k);
}

double HarmonicFrame::power(uint32_t u, uint32_t m, uint32_t k) const
{
    if (u >= m_units || m >= m_b || k >= 4)
        return 0.0;
    return at(powerStart() + 8ull * m_units + 32ull * (u * uint64_t{m_b} + m) + 8ull * k);
}

double HarmonicFrame::summary(uint32_t u, Summary which) const
{
    if (u >= m_units)
        return 0.0;
    // Summary::pf has index 9, so it is read 72 bytes into the unit's 112-byte block.
    return at(summaryStart() + 112ull * u + 8ull * static_cast<uint32_t>(which));
}

} // namespace overtonia
