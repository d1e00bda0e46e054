/*
 * Walks a frame from its leading word to its end, reading each item as either a section header or
 * a block, and hands blocks to the data object of their class. The latest section header applies
 * to the blocks that follow it. Objects are made on first need and reused for later frames: Reset
 * empties them, while a second list records which ones the current frame used, and GetData answers
 * from that list alone.
 */
#include "data/CQwDataContainer.h"

#include <cstdint>

namespace data {

namespace {

std::unique_ptr<CQwData> MakeData(Qw75DataClass dataClass)
{
    // A new data class needs a case here, because CreateData calls SetLimits on the result without
    // testing it.
    switch (dataClass) {
    case Qw75DataClass::Status:
        return std::make_unique<CQwDataStatus>();
    case Qw75DataClass::Normal:
        return std::make_unique<CQwNormalData>();
    case Qw75DataClass::Harmonic:
        return std::make_unique<CQwHarmonicData>();
    case Qw75DataClass::FFT:
        return std::make_unique<CQwFFTData>();
    case Qw75DataClass::IECHarmonic:
        return std::make_unique<CQwIECHarmonicData>();
    case Qw75DataClass::Cycle:
        return std::make_unique<CQwCycleData>();
    case Qw75DataClass::Flicker:
        return std::make_unique<CQwFlickerData>();
    default:
        return nullptr;
    }
}

} // namespace

bool CQwDataContainer::Parse(bytes::Bytes frame)
{
    // Offsets inside a frame are 32-bit words: a larger buffer cannot be a frame.
    if (frame.empty() || frame.size() > UINT32_MAX)
        return false;
    const auto leading = bytes::readAt<uint32_t>(frame, 0);
    if (!leading)
        return false;
    frameValue = *leading;

    // Blocks ahead of the first section header are parsed with a null section.
    std::optional<Qw75SectionHeader> section;
    // Kept in 64 bits so that adding a head or section size near the 32-bit limit cannot wrap
    // round and pass the bounds tests.
    uint64_t position = kFrameValueSize;
    while (position < frame.size()) {
        const auto word = bytes::readAt<uint32_t>(frame, position);
        if (!word)
            return false;
        if (*word == kSectionMagic) {
            section = bytes::readAt<Qw75SectionHeader>(frame, position);
            if (!section)
                return false;
            position += kSectionSize;
            continue;
        }
        const auto head = bytes::readAt<Qw75BlockHead>(frame, position);
        if (!head)
            return false;
        CQwData* object = CreateData(head->id);
        if (object == nullptr)
            return false;
        // The next item must start after this block's head and inside the frame: the walk always moves
        // forward and ends.
        if (head->next < position + kBlockHeadSize || head->next > frame.size())
            return false;
        // The cast loses nothing: position is below a frame size of at most UINT32_MAX.
        object->Parse(section ? &*section : nullptr, frame, static_cast<uint32_t>(position));
        m_present[static_cast<size_t>(object->dataClass())] = object;
        position = head->next;
    }
    return true;
}

void CQwDataContainer::Reset()
{
    for (auto& object : m_owned)
        if (object)
            object->Clear();
    // Without this, GetData would go on returning emptied objects that the next frame may not
    // contain.
    m_present.fill(nullptr);
}

CQwData* CQwDataContainer::GetData(int dataClass) const
{
    return dataClass > 0 && static_cast<size_t>(dataClass) < kClasses
               ? m_present[static_cast<size_t>(dataClass)]
               : nullptr;
}

CQwData* CQwDataContainer::CreateData(uint32_t blockId)
{
    const Qw75DataClass dataClass = Qw75BlockClass(blockId);
    if (dataClass == Qw75DataClass::None)
        return nullptr;
    auto& slot = m_owned[static_cast<size_t>(dataClass)];
    if (!slot) {
        slot = MakeData(dataClass);
        // An object first made after a SetLimits call still gets the current limits this way.
        slot->SetLimits(m_limits);
    }
    return slot.get();
}

void CQwDataContainer::SetLimits(const Qw75FrameLimits& limits)
{
    m_limits = limits;
    for (auto& object : m_owned)
        if (object)
            object->SetLimits(limits);
}

} // namespace data
