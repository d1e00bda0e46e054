/*
 * Builds and takes in a header block whose size and array offsets both come from one layout table.
 * Create and CreateIn obtain a buffer and finish it in layOut, while FromBlock goes through
 * Attach, which checks the block before it touches the record.
 */
#include "base/records/QwDataHdr.h"

#include "base/records/BlockLayout.h"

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
    hdr.layOut(elements);
    return hdr;
}

std::optional<QW_DATA_HDR> QW_DATA_HDR::CreateIn(records::BlockSource& source, uint32_t elements)
{
    QW_DATA_HDR hdr;
    if (elements > kMaxElements || !hdr.m_bytes.assignFrom(source, SizeFor(elements)))
        return std::nullopt;
    hdr.layOut(elements);
    return hdr;
}

void QW_DATA_HDR::layOut(uint32_t elements)
{
    // The count is stored first because the accessors get it through fieldContext, and the offsets
    // precede the flags because set needs the array in place.
    m_elements = elements;
    records::FillLayoutOffsets(m_bytes, records::kQwDataHdrLayout, elements, 0);
    for (uint32_t e = 0; e < elements; ++e)
        set(qwdatahdr::hardware_ready, e, 1);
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
    // For 3 elements only a block of 72 + 27 x 3 = 153 bytes passes.
    if (block.empty() || elements > kMaxElements || block.size() != SizeFor(elements))
        return false;
    m_bytes.assign(block.begin(), block.end());
    m_elements = elements;
    return records::FillLayoutOffsets(m_bytes, records::kQwDataHdrLayout, elements, 0);
}
