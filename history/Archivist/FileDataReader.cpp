/*
 * Answers questions about one recorded channel: its samples as 16-bit codes, the extremes of a
 * range, and its trigger and zero entries. The data comes in frames from a FileInfoReader, and the
 * reader keeps the last frame of each kind, so that neighbouring requests need no new lookup. The
 * two pushers work apart from those caches: they cut a request into points of m_samples samples,
 * turn codes into values with a translator and hand these to a receiver. Ranges are half-open,
 * except in the trigger search, whose end counts.
 */
#include "history/Archivist/FileDataReader.h"

#include "history/Archivist/HistoryDataSetUnionReader.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace Datavault {

namespace {

// Copies the code's two bytes in the machine's own order; memcpy is used because a byte pointer
// promises no alignment for a uint16_t. A null out is skipped.
void WriteCode(uint8_t* out, uint16_t code)
{
    if (out)
        std::memcpy(out, &code, sizeof code);
}

// The translator the union made for the data set, or one on the channel's own coefficient when the request
// carries none.
const DataTranslator* TranslatorFor(const DataFreshInfo* info, IDataSet* set, DataTranslator& fallback,
                                    double coefficient)
{
    // The result may point at fallback, so the caller must keep that object alive as long as it
    // translates. The container's first translator wins when there is one.
    if (info->translators) {
        if (DataTranslatorContainer* c = info->translators->GetDataTranslator(set)) {
            if (const DataTranslator* t = c->begin())
                return t;
        }
    }
    fallback.SetIndexRange(info->first, info->second);
    fallback.SetCoefficient(&coefficient);
    return &fallback;
}

// The part of [begin, end) the channel holds; a request reaching outside it is logged, and only its part
// inside is read.
bool ClampToChannel(const FileInfoReader* reader, int64_t& begin, int64_t& end)
{
    if (!reader)
        return false;
    if (begin < reader->first_sample || end > reader->end_sample)
        basekit::CheckLog("begin_index>=GetBeginIndex() && end_index<=GetEndIndex()");
    // With a channel of [100, 500), a request of [50, 300) becomes [100, 300), while [600, 700)
    // becomes [600, 500) and is refused as empty.
    begin = std::max(begin, reader->first_sample);
    end = std::min(end, reader->end_sample);
    return begin < end;
}

// Code at a sample through a frame kept between calls.
bool CodeAt(FileInfoReader* reader, SampleFramePtr& frame, int64_t sample, uint16_t* code)
{
    // Only a sample outside the kept frame costs a lookup. After a failed one the frame is null,
    // so the next call asks again.
    if (!frame || !frame->Covers(sample)) {
        frame = reader->GetAt(sample);
        if (!frame)
            return false;
    }
    return frame->GetAt(sample, code);
}

} // namespace

// Pushes one minimum and maximum for each point of p samples. At most kSampleCount samples of a
// point are read, evenly spaced, so for long points the extremes are those of the samples picked.
void FileMinMaxDataPusher::PushData(DataFreshInfo* info, MinMaxData* receiver)
{
    if (!info || !receiver || m_samples < 1)
        return;
    int64_t begin = info->first;
    int64_t end = info->second;
    if (!ClampToChannel(m_info, begin, end))
        return;
    DataTranslator fallback;
    const DataTranslator* translator = TranslatorFor(info, m_info->DataSet(), fallback, m_coefficient);
    const int64_t p = m_samples;
    // Whole points of p samples, at least one for a range shorter than a point.
    const int64_t points = std::max<int64_t>((end - begin) / p, 1);
    // For p = 10 * kSampleCount the stride is 10 and kSampleCount samples are read; for p below
    // kSampleCount the stride is 1 and all p are read.
    const int64_t stride = p < FileDataReader::kSampleCount ? 1 : p / FileDataReader::kSampleCount;
    const int64_t group = p < FileDataReader::kSampleCount ? p : FileDataReader::kSampleCount;
    SampleFramePtr frame;
    for (int64_t n = 0; n < points; ++n) {
        const int64_t start = begin + n * p;
        double minimum = std::numeric_limits<double>::infinity();
        double maximum = -std::numeric_limits<double>::infinity();
        bool any = false;
        for (int64_t k = 0; k < group; ++k) {
            const int64_t sample = start + k * stride;
            // Only the single point of a range shorter than p can get here; its extremes then come
            // from the samples there are.
            if (sample >= end)
                break;
            uint16_t code = 0;
            if (!CodeAt(m_info, frame, sample, &code))
                return; // a missing frame ends the push with the points pushed so far
            const double v = translator->Translate(code);
            minimum = std::min(minimum, v);
            maximum = std::max(maximum, v);
            any = true;
        }
        if (!any)
            return;
        receiver->PushMinMax(minimum, maximum);
    }
}

