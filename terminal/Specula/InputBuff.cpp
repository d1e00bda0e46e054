/*
 * Keeps a one-place mailbox between the thread that delivers spectrum updates and the one that
 * draws them. Push copies the arrays of an update into a newly allocated FftFrame and parks it;
 * Take hands the parked frame over and empties the place, and until then further updates are
 * dropped and counted. CreateHeap has to come first, as both refuse while the ready flag is down.
 * The free functions work on a taken frame or on plain values: LinesOf cuts a line range out of
 * one array, FetchLines copies it as doubles, and TenLargest picks the strongest lines.
 */
#include "terminal/Specula/InputBuff.h"

#include "base/records/QwData.h"
#include "base/records/QwDataEx.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

const float FftFrame::kNoValues = 0.0f;

// The span points into the frame's own value block, so it must not outlive the frame. A source the
// frame doesn't hold gives an empty span.
std::span<const float> FftFrame::Array(const FftSource& source) const
{
    const Record* record = nullptr;
    std::size_t which = 0;
    switch (source.function) {
    case 1:
    case 2:
    case 3:
    case 4:
        if (source.element < elements.size())
            record = &elements[source.element];
        which = static_cast<std::size_t>(source.function - 1);
        break;
    case 5:
    case 6:
        if (hasMotor)
            record = &motor;
        which = static_cast<std::size_t>(source.function - 5);
        break;
    case 7:
    case 8:
        if (source.element < groups.size())
            record = &groups[source.element];
        which = static_cast<std::size_t>(source.function - 7);
        break;
    default:
        break;
    }
    // A negative offset marks an array the update did not bring, so it must be tested before the
    // offset is added to the pointer.
    if (!record || record->at[which] < 0 || record->count == 0)
        return {};
    return {values.get() + record->at[which], record->count};
}

// Allocates nothing: it raises the ready flag and returns true only if the flag was down, so a
// second call without DestroyHeap between returns false.
bool CInputBuff::CreateHeap()
{
    return !m_ready.exchange(true);
}

void CInputBuff::DestroyHeap()
{
    // Cleared before the lock is taken, so that calls arriving from here on are turned away while
    // the parked frame is freed.
    m_ready = false;
    std::lock_guard lock(m_lock);
    m_pending.reset();
    m_offered = 0;
    m_dropped = 0;
}

bool CInputBuff::Push(const QW_DATA_HDR* header, const QW_DATA* wave, const QW_DATA_EX* spectrum)
{
    if (!header || !wave || !spectrum || m_elements == 0 || !m_ready)
        return false;
    ++m_offered;
    {
        // Testing the place first saves the whole copy when the last frame is still waiting. The
        // lock is let go again before the copying, so Take is not held up by it.
        std::lock_guard lock(m_lock);
        if (m_pending) {
            ++m_dropped;
            return false;
        }
    }
    const QW_DATA_EX& ex = *spectrum;
    // The arrays the update holds: a count beyond its array's room reads as no array at all.
    using Arrays = std::array<records::Array<float>, 4>;
    const auto arraysOf = [](auto get, std::size_t n) {
        Arrays a;
        for (std::size_t k = 0; k < n; ++k)
            a[k] = get(k);
        return a;
    };
    // The smaller of the configured count and the update's own, so that neither side's count leads
    // to reading an element the update lacks.
    const std::uint32_t elements = std::min(m_elements.load(), ex.elements());
    const std::uint32_t groups = std::min({m_groups.load(), ex.groups(), ex.get(qwdataex::fft_group_count)});
    std::vector<Arrays> elementArrays, groupArrays;
    elementArrays.reserve(elements);
    for (std::uint32_t e = 0; e < elements; ++e)
        elementArrays.push_back(arraysOf(
            [&](std::size_t k) {
                return ex.get(qwdataex::fft_channel(static_cast<QwFftChannelArray>(k)), e);
            },
            4));
    const bool motor = ex.get(qwdataex::fft_motor_count, 0).value_or(0) != 0;
    const Arrays motorArrays =
        arraysOf([&](std::size_t k) { return ex.get(qwdataex::fft_motor(static_cast<QwFftMotorArray>(k))); },
                 motor ? 2 : 0);
    groupArrays.reserve(groups);
    for (std::uint32_t j = 0; j < groups; ++j)
        groupArrays.push_back(arraysOf(
            [&](std::size_t k) { return ex.get(qwdataex::fft_group(static_cast<QwFftGroupArray>(k)), j); },
            2));

    // Sizes are summed first so that one block holds all the arrays. The cap per array here must
    // match the one in fill, or the copy would run past the block.
    std::uint64_t total = 0;
    const auto measure = [&total](const Arrays& a) {
        for (const auto& array : a)
            total += std::min<std::uint64_t>(array.size(), FftFrame::kMaxLines);
    };
    for (const Arrays& a : elementArrays)
        measure(a);
    measure(motorArrays);
    for (const Arrays& a : groupArrays)
        measure(a);

    auto frame = std::unique_ptr<FftFrame>(new (std::nothrow) FftFrame);
    // An update without lines still gets one float, so a null pointer here means that the
    // allocation failed.
    if (frame)
        frame->values.reset(new (std::nothrow) float[total ? total : 1]);
    if (!frame || !frame->values) {
        ++m_dropped;
        return false;
    }
    frame->valueCount = total;
    float* out = frame->values.get();
    std::int64_t at = 0;
    // Lays the arrays end to end and notes where each starts. With lengths 8, 0 and 6 from
    // position 0, the offsets are 0, none and 8, the next record starts at 14, and the count goes
    // up to 8 and is then cut to 6.
    const auto fill = [&](const Arrays& a, FftFrame::Record& record) {
        for (std::size_t k = 0; k < a.size(); ++k) {
            const std::size_t n = std::min<std::size_t>(a[k].size(), FftFrame::kMaxLines);
            if (n == 0)
                continue;
            record.count = std::max(record.count, static_cast<std::uint32_t>(n));
            record.at[k] = at;
            for (std::size_t i = 0; i < n; ++i)
                out[at + static_cast<std::int64_t>(i)] = a[k].value(i);
            at += static_cast<std::int64_t>(n);
        }
        // Arrays of one record share its count: one shorter than the others is read only as far as it goes.
        for (std::size_t k = 0; k < a.size(); ++k)
            if (record.at[k] >= 0 && a[k].size() < record.count)
                record.count = static_cast<std::uint32_t>(a[k].size());
    };
    frame->elements.resize(elements);
    for (std::uint32_t e = 0; e < elements; ++e)
        fill(elementArrays[e], frame->elements[e]);
    frame->hasMotor = motor;
    fill(motorArrays, frame->motor);
    frame->groups.resize(groups);
    for (std::uint32_t j = 0; j < groups; ++j)
        fill(groupArrays[j], frame->groups[j]);
    frame->triggerEvent = wave->get(qwdata::flag);
    frame->triggerPosition = static_cast<std::int32_t>(wave->get(qwdata::trigger_pos));

    std::lock_guard lock(m_lock);
    if (m_pending) { // only this thread pushes; kept for a second producer's sake
        ++m_dropped;
        return false;
    }
    m_pending = std::move(frame);
    return true;
}

