#include "base/records/QwDataHdr.h"

#include "base/records/BlockLayout.h"

#include <cstring>

using bytes::readAt;
using bytes::writeAt;
using records::Array;

namespace {
constexpr uint32_t kSampleUFreq = 0, kSampleIFreq = 4, kURangeOver = 8, kIRangeOver = 12, kHardwareReady = 16,
                   kSpeedRangeOver = 20, kTorqueRangeOver = 21, kCurrentMeasMode = 24, kURealRange = 28,
                   kIRealRange = 32, kSpeedRealRange = 40, kTorqueRealRange = 48, kHdrExtra = 56;
} // namespace

uint64_t QW_DATA_HDR::SizeFor(uint32_t elements)
{
    return records::LayoutBlockSize(records::kQwDataHdrLayout, elements, 0);
}

QW_DATA_HDR::QW_DATA_HDR() : m_bytes(kHeadSize, 0) {}

QW_DATA_HDR QW_DATA_HDR::Create(uint32_t elements)
{
    QW_DATA_HDR hdr;
    if (elements > kMaxElements)
        return hdr;
    hdr.m_bytes.assign(SizeFor(elements), 0);
    hdr.m_elements = elements;
    records::FillLayoutOffsets(hdr.m_bytes, records::kQwDataHdrLayout, elements, 0);
    for (uint32_t e = 0; e < elements; ++e)
        hdr.set_hardware_ready(e, 1);
    return hdr;
}

std::optional<QW_DATA_HDR> QW_DATA_HDR::FromBlock(bytes::Bytes block, uint32_t elements)
{
    QW_DATA_HDR hdr;
    if (!hdr.Attach(block, elements))
        return std::nullopt;
    return hdr;
}

bool QW_DATA_HDR::Attach(bytes::Bytes block, uint32_t elements)
{
    if (block.empty() || elements > kMaxElements || block.size() != SizeFor(elements))
        return false;
    m_bytes.assign(block.begin(), block.end());
    m_elements = elements;
    return records::FillLayoutOffsets(m_bytes, records::kQwDataHdrLayout, elements, 0);
}

template <class T> Array<T> QW_DATA_HDR::array(uint32_t slot) const
{
    return Array<T>(m_bytes, readAt<uint32_t>(m_bytes, slot).value_or(0), m_elements);
}

template <class T> bool QW_DATA_HDR::setElement(uint32_t slot, uint32_t element, T value)
{
    const uint32_t at = readAt<uint32_t>(m_bytes, slot).value_or(0);
    if (at == 0 || element >= m_elements)
        return false;
    return writeAt<T>(m_bytes, uint64_t(at) + uint64_t(element) * sizeof(T), value);
}

Array<uint32_t> QW_DATA_HDR::sample_u_freq() const
{
    return array<uint32_t>(kSampleUFreq);
}
Array<uint32_t> QW_DATA_HDR::sample_i_freq() const
{
    return array<uint32_t>(kSampleIFreq);
}
Array<uint8_t> QW_DATA_HDR::u_range_over() const
{
    return array<uint8_t>(kURangeOver);
}
Array<uint8_t> QW_DATA_HDR::i_range_over() const
{
    return array<uint8_t>(kIRangeOver);
}
Array<uint8_t> QW_DATA_HDR::hardware_ready() const
{
    return array<uint8_t>(kHardwareReady);
}
Array<double> QW_DATA_HDR::u_real_range() const
{
    return array<double>(kURealRange);
}
Array<double> QW_DATA_HDR::i_real_range() const
{
    return array<double>(kIRealRange);
}

uint8_t QW_DATA_HDR::speed_range_over() const
{
    return *readAt<uint8_t>(m_bytes, kSpeedRangeOver);
}
uint8_t QW_DATA_HDR::torque_range_over() const
{
    return *readAt<uint8_t>(m_bytes, kTorqueRangeOver);
}
uint32_t QW_DATA_HDR::current_meas_mode() const
{
    return *readAt<uint32_t>(m_bytes, kCurrentMeasMode);
}
double QW_DATA_HDR::speed_real_range() const
{
    return *readAt<double>(m_bytes, kSpeedRealRange);
}
double QW_DATA_HDR::torque_real_range() const
{
    return *readAt<double>(m_bytes, kTorqueRealRange);
}
std::array<uint8_t, 16> QW_DATA_HDR::hdr_extra() const
{
    std::array<uint8_t, 16> out{};
    std::memcpy(out.data(), m_bytes.data() + kHdrExtra, out.size());
    return out;
}

bool QW_DATA_HDR::set_sample_u_freq(uint32_t e, uint32_t v)
{
    return setElement(kSampleUFreq, e, v);
}
bool QW_DATA_HDR::set_sample_i_freq(uint32_t e, uint32_t v)
{
    return setElement(kSampleIFreq, e, v);
}
bool QW_DATA_HDR::set_u_range_over(uint32_t e, uint8_t v)
{
    return setElement(kURangeOver, e, v);
}
bool QW_DATA_HDR::set_i_range_over(uint32_t e, uint8_t v)
{
    return setElement(kIRangeOver, e, v);
}
bool QW_DATA_HDR::set_hardware_ready(uint32_t e, uint8_t v)
{
    return setElement(kHardwareReady, e, v);
}
bool QW_DATA_HDR::set_u_real_range(uint32_t e, double v)
{
    return setElement(kURealRange, e, v);
}
bool QW_DATA_HDR::set_i_real_range(uint32_t e, double v)
{
    return setElement(kIRealRange, e, v);
}
void QW_DATA_HDR::set_speed_range_over(uint8_t v)
{
    writeAt(bytes::MutableBytes(m_bytes), kSpeedRangeOver, v);
}
void QW_DATA_HDR::set_torque_range_over(uint8_t v)
{
    writeAt(bytes::MutableBytes(m_bytes), kTorqueRangeOver, v);
}
void QW_DATA_HDR::set_current_meas_mode(uint32_t v)
{
    writeAt(bytes::MutableBytes(m_bytes), kCurrentMeasMode, v);
}
void QW_DATA_HDR::set_speed_real_range(double v)
{
    writeAt(bytes::MutableBytes(m_bytes), kSpeedRealRange, v);
}
void QW_DATA_HDR::set_torque_real_range(double v)
{
    writeAt(bytes::MutableBytes(m_bytes), kTorqueRealRange, v);
}
void QW_DATA_HDR::set_hdr_extra(const std::array<uint8_t, 16>& v)
{
    std::memcpy(m_bytes.data() + kHdrExtra, v.data(), v.size());
}
