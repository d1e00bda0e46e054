/*
 * Answers lookups by sample, block or entry number from the SQLite tables of one channel. Init
 * prepares one statement per kind of lookup and works out the ranges. Each frame getter then tries
 * the last frame it handed out, and on a miss runs its statement, copies the row into a new frame
 * and remembers that. Statements and remembered frames are shared by the calls without a lock, so
 * calls on one reader must not overlap.
 */
#include "compat/datavault/FileInfoReader.h"

#include "base/TextConvert.h"
#include "compat/datavault/Store.h"

#include <algorithm>

namespace Datavault {

namespace {

// Entries of a trigger or zero frame read with one query.
constexpr int64_t kEntriesPerFrame = 4096;

// Joins byte pairs with the low byte first: 0x34 0x12 becomes 0x1234. The blob must hold at least
// 2 * count bytes; with a count of 0 its pointer, which may be null, is not touched.
std::vector<uint16_t> Codes(std::pair<const uint8_t*, size_t> blob, size_t count)
{
    std::vector<uint16_t> v(count);
    for (size_t i = 0; i < count; ++i)
        v[i] = static_cast<uint16_t>(blob.first[2 * i] | (blob.first[2 * i + 1] << 8));
    return v;
}

// [first, first + count) when it fits in int64.
bool Range(int64_t first, size_t count, int64_t* end)
{
    // The size check comes first because a larger count would turn negative in the cast. On false,
    // *end may hold a wrapped value and must not be used.
    return count <= static_cast<size_t>(INT64_MAX) &&
           !__builtin_add_overflow(first, static_cast<int64_t>(count), end);
}

// The entry range [min(n), max(n) + 1) of a trigger or zero table; empty when the table is missing or empty.
void EntryRange(const store::Database& db, const char* sql, int64_t* first, int64_t* end)
{
    *first = *end = 0;
    auto s = db.Prepare(sql);
    // min() and max() over an empty table still return one row, of NULLs, so it is the type check
    // that detects emptiness.
    if (!s || !s->Step() || !s->IsInteger(0) || !s->IsInteger(1))
        return;
    const int64_t lo = s->Int64(0);
    int64_t hi = 0;
    // Entries 0 to 9 give [0, 10). A highest entry of INT64_MAX has no exclusive end, so the range
    // stays empty.
    if (__builtin_add_overflow(s->Int64(1), int64_t{1}, &hi) || hi <= lo)
        return;
    *first = lo;
    *end = hi;
}

} // namespace

// Defined here because the header only forward-declares Database and Statement, and unique_ptr
// needs the complete types to destroy them.
FileInfoReader::FileInfoReader() = default;
FileInfoReader::~FileInfoReader() = default;

bool FileInfoReader::Init(const std::wstring& file, IDataSet* set)
{
    m_set = set;
    // A frame remembered from a previous file would otherwise answer for the same index in the new
    // one.
    Clear();
    // Statements go before their database: sqlite3_close_v2 keeps a connection alive until its
    // last statement is finalized.
    m_frame.reset();
    m_block.reset();
    m_nextBlock.reset();
    m_trigger.reset();
    m_zero.reset();
    first_sample = end_sample = trigger_first = trigger_end = zero_first = zero_end = 0;
    m_db = std::make_unique<store::Database>();
    if (file.empty() || !m_db->Open(Utility::wstringToString(file, Utility::lenientConversion))) {
        m_db.reset();
        return false;
    }
    // Finds the nearest frame starting at or before the sample. It may end too early, so GetAt
    // still has to check that it covers the sample.
    m_frame = m_db->Prepare("SELECT first, codes FROM frame WHERE first <= ?1 ORDER BY first DESC LIMIT 1");
    m_block = m_db->Prepare(
        "SELECT first, maxima, minima FROM block WHERE first <= ?1 ORDER BY first DESC LIMIT 1");
    m_nextBlock = m_db->Prepare("SELECT first FROM block WHERE first > ?1 ORDER BY first LIMIT 1");
    m_trigger = m_db->Prepare("SELECT n, sample FROM trigger WHERE n >= ?1 ORDER BY n LIMIT ?2");
    m_zero = m_db->Prepare("SELECT n, sample FROM zero WHERE n >= ?1 ORDER BY n LIMIT ?2");
    // Only the frame table is required. Without one of the others its statement stays null, and
    // the matching getter returns null or false.
    if (!m_frame)
        return false;
    auto head = m_db->Prepare("SELECT first FROM frame ORDER BY first LIMIT 1");
    auto tail = m_db->Prepare("SELECT first, length(codes) FROM frame ORDER BY first DESC LIMIT 1");
    if (head && tail && head->Step() && tail->Step() && head->IsInteger(0) && tail->IsInteger(0)) {
        int64_t end = 0;
        // Two bytes make one code. A last frame starting at 1000 with 400 bytes ends the range at
        // 1200; gaps between earlier frames stay inside the range, so GetAt can return null there.
        const int64_t bytes = std::max<int64_t>(tail->Int64(1), 0);
        if (Range(tail->Int64(0), static_cast<size_t>(bytes / 2), &end) && end > head->Int64(0)) {
            first_sample = head->Int64(0);
            end_sample = end;
        }
    }
    EntryRange(*m_db, "SELECT min(n), max(n) FROM trigger", &trigger_first, &trigger_end);
    EntryRange(*m_db, "SELECT min(n), max(n) FROM zero", &zero_first, &zero_end);
    return true;
}

void FileInfoReader::Clear()
{
    m_lastFrame.reset();
    m_lastBlock.reset();
    m_lastTrigger.reset();
    m_lastZero.reset();
}

SampleFramePtr FileInfoReader::GetAt(const int64_t& sample)
{
    if (m_lastFrame && m_lastFrame->Covers(sample))
        return m_lastFrame;
    if (!m_frame)
        return nullptr;
    // SQLite refuses to bind to a statement that has been stepped and not reset.
    m_frame->Reset();
    m_frame->Bind(1, sample);
    SampleFramePtr result;
    if (m_frame->Step() && m_frame->IsInteger(0)) {
        const auto blob = m_frame->Blob(1);
        auto f = std::make_shared<SampleFrame>();
        f->first = m_frame->Int64(0);
        // With frames [0, 500) and [1000, 1200), sample 700 selects the first frame, which fails
        // this test, and the result is null.
        if (Range(f->first, blob.second / 2, &f->end) && f->Covers(sample)) {
            f->values = DataBufferContainer<uint16_t>::FromVector(Codes(blob, blob.second / 2));
            result = std::move(f);
        }
    }
    // The blob points into SQLite's memory and is valid only until this reset, so the codes must
    // be copied before it.
    m_frame->Reset();
    if (result)
        m_lastFrame = result;
    return result;
}

MinMaxFramePtr FileInfoReader::GetMinMaxValueAt(const int64_t& block)
{
    if (m_lastBlock && m_lastBlock->maxima.Covers(block))
        return m_lastBlock;
    if (!m_block)
        return nullptr;
    m_block->Reset();
    m_block->Bind(1, block);
    MinMaxFramePtr result;
    if (m_block->Step() && m_block->IsInteger(0)) {
        const auto maxima = m_block->Blob(1);
        const auto minima = m_block->Blob(2);
        // The shorter blob sets the length, so that both halves cover the same blocks: 200 and 180
        // bytes give 90 blocks.
        const size_t count = std::min(maxima.second, minima.second) / 2;
        auto f = std::make_shared<MinMaxValueDataFrame>();
        f->maxima.first = f->minima.first = m_block->Int64(0);
        if (Range(f->maxima.first, count, &f->maxima.end) && f->maxima.Covers(block)) {
            f->minima.end = f->maxima.end;
            f->maxima.values = DataBufferContainer<uint16_t>::FromVector(Codes(maxima, count));
            f->minima.values = DataBufferContainer<uint16_t>::FromVector(Codes(minima, count));
            result = std::move(f);
        }
    }
    m_block->Reset();
    if (result)
        m_lastBlock = result;
    return result;
}

// Looks only at where frames start: from a block inside a frame it jumps to the next frame, not to
// block + 1. *next is left alone on false.
bool FileInfoReader::NextBlockAfter(int64_t block, int64_t* next)
{
    if (!m_nextBlock)
        return false;
    m_nextBlock->Reset();
    m_nextBlock->Bind(1, block);
    const bool found = m_nextBlock->Step() && m_nextBlock->IsInteger(0);
    if (found)
        *next = m_nextBlock->Int64(0);
    m_nextBlock->Reset();
    return found;
}

EntryFramePtr FileInfoReader::ReadEntries(store::Statement* stmt, int64_t entry)
{
    if (!stmt)
        return nullptr;
    stmt->Reset();
    stmt->Bind(1, entry);
    stmt->Bind(2, kEntriesPerFrame);
    std::vector<uint64_t> values;
    // Entries are numbered without gaps; a frame is the run from the entry asked for up to the first gap.
    while (stmt->Step()) {
        int64_t expected = 0;
        // Asked for 5 with rows 5, 6 and 8, this keeps 5 and 6 and the frame is [5, 7). If entry 5
        // itself is missing, the first row already differs and the result is null.
        if (__builtin_add_overflow(entry, static_cast<int64_t>(values.size()), &expected) ||
            !stmt->IsInteger(0) || stmt->Int64(0) != expected)
            break;
        values.push_back(static_cast<uint64_t>(stmt->Int64(1)));
    }
    stmt->Reset();
    if (values.empty())
        return nullptr;
    auto f = std::make_shared<EntryFrame>();
    f->first = entry;
    if (!Range(entry, values.size(), &f->end))
        return nullptr;
    f->values = DataBufferContainer<uint64_t>::FromVector(std::move(values));
    return f;
}

// Frames begin at the entry asked for, so a forward walk needs one query per full frame, while a
// step back before the frame's start reads again. A failed read keeps the previous frame.
EntryFramePtr FileInfoReader::GetTriggerFrameAt(const int64_t& entry)
{
    if (m_lastTrigger && m_lastTrigger->Covers(entry))
        return m_lastTrigger;
    if (auto f = ReadEntries(m_trigger.get(), entry))
        m_lastTrigger = f;
    else
        return nullptr;
    return m_lastTrigger;
}

EntryFramePtr FileInfoReader::GetZeroFrameAt(const int64_t& entry)
{
    if (m_lastZero && m_lastZero->Covers(entry))
        return m_lastZero;
    if (auto f = ReadEntries(m_zero.get(), entry))
        m_lastZero = f;
    else
        return nullptr;
    return m_lastZero;
}

} // namespace Datavault
