#include "data/Qw75FrameLayout.h"

namespace data {

void Qw75FrameLayout::Take(bytes::Bytes frame, const Qw75FrameLimits& limits)
{
    // The walk of CQwDataContainer::Parse over a frame that parsed whole, noting each word it decides by.
    m_words.clear();
    m_pairs.clear();
    m_singles.clear();
    m_kept = false;
    ++m_generation;
    const auto note = [&](uint64_t offset) {
        const auto v = bytes::readAt<uint32_t>(frame, offset);
        if (v)
            m_words.push_back({static_cast<uint32_t>(offset), *v});
        return v;
    };
    if (frame.empty() || frame.size() > UINT32_MAX)
        return;
    uint64_t position = kFrameValueSize;
    while (position < frame.size()) {
        const auto word = note(position);
        if (!word)
            return;
        if (*word == kSectionMagic) {
            if (!note(position + 4) || !note(position + 8))
                return;
            position += kSectionSize;
            continue;
        }
        const auto next = note(position + 4);
        if (!next || *next < position + kBlockHeadSize || *next > frame.size())
            return;
        // The record offset is payload word 2; a block too short to hold it is filed without a record.
        if (Qw75BlockHasRecord(*word) && uint64_t{*next} >= position + kBlockHeadSize + 12)
            note(position + kBlockHeadSize + 8);
        position = *next;
    }
    m_pairs.clear();
    m_singles.clear();
    for (size_t k = 0; k < m_words.size(); ++k) {
        if (k + 1 < m_words.size() && m_words[k + 1].offset == m_words[k].offset + 4) {
            m_pairs.push_back(
                {m_words[k].offset, bytes::Codec<uint64_t>::read(frame.data() + m_words[k].offset)});
            ++k;
        } else {
            m_singles.push_back(m_words[k]);
        }
    }
    m_data = frame.data();
    m_size = frame.size();
    m_limits = limits;
    m_kept = true;
}

bool Qw75FrameLayout::Same(bytes::Bytes frame, const Qw75FrameLimits& limits) const
{
    if (!m_kept || frame.data() != m_data || frame.size() != m_size || limits.elements != m_limits.elements ||
        limits.wiringGroups != m_limits.wiringGroups || limits.motors != m_limits.motors)
        return false;
    // Every offset was read from a frame of this size. The differences are gathered without a branch per
    // word: nearly every frame has the kept layout.
    const uint8_t* base = frame.data();
    uint64_t differ = 0;
    for (const Pair& p : m_pairs)
        differ |= bytes::Codec<uint64_t>::read(base + p.offset) ^ p.value;
    for (const Word& w : m_singles)
        differ |= bytes::Codec<uint32_t>::read(base + w.offset) ^ w.value;
    return differ == 0;
}

void Qw75FrameLayout::Forget()
{
    m_kept = false;
    m_words.clear();
    m_pairs.clear();
    m_singles.clear();
}

} // namespace data
