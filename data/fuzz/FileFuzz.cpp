// Takes arbitrary bytes as a QW750 record file: the loader checks it, hands out its header, records,
// index times and device information; the multi-file reader reads it twice over as one set, sequentially
// and at random; the filter of each data kind turns every record (the first 32) into a report row for a
// configuration showing every item. Nothing may read outside the mapping, and every size must hold in 64
// bits.

#include "app/device/IQwInfo.h"
#include "data/Qw75DataFilter.h"
#include "data/Qw75FileLoad.h"
#include "data/Qw75MultiFileReader.h"

#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>

using namespace data;

namespace {

// The results read below are added in here; because it is volatile, the compiler cannot drop the
// reads that produced them. The sum may wrap, as its value is never looked at.
volatile uint64_t g_sink;

// The device information a recording carries, read from its tagged blocks with every offset checked: the
// fixed sections and the element and motor records, nothing else.
class BlobInfo final : public IQwInfo {
public:
    Bytes GetSection(int, int) const override { return {}; }
    int Serialize(void*, std::size_t*) const override { return 1; }
    Bytes GetGeneralInfo() const override { return m_general; }
    Bytes GetElementInfo(int index) const override { return Record(m_elements, index); }
    Bytes GetMeasureInfo() const override { return m_measure; }
    Bytes GetConfigBlock() const override { return m_config; }
    Bytes GetGroupInfo(int index) const override { return Record(m_groups, index); }
    Bytes GetSystemInfo() const override { return {}; }
    const QwRangeList* FindItem(std::uint32_t) const override { return nullptr; }
    std::size_t GetItemCount() const override { return 0; }
    std::optional<QwGroupEntry> GetItem(std::size_t) const override { return std::nullopt; }
    int GetDigitMode() const override { return 0; }

    // Walks a chain of blocks, each with a head of seven 32-bit words. Used here are word 0
    // (marker), 1 (kind), 2 (offset of the next head), 4 (data size), 5 (record count) and 6 (data
    // offset), with offsets counted from the start of the blob. Kinds other than 1 to 5 are passed
    // over. A wrong marker or data outside the blob returns null, and sections copied before that
    // point keep their new contents.
    IQwInfo* Deserialize(const void* blob, std::size_t length) override
    {
        const Bytes b(static_cast<const uint8_t*>(blob), length);
        size_t at = 0;
        // The first condition keeps all seven head words inside the blob, so value_or(0) has no
        // missing word to replace. The second ends the walk after 64 blocks.
        for (int blocks = 0; at + 28 <= b.size() && blocks < 64; ++blocks) {
            auto word = [&](size_t i) { return bytes::readAt<uint32_t>(b, at + 4 * i).value_or(0); };
            if (word(0) != 0x11223344)
                return nullptr;
            const uint64_t size = word(4), count = word(5), offset = word(6), next = word(2);
            // The offset is tested first so that the subtraction cannot wrap, and the size is
            // compared with what is left instead of adding the two. In a 100-byte blob, offset 90
            // with size 20 is refused because 20 > 10.
            if (offset > b.size() || size > b.size() - offset)
                return nullptr;
            const Bytes data = b.subspan(offset, size);
            switch (word(1)) {
            case 1:
                Fixed(m_general, data, 84);
                break;
            case 3:
                Fixed(m_measure, data, 28);
                break;
            case 4:
                Fixed(m_config, data, 1856);
                break;
            case 2:
                Records(m_elements, data, count, 184);
                break;
            case 5:
                Records(m_groups, data, count, 296);
                break;
            default:
                break;
            }
            // The next head must lie further on than this one, so the chain cannot loop. A next
            // offset of 0 ends it as well, and this end counts as success.
            if (next <= at)
                break;
            at = next;
        }
        return this;
    }

private:
    // The stored section has its full size whatever the data length: longer data is cut and
    // shorter data is followed by zeros. A 20-byte general block gives 84 bytes, the last 64 of
    // them zero.
    static void Fixed(std::vector<uint8_t>& out, Bytes data, size_t size)
    {
        out.assign(size, 0);
        std::memcpy(out.data(), data.data(), std::min(size, data.size()));
    }
    // Splits the data evenly over count records and brings each to the given size. With 400 bytes
    // and count 2, each share is 200 bytes, of which an element record keeps 184. With count 3 the
    // share is 133 bytes, padded with zeros to 184, and the one byte left over is ignored.
    static void Records(std::vector<std::vector<uint8_t>>& out, Bytes data, uint64_t count, size_t size)
    {
        // A zero count must be turned away before the division below, and a count above 64 before
        // it sets the size of an allocation. Either way the table keeps what it held.
        if (count == 0 || count > 64)
            return;
        const size_t each = data.size() / count;
        out.assign(count, std::vector<uint8_t>(size, 0));
        for (size_t i = 0; i < count; ++i)
            std::memcpy(out[i].data(), data.data() + i * each, std::min(size, each));
    }
    // Hands out a view of the stored record, not a copy, so it holds only until the table is
    // filled again. A negative index is caught before the cast to an unsigned type.
    static Bytes Record(const std::vector<std::vector<uint8_t>>& records, int index)
    {
        if (index < 0 || static_cast<size_t>(index) >= records.size())
            return {};
        return records[static_cast<size_t>(index)];
    }
    std::vector<uint8_t> m_general, m_measure, m_config;
    std::vector<std::vector<uint8_t>> m_elements, m_groups;
};

// Every item of every data kind's categories, for any entry; orders 0, 1 and 3; range checks on.
class EveryItem final : public IQw75ItemConfig {
public:
    // The number returned is the position in kNames, and the same number indexes kChannel and
    // kGroup. "Motor" gives 2, for which the tables hold 12 channel items and no group items.
    int FindCategory(std::string_view name) const override
    {
        for (size_t i = 0; i < kNames.size(); ++i)
            if (kNames[i] == name)
                return static_cast<int>(i);
        return kNoCategory;
    }
    // The count is 64 even for a category without items in the list; there ItemCount is 0 and
    // GetItem refuses item 0.
    size_t EntryCount(int, List) const override { return 64; }
    bool EntryShown(int, List, size_t) const override { return true; }
    size_t ItemCount(int category, List list, size_t) const override
    {
        if (category < 0 || static_cast<size_t>(category) >= kNames.size())
            return 0;
        return (list == List::Channel ? kChannel : kGroup)[static_cast<size_t>(category)];
    }
    // ItemCount answers 0 for a category out of range, so its check covers a bad category as well
    // as a bad item. On false, out is left as it was.
    bool GetItem(int category, List list, size_t entry, size_t item, Qw75ConfigItem& out) const override
    {
        if (item >= ItemCount(category, list, entry))
            return false;
        out = {true, -1.0, 1.0, "V", true, false};
        return true;
    }
    std::span<const int32_t> SelectedOrders() const override { return m_orders; }

private:
    // The normal kind's categories, then those of the cycle, IEC, flicker and FFT kinds.
    static constexpr std::array<std::string_view, 13> kNames = {
        "Normal",   "Harmonic",  "Motor", "Userdef",   "UserDefFunc", "CycleNormal", "CycleMotor",
        "SubGroup", "ISubGroup", "Stat",  "InterStat", "Flicker",     "FFTNormal"};
    // Item counts in the order of kNames. A category added there needs its count at the same place
    // in both tables, or the counts after it belong to the wrong names.
    static constexpr std::array<size_t, 13> kChannel = {41, 40, 12, 8, 20, 12, 7, 4, 4, 9, 8, 8, 4};
    static constexpr std::array<size_t, 13> kGroup = {45, 24, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 4};
    std::array<int32_t, 3> m_orders = {0, 1, 3};
};

} // namespace

