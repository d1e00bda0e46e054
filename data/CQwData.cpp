/*
 * Files the blocks of a measurement frame under their element, wiring group or motor, and reads
 * typed views back out of them. A rule table built at compile time gives each block id its data
 * class, its destination and the form of its data. The Parse of each class hands the block to
 * FileBlock, which applies the rule, stores the block in m_blocks and notes its place in a table
 * entry. Accessors reach the block again through Find and turn its payload words into offsets and
 * lengths within m_frame. Since m_frame is the last frame parsed, the tables must be cleared
 * before blocks of another frame are filed.
 */
#include "data/CQwData.h"

#include <algorithm>
#include <array>

namespace data {

namespace {

// Where a block is filed.
enum class Filing {
    None,
    ByKind,       // element table under an element section, motor table under a motor section
    Element,      // element table under any section
    Motor,        // motor table under any section
    Group,        // group table under any section
    GroupIfGroup, // group table, only under a wiring-group section
    MotorIfMotor, // motor table, only under a motor section
    FrameWide,    // one per frame, no table
};

// Decides what FileBlock puts into the block's data view: the payload behind the head, or a record
// elsewhere in the frame.
enum class Form {
    Payload, // the accessors read the payload words
    Record,  // payload word 2 is the offset of a record of exactly `size` bytes (the bytes the rules read)
    RecordToEnd, // payload word 2 is the offset of a record of at least `size` bytes, open to the frame end
};

// The defaults describe an id that no class handles. The size counts only for the two record
// forms.
struct BlockRule {
    Qw75DataClass dataClass = Qw75DataClass::None;
    Filing filing = Filing::None;
    Form form = Form::Payload;
    uint32_t size = 0;
};

// Ids 0 to 30. It must agree with kBlockIds in the header, because an id that passes this table
// also indexes the slots of an entry.
constexpr uint32_t kBlockIdCount = 31;

// Ids not listed keep the default rule, which here leaves just id 0 without a class. An id beyond
// the array would fail to compile, as the table is a constant expression.
constexpr std::array<BlockRule, kBlockIdCount> MakeRules()
{
    using C = Qw75DataClass;
    std::array<BlockRule, kBlockIdCount> r{};
    auto payload = [&](uint32_t id, C c, Filing f) { r[id] = {c, f, Form::Payload, 0}; };
    auto record = [&](uint32_t id, C c, Filing f, uint32_t size) { r[id] = {c, f, Form::Record, size}; };
    // Records of doubles whose length the frame does not say.
    auto doubles = [&](uint32_t id, C c, Filing f) { r[id] = {c, f, Form::RecordToEnd, 8}; };
    payload(1, C::Status, Filing::ByKind);
    payload(2, C::Normal, Filing::ByKind);
    record(3, C::Normal, Filing::Element, 368);
    record(4, C::Normal, Filing::Motor, 104);
    record(20, C::Normal, Filing::Element, 92);
    record(21, C::Normal, Filing::FrameWide, 72);
    record(22, C::Normal, Filing::FrameWide, 160);
    record(23, C::Normal, Filing::Group, 760);
    record(24, C::Normal, Filing::GroupIfGroup, 428);
    record(27, C::Normal, Filing::Element, 16);
    payload(29, C::Normal, Filing::GroupIfGroup);
    payload(30, C::Normal, Filing::MotorIfMotor);
    record(5, C::Harmonic, Filing::Element, 208);
    payload(6, C::Harmonic, Filing::Element);
    payload(28, C::Harmonic, Filing::Element);
    payload(8, C::FFT, Filing::Element);
    payload(9, C::FFT, Filing::Motor);
    payload(25, C::FFT, Filing::Group);
    payload(7, C::IECHarmonic, Filing::Element);
    // The size of 8 set by doubles is a minimum: a record must have room for at least one double
    // before the frame ends.
    doubles(15, C::IECHarmonic, Filing::Element);
    doubles(16, C::IECHarmonic, Filing::Element);
    payload(17, C::IECHarmonic, Filing::Element);
    payload(18, C::IECHarmonic, Filing::Element);
    payload(19, C::IECHarmonic, Filing::Element);
    payload(10, C::Cycle, Filing::Element);
    payload(11, C::Cycle, Filing::Motor);
    payload(26, C::Cycle, Filing::Group);
    doubles(12, C::Flicker, Filing::Element);
    payload(13, C::Flicker, Filing::Element);
    payload(14, C::Flicker, Filing::Element);
    return r;
}

constexpr std::array<BlockRule, kBlockIdCount> kRules = MakeRules();

// Takes any id from the frame. Those past the table share one static empty rule, so the returned
// reference stays valid.
const BlockRule& RuleOf(uint32_t blockId)
{
    static constexpr BlockRule kNone{};
    return blockId < kBlockIdCount ? kRules[blockId] : kNone;
}

} // namespace

Qw75DataClass Qw75BlockClass(uint32_t blockId)
{
    return RuleOf(blockId).dataClass;
}

// Unknown ids give false as well, since the empty rule has the payload form.
bool Qw75BlockHasRecord(uint32_t blockId)
{
    return RuleOf(blockId).form != Form::Payload;
}

// The tables and m_blocks must be emptied together, because the slots are places in m_blocks.
// Clearing the vectors keeps their storage, and the entries made by a later resize start with
// zeroed slots. The frame view and the frame-wide records are left as they are.
void CQwData::Clear()
{
    m_elements.clear();
    m_groups.clear();
    m_motors.clear();
    m_blocks.clear();
}

std::vector<CQwData::BlockSlots>& CQwData::TableOf(Table table)
{
    return table == Table::Element ? m_elements : table == Table::Group ? m_groups : m_motors;
}

const std::vector<CQwData::BlockSlots>& CQwData::TableOf(Table table) const
{
    return table == Table::Element ? m_elements : table == Table::Group ? m_groups : m_motors;
}

// False means that the head could not be read or that the id belongs to another class. A block
// that is of this class but gets skipped still gives true, so true does not prove that it was
// filed.
bool CQwData::FileBlock(const Qw75SectionHeader* section, bytes::Bytes frame, uint32_t offset)
{
    // Remembered before any check, because the accessors resolve offsets against this view later
    // on.
    m_frame = frame;
    const auto head = bytes::readAt<Qw75BlockHead>(frame, offset);
    if (!head)
        return false;
    const BlockRule& rule = RuleOf(head->id);
    // Ids without a rule have class None and leave here, so from this point head->id is between 1
    // and 30 and fits the slot array.
    if (rule.dataClass != m_class)
        return false;
    // The container checked that next lies after the head and inside the frame; a direct caller may not
    // have.
    if (head->next < uint64_t{offset} + kBlockHeadSize || head->next > frame.size())
        return true;
    Qw75Block block;
    // From the head up to the next block: offset 100 and next 160 give 60 bytes, head included.
    block.block = frame.subspan(offset, head->next - offset);
    // The payload is the starting value; the record forms replace it below.
    block.data = block.block.subspan(kBlockHeadSize);
    if (rule.form != Form::Payload) {
        const auto recordOffset = block.word(2);
        // A record offset of 0 would be the frame's leading word: never a record. A record that does not fit
        // the frame is not filed, so its items show no data.
        if (!recordOffset || *recordOffset == 0 || *recordOffset > frame.size() ||
            frame.size() - *recordOffset < rule.size)
            return true;
        // In a frame of 1000 bytes with record offset 800, block 4 gets its fixed 104 bytes, 800
        // to 903. Block 12 at the same offset gets all 200 remaining bytes, which is 25 doubles.
        const uint64_t length = rule.form == Form::Record ? rule.size : frame.size() - *recordOffset;
        block.data = frame.subspan(*recordOffset, length);
    }

    // Handled before the test for a missing section, so blocks 21 and 22 are kept even ahead of
    // the first section header. A later block of the same id replaces the earlier one.
    if (rule.filing == Filing::FrameWide) {
        (head->id == 21 ? m_userValues : m_userFunctions) = block;
        return true;
    }
    // Blocks before the first section header belong to no element, group or motor channel.
    if (section == nullptr)
        return true;
    const auto kind = static_cast<Qw75IndexKind>(section->kind);
    Table table = Table::Element;
    // Either picks the table or leaves with the block skipped. Block 1 goes to the motor table
    // under a motor section but is dropped under a wiring group, while block 3 goes to the element
    // table whatever the section's kind.
    switch (rule.filing) {
    case Filing::ByKind:
        if (kind == Qw75IndexKind::Element)
            table = Table::Element;
        else if (kind == Qw75IndexKind::Motor)
            table = Table::Motor;
        else
            return true;
        break;
    case Filing::Element:
        table = Table::Element;
        break;
    case Filing::Motor:
        table = Table::Motor;
        break;
    // The section's kind is ignored here: under an element section of index 1, block 23 lands in
    // group entry 1, whereas block 24 is skipped there.
    case Filing::Group:
        table = Table::Group;
        break;
    case Filing::GroupIfGroup:
        if (kind != Qw75IndexKind::WiringGroup)
            return true;
        table = Table::Group;
        break;
    case Filing::MotorIfMotor:
        if (kind != Qw75IndexKind::Motor)
            return true;
        table = Table::Motor;
        break;
    default:
        return true;
    }
    // The limits are counts, so the index must stay below them: with the default of 7 elements,
    // index 6 is the last one filed.
    const uint32_t limit = table == Table::Element ? m_limits.elements
                           : table == Table::Group ? m_limits.wiringGroups
                                                   : m_limits.motors;
    const uint32_t index = section->index;
    if (index >= limit)
        return true;
    auto& entries = TableOf(table);
    if (index >= entries.size()) {
        // The element table grows ten entries at a time, the others to the index; both stay within the
        // limit.
        const uint64_t want = table == Table::Element ? uint64_t{index} + 10 : uint64_t{index} + 1;
        // Element index 0 asks for 10 entries and gets 7 under the default limit; motor index 2
        // gets 3. The group table must not receive spare entries, because GetGroupCount reports
        // its size as the highest filed index plus 1.
        entries.resize(static_cast<size_t>(std::min<uint64_t>(want, limit)));
    }
    // A second block of one id under one section replaces the first.
    uint32_t& slot = entries[index].slot[head->id];
    // A slot holds the place plus 1, so that 0 can mean absent. The first block pushed makes the
    // size 1, and slot 1 then stands for m_blocks[0].
    if (slot == 0) {
        m_blocks.push_back(block);
        slot = static_cast<uint32_t>(m_blocks.size());
    } else {
        m_blocks[slot - 1] = block;
    }
    return true;
}

// The pointer leads into m_blocks, so it holds only until the next block is filed or the tables
// are cleared. An index past the table, an id out of range and an empty slot all give null.
const Qw75Block* CQwData::Find(Table table, uint32_t index, uint32_t blockId) const
{
    const auto& entries = TableOf(table);
    if (index >= entries.size() || blockId >= kBlockIds)
        return nullptr;
    const uint32_t slot = entries[index].slot[blockId];
    return slot == 0 ? nullptr : &m_blocks[slot - 1];
}

bytes::Bytes CQwData::DataOf(Table table, uint32_t index, uint32_t blockId) const
{
    const Qw75Block* block = Find(table, index, blockId);
    return block ? block->data : bytes::Bytes{};
}

// The caller cannot tell a stored 0 from an absent block or word.
uint32_t CQwData::WordOf(Table table, uint32_t index, uint32_t blockId, uint64_t n) const
{
    const Qw75Block* block = Find(table, index, blockId);
    return block ? block->word(n).value_or(0) : 0;
}

bytes::Bytes CQwData::FrameFromWord(Table table, uint32_t index, uint32_t blockId, uint64_t n) const
{
    const Qw75Block* block = Find(table, index, blockId);
    if (!block)
        return {};
    const auto offset = block->word(n);
    // The offset is checked at each read, not at filing. One equal to the frame size is refused
    // too, so a view returned below holds at least one byte.
    if (!offset || *offset == 0 || *offset >= m_frame.size())
        return {};
    return m_frame.subspan(*offset);
}

bool CQwDataStatus::Parse(const Qw75SectionHeader* section, bytes::Bytes frame, uint32_t offset)
{
    return FileBlock(section, frame, offset);
}

// Only the value 1 counts as over range. An absent block or a payload too short to hold byte 12
// gives false.
bool CQwDataStatus::IsVoltageOverRange(uint32_t i) const
{
    return bytes::readAt<uint8_t>(GetElementStatus(i), 12).value_or(0) == 1;
}

bool CQwDataStatus::IsCurrentOverRange(uint32_t i) const
{
    return bytes::readAt<uint8_t>(GetElementStatus(i), 13).value_or(0) == 1;
}

bool CQwNormalData::Parse(const Qw75SectionHeader* section, bytes::Bytes frame, uint32_t offset)
{
    FileBlock(section, frame, offset);
    return true;
}

// The frame-wide records stand outside the tables, so the base class does not drop them. Without
// the resets, a frame lacking block 21 or 22 would still show the values of an earlier one.
void CQwNormalData::Clear()
{
    CQwData::Clear();
    m_frame = {};
    m_userValues.reset();
    m_userFunctions.reset();
}

// In block 2, word 2 is the frame offset of the samples and word 3 their number. Missing words
// count as 0.
records::Array<float> CQwNormalData::Wave(Table table, uint32_t index) const
{
    const Qw75Block* block = Find(table, index, 2);
    if (!block)
        return {};
    return records::Array<float>(m_frame, block->word(2).value_or(0), block->word(3).value_or(0));
}

bool CQwHarmonicData::Parse(const Qw75SectionHeader* section, bytes::Bytes frame, uint32_t offset)
{
    FileBlock(section, frame, offset);
    return true;
}

uint64_t CQwHarmonicData::GetOrderCount(uint32_t i) const
{
    const Qw75Block* block = Find(Table::Element, i, 6);
    if (!block)
        return 0;
    const auto highest = block->word(2);
    // A highest order of 50 means 51 values, orders 0 to 50. The sum is made in 64 bits, so the
    // largest word does not wrap to 0.
    return highest ? uint64_t{*highest} + 1 : 0;
}

// The arrays of the kinds lie back to back from the offset in word 3, each with one float per
// order. With highest order 50 and offset 2000, a kind takes 51 * 4 = 204 bytes, so kind 2 starts
// at 2000 + 408 = 2408.
records::Array<float> CQwHarmonicData::Orders(uint32_t blockId, uint32_t i, uint32_t kind) const
{
    const Qw75Block* block = Find(Table::Element, i, blockId);
    if (!block)
        return {};
    const auto highest = block->word(2);
    const auto offset = block->word(3);
    if (!highest || !offset)
        return {};
    const uint64_t count = uint64_t{*highest} + 1;
    const uint64_t stride = count * 4;
    // The array of kind k starts k strides after the offset; a start past the frame is refused before the
    // product could overflow.
    if (kind != 0 && stride > m_frame.size() / kind)
        return {};
    // The product is at most the frame size here, so adding a 32-bit offset cannot overflow.
    return records::Array<float>(m_frame, uint64_t{*offset} + kind * stride, count);
}

bool CQwFFTData::Parse(const Qw75SectionHeader* section, bytes::Bytes frame, uint32_t offset)
{
    FileBlock(section, frame, offset);
    return false;
}

// The spectra lie back to back from the offset in word 3, and their lengths in floats stand in
// consecutive words from firstLengthWord. With offset 1000 and lengths 100, 100, 50 and 50, kind 2
// starts at 1000 + 200 * 4 = 1800 and has 50 values. Any kind from lengthCount upwards gives all
// 300 from 1000.
records::Array<float> CQwFFTData::Spectrum(Table table, uint32_t index, uint32_t blockId,
                                           uint32_t firstLengthWord, uint32_t lengthCount,
                                           uint32_t kind) const
{
    const Qw75Block* block = Find(table, index, blockId);
    if (!block)
        return {};
    const uint64_t offset = block->word(3).value_or(0);
    uint64_t start = offset;
    if (kind < lengthCount) {
        for (uint32_t k = 0; k < kind; ++k)
            start += uint64_t{block->word(firstLengthWord + k).value_or(0)} * 4;
        const uint64_t length = block->word(firstLengthWord + kind).value_or(0);
        // A spectrum of length 0 takes no room, so those after it still start at the right place.
        if (length == 0)
            return {};
        return records::Array<float>(m_frame, start, length);
    }
    uint64_t total = 0;
    for (uint32_t k = 0; k < lengthCount; ++k)
        total += block->word(firstLengthWord + k).value_or(0);
    return records::Array<float>(m_frame, start, total);
}

records::Array<float> CQwFFTData::GetElementSpectrum(uint32_t i, uint32_t kind) const
{
    // Block 8 keeps its four lengths in words 4 to 7.
    return Spectrum(Table::Element, i, 8, 4, 4, kind);
}

records::Array<float> CQwFFTData::GetGroupSpectrum(uint32_t k, uint32_t kind) const
{
    // Block 25 has two lengths, in words 6 and 7, so any kind from 2 upwards gives both spectra in
    // one view.
    return Spectrum(Table::Group, k, 25, 6, 2, kind);
}

bool CQwIECHarmonicData::Parse(const Qw75SectionHeader* section, bytes::Bytes frame, uint32_t offset)
{
    FileBlock(section, frame, offset);
    return true;
}

bool CQwCycleData::Parse(const Qw75SectionHeader* section, bytes::Bytes frame, uint32_t offset)
{
    FileBlock(section, frame, offset);
    return true;
}

bool CQwFlickerData::Parse(const Qw75SectionHeader* section, bytes::Bytes frame, uint32_t offset)
{
    FileBlock(section, frame, offset);
    return true;
}

records::Array<float> CQwFlickerData::GetIfsValues(uint32_t i) const
{
    const Qw75Block* block = Find(Table::Element, i, 13);
    if (!block)
        return {};
    // The two words stand the other way round than in the wave block: word 2 is the count and word
    // 3 the offset.
    return records::Array<float>(m_frame, block->word(3).value_or(0), block->word(2).value_or(0));
}

records::Array<records::FloatPair> CQwFlickerData::GetCpfValues(uint32_t i) const
{
    const Qw75Block* block = Find(Table::Element, i, 14);
    if (!block)
        return {};
    // The count in word 2 is in pairs, not in single floats.
    return records::Array<records::FloatPair>(m_frame, block->word(3).value_or(0),
                                              block->word(2).value_or(0));
}

} // namespace data