// Pushes the first sample of each point, with no averaging. For [100, 1000) and p = 250 there are
// 900 / 250 = 3 points, read at 100, 350 and 600; the rest from 850 on gives none. A frame that
// cannot be had ends the push.
void FileInterpolateDataPusher::PushData(DataFreshInfo* info, InterpolateData* receiver)
{
    if (!info || !receiver || m_samples < 1)
        return;
    int64_t begin = info->first;
    int64_t end = info->second;
    if (!ClampToChannel(m_info, begin, end))
        return;
    DataTranslator fallback;
    const DataTranslator* translator = TranslatorFor(info, m_info->DataSet(), fallback, m_coefficient);
    const int64_t p = m_samples;
    const int64_t points = std::max<int64_t>((end - begin) / p, 1);
    SampleFramePtr frame;
    for (int64_t k = 0; k < points; ++k) {
        uint16_t code = 0;
        if (!CodeAt(m_info, frame, begin + k * p, &code))
            return;
        receiver->PushValue(translator->Translate(code));
    }
}

void FileDataRangeGenerator::GenerateTranslator(const std::pair<int64_t, int64_t>& range,
                                                DataTranslatorContainer* container)
{
    if (!container)
        return;
    // The translator is handed over to the container; nothing here deletes it.
    auto* t = new DataTranslator();
    t->SetIndexRange(range.first, range.second);
    t->SetCoefficient(&m_coefficient);
    container->Push(t);
}

// A null set leaves m_info null and the coefficient 1.0. Both pushers are built from m_info, so
// the class must declare it before them: members are initialised in order of declaration.
FileDataReader::FileDataReader(FileDataSet* set)
    : m_info(set ? set->InfoReader() : nullptr),
      m_minMax(m_info, set ? set->Description().GetCoefficient() : 1.0),
      m_interpolate(m_info, set ? set->Description().GetCoefficient() : 1.0),
      m_generator(set ? set->Description().GetCoefficient() : 1.0)
{
}

FileDataReader::~FileDataReader() = default;

int64_t FileDataReader::GetBeginIndex()
{
    // Without a channel both ends are 0, an empty range, so the range checks refuse a request
    // before m_info is used.
    return m_info ? m_info->first_sample : 0;
}

int64_t FileDataReader::GetEndIndex()
{
    return m_info ? m_info->end_sample : 0;
}

bool FileDataReader::GetAt(int64_t index, uint8_t* out)
{
    // On failure out keeps what it held.
    uint16_t code = 0;
    if (!GetAt(index, &code))
        return false;
    WriteCode(out, code);
    return true;
}

// Serves a sample from the cached frame, or fetches the frame that holds it. The cache is replaced
// only once the new frame is known to cover the index, so a failed request leaves the old one
// usable. Values are counted from the frame's start: index 1005 in a frame starting at 1000 is
// value 5.
bool FileDataReader::GetAtSlow(int64_t index, uint16_t* out)
{
    if (m_dataCache && m_dataCache->Covers(index))
        return m_dataCache->values.GetAt(index - m_dataCache->first, out);
    if (!(index >= GetBeginIndex() && index < GetEndIndex())) {
        basekit::CheckLog("i64Index>=GetBeginIndex() && i64Index<GetEndIndex()");
        return false;
    }
    SampleFramePtr frame = m_info->GetAt(index);
    if (!frame || !frame->Covers(index))
        return false;
    m_dataCache = std::move(frame);
    // These three describe the cached frame and must change together with it. Without flat codes
    // the end equals the first, so no index falls inside.
    m_codes = m_dataCache->values.Flat();
    m_codesFirst = m_dataCache->first;
    m_codesEnd = m_codes ? m_dataCache->end : m_dataCache->first;
    return m_dataCache->values.GetAt(index - m_dataCache->first, out);
}

