/*
 * Cuts a recorder history into numbered records and turns the current one into a frame.
 * CreateMXRRecordSet builds the set and runs Open, which binds readers to the channels, works out
 * decimation and record count and allocates value arrays for the elements in use. ReadCurrentFrame
 * then calls Pass twice per element, for the current and for the voltage, and Pass has the
 * channel's pusher deliver decimated values into the element's receiver. The filled arrays go to
 * the borrowed IMXRCalculation, which completes the frame. MoveNext, SetCurrentIndex and
 * ReadCurrentFrame share the current index, and reading does not advance it.
 */
#include "app/record/MXRRecordSet.h"

#include "app/record/Frame.h"
#include "base/RefCounter.h"
#include "history/Archivist/FileDataReader.h"
#include "history/Archivist/HistoryDataSetUnionReader.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace record {

namespace {

// Takes a channel's decimated values into one of its element's arrays: the voltage array unscaled, the
// current array times the element's current ratio; at most one record's worth.
class RecvMXRData final : public Datavault::IDataReader::InterpolateDataPusher::InterpolateData {
public:
    double* voltage = nullptr;
    double* current = nullptr;
    uint32_t count = 0;
    double scale = 1.0;
    // One receiver serves both channels of an element in turn, so this flag has to be set before
    // each pass; scale matters for the current pass alone.
    bool toVoltage = false;

    void PushValue(double value) override
    {
        // Values beyond 10000 are dropped, because both target arrays hold exactly
        // kMXRValuesPerRecord entries.
        if (count >= kMXRValuesPerRecord)
            return;
        if (toVoltage)
            voltage[count++] = value;
        else
            current[count++] = value * scale;
    }
};

struct Channel {
    Datavault::IDataSet* set = nullptr;
    basekit::ScopedRef<Datavault::IDataReader> reader;
    Datavault::IDataReader::InterpolateDataPusher* pusher = nullptr;
    double range = 0.0;
    // The channel's samples are the half-open range from begin to end, so end - begin is its
    // length.
    int64_t begin = 0;
    int64_t end = 0;
};

class MXRRecordSet final : public IRecordSet, public Utility::RefCounter {
public:
    MXRRecordSet(IMXRCalculation* calculation, AdoptDeviceInfo adopt)
        : m_calculation(calculation), m_adopt(std::move(adopt))
    {
    }

    int Open(const wchar_t* path, const QwInfo* info, const MXRElementMap& elements);

    uint32_t GetRecordCount() override { return m_recordCount; }
    uint32_t GetCurrentIndex() override { return m_index; }
    int SetCurrentIndex(uint32_t index) override
    {
        // A refused index leaves the position as it was: with 3 records, 2 is accepted and 3 is
        // not.
        if (index >= m_recordCount)
            return 0;
        m_index = index;
        return 1;
    }
    int MoveNext() override
    {
        if (m_recordCount == 0)
            return 0; // nowhere to go
        // The step wraps: with 3 records, index 2 goes to 0. A loop over the recording must
        // therefore count records, since a return of 1 does not mean that the end is still ahead.
        m_index = (m_index + 1) % m_recordCount;
        return 1;
    }
    QW_FRAME* ReadCurrentFrame() override;
    void Release() override { Utility::RefCounter::Release(); }
    uint32_t GetVersion() override { return 1; }
    // The callback receives the address of the set's own copy, which by then carries the element
    // flags and ranges that Open wrote.
    int ReadHeader() override { return m_adopt && m_info ? m_adopt(&*m_info) : 0; }

    int Decimation() const { return m_decimation; }

private:
    ~MXRRecordSet() override
    {
        // The readers go before the union that owns their data sets.
        for (Channel& c : m_channels)
            c.reader = {};
    }
    // Pushes channel ch's part of record k into the receiver; the count of values it took.
    uint32_t Pass(int ch, uint32_t k, RecvMXRData& receiver);