bool CInputBuff::Take(std::unique_ptr<FftFrame>* frame)
{
    if (!frame || !m_ready)
        return false;
    // Moving the frame out gives the caller ownership and frees the place for the next Push. With
    // nothing waiting, the caller's pointer is left as it was.
    std::lock_guard lock(m_lock);
    if (!m_pending)
        return false;
    *frame = std::move(m_pending);
    return true;
}

double CInputBuff::GetDropRatio()
{
    // Read once, so that the zero test and the division use the same number. One drop in four
    // offers gives 0.25.
    const std::uint64_t offered = m_offered;
    return offered == 0 ? 0.0 : static_cast<double>(m_dropped.load()) / static_cast<double>(offered);
}

std::span<const float> LinesOf(const FftFrame& frame, const FftSource& source, std::uint32_t start,
                               std::uint32_t end)
{
    if (start >= end || source.function < 1 || source.function > 8)
        return {};
    const std::span<const float> array = frame.Array(source);
    if (array.size() <= start)
        return {};
    const std::size_t last = std::min<std::size_t>(end, array.size() - 1);
    return array.subspan(start, last - start + 1);
}

std::size_t FetchLines(const FftFrame& frame, const FftSource& source, std::uint32_t start, std::uint32_t end,
                       std::vector<double>& buffer)
{
    const std::span<const float> lines = LinesOf(frame, source, start, end);
    // The buffer grows but never shrinks, so that it can be reused; values past the returned count
    // are left from earlier calls.
    if (buffer.size() < lines.size())
        buffer.resize(lines.size());
    std::copy(lines.begin(), lines.end(), buffer.begin());
    return lines.size();
}

TenLines TenLargest(const double* values, std::size_t count)
{
    TenLines out;
    // Ten values or fewer give the default result, which also keeps the first fill of the heap
    // within the array.
    if (!values || count <= 10)
        return out;
    struct Entry {
        double value;
        std::uint32_t line;
    };
    // A min-heap of the ten largest so far: the smallest on top, replaced only by a strictly larger value.
    // A line that is no number ranks below every value, so that it never orders the heap nor stays in it
    // while a value can take its place.
    const auto rank = [](double v) { return std::isnan(v) ? -std::numeric_limits<double>::infinity() : v; };
    std::array<Entry, 10> heap;
    for (std::uint32_t i = 0; i < 10; ++i)
        heap[i] = {rank(values[i]), i};
    // Among equal values the later line counts as the smaller, so it is the first to be replaced
    // and is listed last.
    const auto greater = [](const Entry& a, const Entry& b) {
        return a.value > b.value || (a.value == b.value && a.line < b.line);
    };
    std::make_heap(heap.begin(), heap.end(), greater);
    for (std::size_t i = 10; i < count; ++i) {
        if (heap.front().value < rank(values[i])) {
            std::pop_heap(heap.begin(), heap.end(), greater);
            // The raw value can be stored without rank: a NaN ranks as minus infinity and never
            // passes the strict test above.
            heap.back() = {values[i], static_cast<std::uint32_t>(i)};
            std::push_heap(heap.begin(), heap.end(), greater);
        }
    }
    // Largest first; equal values by line.
    std::sort(heap.begin(), heap.end(), greater);
    for (std::size_t k = 0; k < 10; ++k) {
        out.lines[k] = heap[k].line;
        // Read from the input again, since the heap may hold minus infinity in place of a NaN.
        out.values[k] = values[heap[k].line];
    }
    return out;
}