// The loader and the reader take a path, so the input is first written to an anonymous memory file
// (Linux memfd). Each way out closes the descriptor, since the process runs this function many
// times.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int fd = ::memfd_create("qw75file", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    if (::write(fd, data, size) != static_cast<ssize_t>(size)) {
        ::close(fd);
        return 0;
    }
    // This path resolves only while the descriptor is open, which is why it is closed at the very
    // end, after the loader and the reader have used it.
    const std::string path = "/proc/self/fd/" + std::to_string(fd);

    {
        CFileLoad_75 loader;
        loader.SetFileName(path);
        if (loader.Open()) {
            g_sink = g_sink + loader.GetHeader().size() + loader.GetDeviceInfo().size();
            // The cap of 4096 bounds the work when a small input claims a large record count.
            for (int i = 0; i < loader.GetRecordCount() && i < 4096; ++i) {
                // Reading both ends of the record makes a sanitizer report a span that starts or
                // ends outside the mapping; its size alone would not show that.
                if (auto r = loader.GetRecord(static_cast<uint64_t>(i)); r && !r->empty())
                    g_sink = g_sink + r->front() + r->back();
                Qw75RecordTime t;
                g_sink = g_sink + GetRecordIndexInfo(t, &loader, static_cast<uint64_t>(i)) + t.year;
            }
            loader.SetUnmapFlag(true);
            loader.UnmapFile();
            // Asks for a record while the file is unmapped. Just the presence of a result is used,
            // and no byte behind it is read.
            g_sink = g_sink + loader.GetRecord(0).has_value();
            loader.MapFile();
        }
    }

    QW75_multi_file_reader reader;
    BlobInfo info;
    std::string failure;
    // info is given both to the reader here and to the filters below, so it is declared ahead of
    // them and outlives the filters.
    if (reader.LoadFileSet({path, path}, &info, failure)) {
        const int total = reader.GetRecordCount();
        if (total > 0) {
            // The last record, then one from the middle, where a set of two equal files passes
            // from the first to the second.
            g_sink = g_sink + (reader.GetRecordAt(total - 1) != nullptr) +
                     (reader.GetRecordAt(total / 2) != nullptr);
        }
        const EveryItem config;
        // With a total of 0 the filters below are still created, set up for 0 frames and asked for
        // cells, which tries them without data.
        const int frames = std::min(total, 32);
        for (int kind = 1; kind <= 5; ++kind) {
            const std::unique_ptr<CDataFilterBase> filter = CreateDataFilter(kind);
            filter->Init(static_cast<unsigned>(frames), &info, &config);
            // The reader keeps one position for all passes. Without this step the second kind
            // would go on where the first stopped instead of starting at the first record.
            reader.Rewind();
            for (int frame = 0; frame < frames; ++frame)
                if (const Qw75RecordRef* ref = reader.NextRecord())
                    filter->AddFrame(frame, ref);
            std::wstring text;
            // Row 0 is asked for in each view and column, also when no frame was added or the kind
            // has fewer columns.
            for (int view = 0; view < 3; ++view)
                for (int column = 0; column < 8; ++column)
                    filter->GetCellText(view, column, 0, text);
            g_sink = g_sink + text.size() + filter->AbnormalFrames().size() + filter->NormalFrames().size() +
                     filter->CpfFrames().size();
        }
    }
    ::close(fd);
    return 0;
}