// Blocks are numbered over the whole channel, as sample / kGranularity, so no frame start is
// subtracted here. The cached frame carries minima and maxima together, and GetMaxValueAt can use
// the one fetched here.
bool FileDataReader::GetMinValueAt(int64_t block, uint16_t* out)
{
    if (!m_info)
        return false;
    if (!m_minMaxCache || !m_minMaxCache->minima.Covers(block)) {
        MinMaxFramePtr frame = m_info->GetMinMaxValueAt(block);
        if (!frame || !frame->minima.Covers(block))
            return false;
        m_minMaxCache = std::move(frame);
    }
    return m_minMaxCache->minima.GetAt(block, out);
}

bool FileDataReader::GetMaxValueAt(int64_t block, uint16_t* out)
{
    if (!m_info)
        return false;
    if (!m_minMaxCache || !m_minMaxCache->maxima.Covers(block)) {
        MinMaxFramePtr frame = m_info->GetMinMaxValueAt(block);
        if (!frame || !frame->maxima.Covers(block))
            return false;
        m_minMaxCache = std::move(frame);
    }
    return m_minMaxCache->maxima.GetAt(block, out);
}

// Finds the extremes in one of three ways by the width of the range: each sample, a few spaced
// samples, or the stored extremes of blocks. A null pointer means that side is not wanted.
void FileDataReader::RangeExtremes(int64_t begin, int64_t end, uint16_t* minimum, uint16_t* maximum)
{
    // Starting values that the first code replaces. If nothing is read, or the range is refused,
    // they are what the caller gets: a minimum of 0xFFFF above a maximum of 0.
    uint16_t lo = 0xFFFF;
    uint16_t hi = 0;
    auto take = [&](uint16_t v) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    };
    if (!(begin >= GetBeginIndex() && end <= GetEndIndex() && begin < end)) {
        basekit::CheckLog(
            "begin_index>=GetBeginIndex() && end_index<=GetEndIndex() && begin_index<end_index");
    } else {
        const int64_t n = end - begin;
        uint16_t v = 0;
        // Must stay apart from the next case: under four samples n / 4 is 0 and its loop would
        // never advance.
        if (n < 4) {
            for (int64_t i = begin; i < end; ++i)
                if (GetAt(i, &v))
                    take(v);
        } else if (n < 64) {
            // Reads four to seven samples: n = 63 gives a stride of 15 and the offsets 0, 15, 30,
            // 45 and 60.
            const int64_t stride = n / 4;
            for (int64_t i = begin; i < end; i += stride)
                if (GetAt(i, &v))
                    take(v);
        } else {
            // Whole blocks: the samples of the first block before begin count, a partial last block does not.
            const int64_t b = begin / kGranularity;
            // A range lying inside block 2 has b = 2 and end / kGranularity = 2; b + 1 makes sure
            // that block is still read.
            const int64_t e = std::max(b + 1, end / kGranularity);
            // Blocks no frame holds are stepped over, so a channel whose frames lie far apart costs its
            // frames, not the width of its range.
            for (int64_t k = b; k < e;) {
                const bool held = minimum ? GetMinValueAt(k, &v) : GetMaxValueAt(k, &v);
                if (held) {
                    take(v);
                    if (minimum && maximum && GetMaxValueAt(k, &v))
                        take(v);
                    // NextBlockAfter moves k itself. It has to give a block beyond k for the loop
                    // to end; one at or past e ends it at once.
                    ++k;
                } else if (!m_info || !m_info->NextBlockAfter(k, &k)) {
                    break;
                }
            }
        }
    }
    if (minimum)
        *minimum = lo;
    if (maximum)
        *maximum = hi;
}

void FileDataReader::GetMinValue(const int64_t& begin, const int64_t& end, uint8_t* out)
{
    uint16_t lo = 0;
    RangeExtremes(begin, end, &lo, nullptr);
    WriteCode(out, lo);
}

void FileDataReader::GetMaxValue(const int64_t& begin, const int64_t& end, uint8_t* out)
{
    uint16_t hi = 0;
    RangeExtremes(begin, end, nullptr, &hi);
    WriteCode(out, hi);
}