    IMXRCalculation* m_calculation;
    AdoptDeviceInfo m_adopt;
    std::optional<QwInfo> m_info;
    MXRElementMap m_elements{};
    basekit::ScopedRef<Datavault::HistoryDataSetUnionReader> m_history;
    std::array<Channel, kMXRChannels> m_channels;
    double m_sampleRate = 0.0;
    int m_decimation = 1;
    uint32_t m_recordCount = 0;
    uint32_t m_index = 0;
    // Empty for an element that takes no part, which is what ReadCurrentFrame tests. The arrays
    // are sized once in Open, so the pointers the receivers keep into them stay valid.
    std::array<std::vector<double>, kMXRElements> m_voltage;
    std::array<std::vector<double>, kMXRElements> m_current;
    std::array<RecvMXRData, kMXRElements> m_receivers;
    // Every read returns the address of this one frame, so a later read overwrites what an earlier
    // pointer shows.
    QW_FRAME m_frame;
};

int MXRRecordSet::Open(const wchar_t* path, const QwInfo* info, const MXRElementMap& elements)
{
    // Without device information or elements there is nothing to open the recording for.
    if (!info || info->channel() == 0)
        return kRecordSetNoDeviceInfo;
    m_info = *info;
    m_elements = elements;
    m_history =
        basekit::ScopedRef<Datavault::HistoryDataSetUnionReader>(new Datavault::HistoryDataSetUnionReader());
    if (!path || !m_history->Init(path))
        return kRecordSetNoHistory;

    int64_t longest = 0;
    auto it = m_history->GetIterator();
    while (it->HasNext()) {
        Datavault::IDataSet* set = it->Next();
        Datavault::IDataSourceDescription* des = set ? set->GetDataSourceDescription() : nullptr;
        if (!des)
            continue;
        const int index = des->GetChannelIndex();
        if (index < 0 || index >= kMXRChannels)
            continue; // a channel the recorder does not have takes no part
        Channel& c = m_channels[static_cast<size_t>(index)];
        c.set = set;
        c.reader = basekit::ScopedRef<Datavault::IDataReader>(set->CreateDataReader());
        c.pusher = c.reader->GetInterpolatePusher();
        c.range = des->GetCoefficient();
        c.begin = c.reader->GetBeginIndex();
        c.end = c.reader->GetEndIndex();
        m_sampleRate = des->GetSampleRate();
        m_decimation = MXRDecimation(m_sampleRate);
        c.pusher->SetSamplesPerPoint(m_decimation);
        longest = std::max(longest, c.end - c.begin);
    }
    // Every record but the last spans 10000 values; the last holds what is left.
    const int64_t span = int64_t{kMXRValuesPerRecord} * m_decimation;
    // Rounds up so that a partial record counts. For example, 250000 samples at a decimation of 10
    // give a span of 100000 and 3 records, the last with 50000 samples or 5000 values.
    const int64_t records = longest > 0 ? (longest + span - 1) / span : 0;
    m_recordCount = static_cast<uint32_t>(std::min<int64_t>(records, UINT32_MAX));

    const auto extRatio = m_info->get(qwinfo::ext_ratio);
    for (int j = 0; j < kMXRElements; ++j) {
        const auto ju = static_cast<size_t>(j);
        // Cleared first, so an element that the test below skips is reported as absent; one in use
        // needs its enable byte and a reader for both channels.
        m_info->set(qwinfo::card_exist, ju, int8_t{0});
        const uint8_t u = m_elements.entries[j][0];
        const uint8_t i = m_elements.entries[j][1];
        if (m_elements.entries[j][2] == 0 || u >= kMXRChannels || i >= kMXRChannels ||
            !m_channels[u].reader || !m_channels[i].reader)
            continue;
        m_voltage[ju].assign(kMXRValuesPerRecord, 0.0);
        m_current[ju].assign(kMXRValuesPerRecord, 0.0);
        m_info->set(qwinfo::card_exist, ju, int8_t{1});
        m_receivers[ju].voltage = m_voltage[ju].data();
        m_receivers[ju].current = m_current[ju].data();
        m_info->set(qwinfo::v_range, ju, static_cast<float>(m_channels[u].range));
        // The current range takes the same ratio as the current values in ReadCurrentFrame, so
        // both stay in one unit: range 5 with ratio 2 gives 10, and a value of 1.5 becomes 3.
        m_info->set(qwinfo::c_range, ju, static_cast<float>(m_channels[i].range * extRatio.value(ju, 1.0)));
    }
    if (m_calculation)
        m_calculation->SetSampleRate(m_sampleRate);
    return kRecordSetOpened;
}

uint32_t MXRRecordSet::Pass(int ch, uint32_t k, RecvMXRData& receiver)
{
    Channel& c = m_channels[static_cast<size_t>(ch)];
    receiver.count = 0;
    const int64_t span = int64_t{kMXRValuesPerRecord} * m_decimation;
    int64_t from = 0;
    int64_t to = 0;
    // A large record number times a large span can exceed 64 bits; such a record yields no values
    // instead of a wrapped position. Normally record 2 with span 100000 and begin 500 covers
    // 200500 up to 300500.
    if (__builtin_mul_overflow(int64_t{k}, span, &from) || __builtin_add_overflow(from, c.begin, &from) ||
        __builtin_add_overflow(from, span, &to))
        return 0;
    // The record count follows the longest channel, so a shorter one may end inside this record or
    // before it, giving fewer values or none.
    to = std::min(to, c.end);
    if (to <= from)
        return 0;
    Datavault::DataTranslatorUnion translators;
    Datavault::DataFreshInfo fresh{from, to, nullptr};
    translators.Generate(m_history.get(), &fresh);
    c.pusher->PushData(&fresh, &receiver);
    return receiver.count;
}

QW_FRAME* MXRRecordSet::ReadCurrentFrame()
{
    if (m_recordCount == 0)
        return nullptr;
    std::array<const double*, kMXRElements> voltage{};
    std::array<const double*, kMXRElements> current{};
    std::array<uint32_t, kMXRElements> counts{};
    uint32_t n = 0;
    const auto extRatio = m_info->get(qwinfo::ext_ratio);
    for (int j = 0; j < kMXRElements; ++j) {
        const auto ju = static_cast<size_t>(j);
        if (m_voltage[ju].empty())
            continue;
        RecvMXRData& r = m_receivers[ju];
        r.toVoltage = false;
        r.scale = extRatio.value(ju, 1.0);
        const uint32_t ni = Pass(m_elements.entries[j][1], m_index, r);
        // The array still holds the previous record, so the part this pass did not reach is
        // zeroed: after 5000 values, entries 5000 to 9999 become 0.
        std::fill(m_current[ju].begin() + ni, m_current[ju].end(), 0.0);
        r.toVoltage = true;
        const uint32_t nu = Pass(m_elements.entries[j][0], m_index, r);
        std::fill(m_voltage[ju].begin() + nu, m_voltage[ju].end(), 0.0);
        counts[ju] = std::max(nu, ni);
        // The calculation gets one common length, the longest of all elements; shorter ones
        // contribute their zeros.
        n = std::max(n, counts[ju]);
        voltage[ju] = m_voltage[ju].data();
        current[ju] = m_current[ju].data();
    }
    m_frame = QW_FRAME{};
    m_frame.frame_number = m_index;
    m_frame.record_count = m_recordCount;
    if (m_calculation)
        m_calculation->ComputeRecord(*m_info, voltage, current, n, m_frame);
    return &m_frame;
}

} // namespace

int MXRDecimation(double rate)
{
    // 1000000 samples per second give 10 and 250000 give 2, while 50000 gives 0.5 and falls back
    // to 1. The upper bound keeps the cast within int, and a NaN fails both comparisons and also
    // yields 1.
    const double d = rate / 100000.0;
    return d >= 1.0 && d < 2147483647.0 ? static_cast<int>(d) : 1;
}

int CreateMXRRecordSet(IDevice* device, IRecordSet** out, IMXRCalculation* calculation, const wchar_t* path,
                       const QwInfo* info, const MXRElementMap& elements, AdoptDeviceInfo adopt)
{
    if (out)
        *out = nullptr;
    if (!device)
        return kRecordSetNoDevice;
    auto* set = new MXRRecordSet(calculation, std::move(adopt));
    set->AddRef();
    const int result = set->Open(path, info, elements);
    if (result != kRecordSetOpened) {
        set->Release();
        return result;
    }
    // The reference taken above passes to the caller through out. With a null out it is given up
    // again, and the call merely tells whether the recording opens.
    if (out)
        *out = set;
    else
        set->Release();
    return kRecordSetOpened;
}

} // namespace record