void FileDataReader::GetMinAndMaxValue(const int64_t& begin, const int64_t& end, uint8_t* minOut,
                                       uint8_t* maxOut)
{
    uint16_t lo = 0;
    uint16_t hi = 0;
    // One pass serves both sides, with the minimum and maximum of a block normally coming from the
    // same cached frame.
    RangeExtremes(begin, end, &lo, &hi);
    WriteCode(minOut, lo);
    WriteCode(maxOut, hi);
}

// The entries in [first, end), so 10 and 25 give 15. A reversed range or an overflowing difference
// counts as 0, and a count too large for int is capped.
int FileDataReader::Count(int64_t first, int64_t end)
{
    int64_t n = 0;
    if (__builtin_sub_overflow(end, first, &n) || n <= 0)
        return 0;
    return static_cast<int>(std::min<int64_t>(n, std::numeric_limits<int>::max()));
}

int FileDataReader::GetTriggerDataCount()
{
    return m_info ? Count(m_info->trigger_first, m_info->trigger_end) : 0;
}

int FileDataReader::GetZeroDataCount()
{
    return m_info ? Count(m_info->zero_first, m_info->zero_end) : 0;
}

// Entry 3 of a channel whose first number is 1000 is looked up as 1003. Triggers and zeros use
// separate caches, and the caller must pass the one that matches zero. A failed lookup keeps the
// old frame.
bool FileDataReader::ReadEntry(EntryFramePtr& cache, bool zero, int64_t entry, uint64_t* out)
{
    if (!m_info)
        return false;
    // Entries are counted from the first entry number of the channel.
    int64_t number = 0;
    if (__builtin_add_overflow(zero ? m_info->zero_first : m_info->trigger_first, entry, &number))
        return false;
    if (!cache || !cache->Covers(number)) {
        EntryFramePtr frame = zero ? m_info->GetZeroFrameAt(number) : m_info->GetTriggerFrameAt(number);
        if (!frame || !frame->Covers(number))
            return false;
        cache = std::move(frame);
    }
    return cache->GetAt(number, out);
}

bool FileDataReader::GetTriggerDataAt(int entry, int64_t* out)
{
    // The count is 0 without a channel, so that case is refused here too. A null out only tests
    // whether the entry can be read.
    if (!(entry >= 0 && entry < GetTriggerDataCount())) {
        basekit::CheckLog("index< GetTriggerDataCount()");
        return false;
    }
    uint64_t v = 0;
    if (!ReadEntry(m_triggerCache, false, entry, &v))
        return false;
    if (out)
        *out = static_cast<int64_t>(v);
    return true;
}

bool FileDataReader::GetZeroDataAt(int entry, int64_t* out)
{
    if (!(entry >= 0 && entry < GetZeroDataCount())) {
        basekit::CheckLog("index< GetZeroDataCount()");
        return false;
    }
    uint64_t v = 0;
    if (!ReadEntry(m_zeroCache, true, entry, &v))
        return false;
    if (out)
        *out = static_cast<int64_t>(v);
    return true;
}

// Binary search for the first trigger at or after begin; it relies on the trigger values
// ascending. For triggers 100, 200, 300 and begin 150 it tries entry 1, then entry 0, and settles
// on entry 1.
bool FileDataReader::FindTriggerIndexInRange(const int64_t& begin, const int64_t& end,
                                             std::pair<int64_t, int64_t>* out)
{
    const int count = GetTriggerDataCount();
    if (count <= 0)
        return false;
    int64_t first = 0;
    int64_t len = count;
    while (len > 0) {
        const int64_t half = len / 2;
        const int64_t mid = first + half;
        int64_t v = 0;
        GetTriggerDataAt(static_cast<int>(mid), &v);
        if (v < begin) {
            first = mid + 1;
            len = len - half - 1;
        } else {
            len = half;
        }
    }
    if (first >= count)
        return false;
    int64_t value = 0;
    GetTriggerDataAt(static_cast<int>(first), &value);
    if (out)
        *out = {first, value};
    // The end is inclusive. With begin 150 and end 180 the answer is false, yet out already holds
    // {1, 200}, so callers must go by the result.
    return value <= end;
}

void FileDataReader::UpdateData()
{
    // Calls the observers only; no data is read and no cache is touched here.
    m_observers.ForEach([](DataSetObserver& o) { o.OnDataUpdated(); });
}

} // namespace Datavault
