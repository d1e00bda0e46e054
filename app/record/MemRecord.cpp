/*
 * Turns the bytes a file loader supplies into QwInfo headers and QW_FRAME frames for binary,
 * protobuf, mini and CSV recordings. CreateMemRecord picks the reader class, and CQwdMemRecord
 * falls back to its base CMemRecord for legacy versions. The caller then creates the pool and
 * reads the header before the frames, since the mini and CSV readers take counts or settings from
 * it. Results are stored through keepHeader and keepFrame under the raw pointer handed out, and
 * stay valid until FreeHeader, FreeFrame or the reader's destruction.
 */
#include "app/record/MemRecord.h"

#include "app/record/DataDeserialization.h"
#include "app/record/QwInfoSerialize.h"
#include "app/record/csv/CsvParser.h"
#include "app/schema/QWminiData.pb.h"
#include "app/schema/QWminiInfo.pb.h"
#include "app/schema/Schema.h"
#include "app/schema/qwd_file.pb.h"
#include "app/schema/qwi_config.pb.h"

#include <ctime>
#include <fstream>
#include <optional>
#include <string_view>

namespace record {

namespace {

constexpr uint32_t kRecordTimeOffset = 4;

// An absent header becomes an empty view, so callers can test one thing. The bytes still belong to
// the loader.
bytes::Bytes HeaderOf(const IFileLoad& loader)
{
    uint32_t length = 0;
    const uint8_t* p = loader.GetHeader(&length);
    return p ? bytes::Bytes{p, length} : bytes::Bytes{};
}

bytes::Bytes RecordOf(const IFileLoad& loader, uint32_t index)
{
    uint32_t length = 0;
    const uint8_t* p = loader.GetRecord(index, &length);
    return p ? bytes::Bytes{p, length} : bytes::Bytes{};
}

// The record's SYSTEMTIME (year, month, day of week, day, hour, minute, second, milliseconds), which is
// the field order of QwFrameTime.
QwFrameTime TimeAt(bytes::Bytes record)
{
    QwFrameTime t;
    // Eight 16-bit words from offset 4 need 20 bytes; a shorter record gives the default time.
    if (record.size() < kRecordTimeOffset + 16)
        return t;
    const uint8_t* p = record.data() + kRecordTimeOffset;
    uint16_t* fields[] = {&t.year, &t.month,  &t.day_of_week, &t.day,
                          &t.hour, &t.minute, &t.second,      &t.milliseconds};
    // Word k lies at offset 4 + 2k of the record, so k = 3, the day, is read at offset 10. The
    // order of the pointer table is what maps words to fields.
    for (int k = 0; k < 8; ++k)
        *fields[k] = bytes::Codec<uint16_t>::read(p + 2 * k);
    return t;
}

bool Readable(IFileLoad* loader, uint32_t index)
{
    return loader && loader->IsOpen() && index < loader->GetRecordCount();
}

} // namespace

// --- CMemRecBase -------------------------------------------------------------------------------------

CMemRecBase::~CMemRecBase()
{
    // The frames' records lie in pool memory, so they are released while the pool still exists;
    // DestroyPool has to stay last.
    for (auto& [root, held] : m_frames)
        held.frame.reset();
    m_frames.clear();
    m_headers.clear();
    DestroyPool();
}

int CMemRecBase::CreatePool(IAllocator* allocator)
{
    // An existing pool is never replaced, as held frames may use it. The result 1 means that a
    // pool object exists, even if the allocator supplied no buffer and later allocations fail.
    if (m_pool || !allocator)
        return 0;
    m_pool = std::make_shared<mempool_lite>(allocator, m_blockSize);
    return 1;
}

void CMemRecBase::FreeHeader(const QwInfo* info)
{
    // The pointer serves just as a key, so null or an unknown pointer changes nothing.
    m_headers.erase(info);
}

void CMemRecBase::FreeFrame(QW_FRAME* frame)
{
    auto it = m_frames.find(frame);
    if (it == m_frames.end())
        return;
    it->second.frame.reset(); // its records go back to the pool before the pool may go
    m_frames.erase(it);
}

const QwInfo* CMemRecBase::keepHeader(QwInfo info)
{
    auto owned = std::make_unique<QwInfo>(std::move(info));
    // The address is taken before the move because it is both the map key and the caller's handle;
    // the object itself stays where it is on the heap.
    const QwInfo* p = owned.get();
    m_headers.emplace(p, std::move(owned));
    return p;
}

QW_FRAME* CMemRecBase::keepFrame(std::unique_ptr<qwdata::qwdata_frame> frame, uint32_t index,
                                 const IFileLoad& loader)
{
    QW_FRAME* root = frame->frame();
    // Frame numbers start at 1, while record indexes start at 0.
    root->frame_number = index + 1;
    root->record_count = loader.GetRecordCount();
    // The entry holds a share of the pool beside the frame, so the pool's memory lives at least as
    // long as the frame cut from it.
    m_frames.emplace(root, HeldFrame{m_pool, std::move(frame)});
    return root;
}

// --- CMemRecord --------------------------------------------------------------------------------------

int CMemRecord::ReadHeader(IFileLoad* loader, const QwInfo** out)
{
    if (!out || !loader || !loader->IsOpen() || !m_parser || !hasPool())
        return 0;
    *out = nullptr;
    const bytes::Bytes header = HeaderOf(*loader);
    std::optional<QwInfo> info = m_parser->FillInfo(header);
    if (!info)
        return 0;
    *out = keepHeader(std::move(*info));
    return 1;
}

int CMemRecord::ReadFrame(IFileLoad* loader, uint32_t index, QW_FRAME** out)
{
    // A failed read leaves *out as it was; it is written on success alone.
    if (!out || !hasPool() || !m_parser || !Readable(loader, index))
        return 0;
    const bytes::Bytes record = RecordOf(*loader, index);
    // The record's time stamp lies at 4..19: a record that short is no record.
    if (record.size() < kRecordTimeOffset + 16)
        return 0;
    auto frame = newFrame();
    if (!m_parser->FillFrame(HeaderOf(*loader), record, *frame))
        return 0;
    // Set after FillFrame, so the record's own stamp wins over whatever time the parser may have
    // put there.
    frame->frame()->frame_time = TimeAt(record);
    *out = keepFrame(std::move(frame), index, *loader);
    return 1;
}

// Reads the stamp straight from the record without building a frame, but has the same
// preconditions as ReadFrame.
int CMemRecord::ReadFrameTime(IFileLoad* loader, uint32_t index, QwFrameTime* out)
{
    if (!out || !hasPool() || !m_parser || !Readable(loader, index))
        return 0;
    const bytes::Bytes record = RecordOf(*loader, index);
    if (record.size() < kRecordTimeOffset + 16)
        return 0;
    *out = TimeAt(record);
    return 1;
}

// --- CQwdMemRecord -----------------------------------------------------------------------------------

struct CQwdMemRecord::Messages {
    QwDataSerialize::QwInfoSerialize device;
    QwdFile::FileHeader header;
    bool headerRead = false;
    DataDeserialization frames;
};

CQwdMemRecord::CQwdMemRecord(const CQwInfoWrapper* device)
    : CMemRecord(device), m_messages(std::make_unique<Messages>())
{
    if (device && device->record())
        m_messages->device = QwInfoSerialization(*device->record()).message();
}

CQwdMemRecord::~CQwdMemRecord() = default;

bool CQwdMemRecord::legacy(IFileLoad& loader)
{
    // Worked out anew from the loader on each call, so the choice between the two formats follows
    // the loader passed in.
    m_legacy = IsLegacyRecordVersion(loader.GetVersion());
    return m_legacy;
}

bool CQwdMemRecord::readFileHeader(IFileLoad& loader)
{
    auto* chained = dynamic_cast<CFileLoad*>(&loader);
    if (!chained)
        return false;
    uint32_t length = 0;
    const uint8_t* payload = chained->GetHeaderPayload(&length);
    // Cleared first so that no field of a previously read header survives. If parsing fails,
    // headerRead stays false and the next ReadFrame tries again.
    m_messages->header.Clear();
    m_messages->headerRead = payload && schema::ParseFromBytes(m_messages->header, payload, length);
    return m_messages->headerRead;
}

int CQwdMemRecord::ReadHeader(IFileLoad* loader, const QwInfo** out)
{
    if (!out || !loader || !loader->IsOpen())
        return 0;
    if (legacy(*loader))
        return CMemRecord::ReadHeader(loader, out);
    *out = nullptr;
    // Taken again at every header read, so the message reflects the device's present record and
    // not the one at construction.
    if (m_device && m_device->record())
        m_messages->device = QwInfoSerialization(*m_device->record()).message();
    if (!loader->GetHeader(nullptr))
        return 0;
    // The result is not needed: the info is built from the device message and whatever device_info
    // the header message then holds.
    readFileHeader(*loader);
    CQwInfoWrapper wrapper;
    QwInfoDeserialization::FillQwInfoFromFileHeader(wrapper, m_messages->device,
                                                    m_messages->header.device_info());
    if (!wrapper.record())
        return 0;
    *out = keepHeader(*wrapper.record());
    return 1;
}

int CQwdMemRecord::ReadFrame(IFileLoad* loader, uint32_t index, QW_FRAME** out)
{
    if (!out || !Readable(loader, index))
        return 0;
    if (legacy(*loader))
        return CMemRecord::ReadFrame(loader, index, out);
    auto* chained = dynamic_cast<CFileLoad*>(loader);
    if (!hasPool() || !chained)
        return 0;
    // Lets a frame be read without a preceding ReadHeader. The parsed header is then reused, so
    // going on to another file's loader needs a ReadHeader first.
    if (!m_messages->headerRead)
        readFileHeader(*loader);
    uint32_t length = 0;
    const uint8_t* payload = chained->GetRecordPayload(index, &length);
    auto frame = newFrame();
    // A payload that does not parse still gives what could be read; the frame says it is damaged.
    m_messages->frames.Deserialize(*frame, m_messages->device, m_messages->header, payload,
                                   payload ? length : 0);
    // A record whose processed values found no room in the pool is not read.
    if (payload && length > 0 && !frame->frame()->ex)
        return 0;
    *out = keepFrame(std::move(frame), index, *loader);
    return 1;
}

int CQwdMemRecord::ReadFrameTime(IFileLoad* loader, uint32_t index, QwFrameTime* out)
{
    if (!out || !Readable(loader, index))
        return 0;
    if (legacy(*loader))
        return CMemRecord::ReadFrameTime(loader, index, out);
    auto* chained = dynamic_cast<CFileLoad*>(loader);
    if (!hasPool() || !chained)
        return 0;
    uint32_t length = 0;
    const uint8_t* payload = chained->GetRecordPayload(index, &length);
    *out = QwFrameTime{};
    // A record without a payload still returns 1, with the default time.
    if (payload)
        ParseFrameTime(*out, length, payload);
    return 1;
}

// --- CQwdminiMemRecord -------------------------------------------------------------------------------

int CQwdminiMemRecord::ReadHeader(IFileLoad* loader, const QwInfo** out)
{
    if (!out || !loader || !loader->IsOpen())
        return 0;
    uint32_t length = 0;
    const uint8_t* payload = loader->GetHeader(&length);
    if (!payload || length == 0)
        return 0;
    pb::PBQwInfo message;
    if (!schema::ParseFromBytes(message, payload, length))
        return 0;
    std::optional<QwInfo> info = FillQwInfoFromMiniInfo(message);
    if (!info)
        return 0;
    // ReadFrame passes these counts to the frame conversion, so ReadHeader has to come first. They
    // are stored after the conversion succeeded, so a failed read leaves the earlier ones in
    // place.
    m_channels = message.channel();
    m_groups = message.max_element_group();
    *out = keepHeader(std::move(*info));
    return 1;
}

int CQwdminiMemRecord::ReadFrame(IFileLoad* loader, uint32_t index, QW_FRAME** out)
{
    if (!out || !Readable(loader, index))
        return 0;
    const bytes::Bytes record = RecordOf(*loader, index);
    if (record.empty())
        return 0;
    pb::PBQwData message;
    if (!schema::ParseFromBytes(message, record.data(), record.size()))
        return 0;
    auto frame = newFrame();
    if (!FillFrameFromMiniData(*frame, message, m_channels, m_groups))
        return 0;
    // The time comes from the file header and the record's position, not from the parsed message.
    frame->frame()->frame_time = MiniRecordTime(*loader, index);
    *out = keepFrame(std::move(frame), index, *loader);
    return 1;
}

int CQwdminiMemRecord::ReadFrameTime(IFileLoad* loader, uint32_t index, QwFrameTime* out)
{
    if (!out || !Readable(loader, index))
        return 0;
    *out = MiniRecordTime(*loader, index);
    return 1;
}

namespace {

// Bounds of a header time: the calendar a record's time stamp covers (years 1601 to 30827, as SYSTEMTIME
// has them). Within them every sum and product of milliseconds below stays far inside 64 bits.
constexpr uint32_t kFirstYear = 1601, kLastYear = 30827;

bool LeapYear(uint32_t y)
{
    // 2024 and 2000 are leap years; 1900 and 2023 are not.
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The six words (year, month, day, hour, minute, second) of a header time as local calendar fields;
// nullopt for words that cannot be a date (a damaged or crafted file), which no arithmetic then sees.
std::optional<std::tm> HeaderDate(const uint8_t* at)
{
    uint32_t w[6];
    for (int k = 0; k < 6; ++k)
        w[k] = bytes::Codec<uint32_t>::read(at + 4 * k);
    static constexpr uint32_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is checked here, before it indexes kDays below. The words are unsigned, so a
    // negative number appears as a huge one and fails the upper bounds.
    if (w[0] < kFirstYear || w[0] > kLastYear || w[1] < 1 || w[1] > 12 || w[2] < 1 || w[3] > 23 ||
        w[4] > 59 || w[5] > 59)
        return std::nullopt;
    // 29 February passes in 2024, where the limit is 28 + 1, and is refused in 2023.
    if (w[2] > kDays[w[1] - 1] + (w[1] == 2 && LeapYear(w[0]) ? 1 : 0))
        return std::nullopt;
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0, so March 2024 becomes 124 and 2.
    tm.tm_year = static_cast<int>(w[0]) - 1900;
    tm.tm_mon = static_cast<int>(w[1]) - 1;
    tm.tm_mday = static_cast<int>(w[2]);
    tm.tm_hour = static_cast<int>(w[3]);
    tm.tm_min = static_cast<int>(w[4]);
    tm.tm_sec = static_cast<int>(w[5]);
    // A negative value lets mktime decide whether daylight saving time applies on that date.
    tm.tm_isdst = -1;
    return tm;
}

QwFrameTime FrameTimeOf(const std::tm& tm, uint32_t ms)
{
    QwFrameTime t;
    t.year = static_cast<uint16_t>(tm.tm_year + 1900);
    t.month = static_cast<uint16_t>(tm.tm_mon + 1);
    t.day = static_cast<uint16_t>(tm.tm_mday);
    t.hour = static_cast<uint16_t>(tm.tm_hour);
    t.minute = static_cast<uint16_t>(tm.tm_min);
    t.second = static_cast<uint16_t>(tm.tm_sec);
    t.milliseconds = static_cast<uint16_t>(ms);
    return t;
}

} // namespace

// Gives the first and last record the header's start and end time and spreads the others evenly
// between them. When a needed time is missing or cannot be computed, the result is the default
// time.
QwFrameTime MiniRecordTime(const IFileLoad& loader, uint32_t index)
{
    QwFrameTime out;
    const uint8_t* base = loader.GetBaseAddress();
    // The reads below use fixed offsets: 12 to 35 for the start, 36 to 59 for the end and 64 to 67
    // for the entry count.
    if (!base || loader.GetFileSize() < kIndexedHeaderSize)
        return out;
    const std::optional<std::tm> start = HeaderDate(base + 12), end = HeaderDate(base + 36);
    if (index == 0)
        return start ? FrameTimeOf(*start, 0) : out;
    // The test for a count above 0 keeps 0 - 1 from wrapping to the largest index.
    if (loader.GetRecordCount() > 0 && index == loader.GetRecordCount() - 1)
        return end ? FrameTimeOf(*end, 0) : out;
    if (!start || !end)
        return out;
    // mktime adjusts the fields it is given, so it works on copies.
    std::tm a = *start, b = *end;
    const std::time_t ta = std::mktime(&a), tb = std::mktime(&b);
    if (ta == -1 || tb == -1)
        return out;
    const uint32_t entries = bytes::Codec<uint32_t>::read(base + 64);
    // From 10:00:00 to 10:00:10 with 5 entries the interval is 10000 / 4 = 2500 ms, so index 3
    // lies at 10:00:07.500. Fewer than 2 entries give 0, which also avoids a division by zero.
    const int64_t interval = entries < 2 ? 0 : (int64_t(tb) - int64_t(ta)) * 1000 / int64_t(entries - 1);
    // A loader may report more records than the header's entries: the product is checked, not assumed.
    int64_t step = 0, at = 0;
    if (__builtin_mul_overflow(int64_t(index), interval, &step) ||
        __builtin_add_overflow(int64_t(ta) * 1000, step, &at))
        return out;
    // Milliseconds before 1970 are negative: the second is the one at or before the time.
    const int64_t ms = ((at % 1000) + 1000) % 1000;
    const std::time_t seconds = static_cast<std::time_t>((at - ms) / 1000);
    std::tm local{};
    if (!localtime_r(&seconds, &local))
        return out;
    return FrameTimeOf(local, static_cast<uint32_t>(ms));
}

// --- CCsvMemRecord -----------------------------------------------------------------------------------

namespace {

constexpr std::string_view kTableName = "Store No.";
constexpr std::string_view kIecSection = "\"<Iec Data>\"";

std::string_view TextOf(bytes::Bytes b)
{
    return {reinterpret_cast<const char*>(b.data()), b.size()};
}

// Returns the position after the line feed, or the text's end for an unfinished last line: in
// "ab\ncd" a search from 0 gives 3 and one from 3 gives 5.
size_t LineEnd(std::string_view text, size_t from)
{
    const size_t lf = text.find('\n', from);
    return lf == std::string_view::npos ? text.size() : lf + 1;
}

} // namespace

int CCsvMemRecord::ReadHeader(IFileLoad* loader, const QwInfo** out)
{
    if (!out || !hasPool() || !loader || !loader->IsOpen())
        return 0;
    *out = nullptr;
    const bytes::Bytes bytes = HeaderOf(*loader);
    if (bytes.empty())
        return 0;
    std::string_view header = TextOf(bytes);
    // In a table recording the rows of values are part of the loader's header. The settings parser
    // sees just the text before them, and tableLines fetches the rows later.
    if (const size_t cut = header.find(kTableName); cut != std::string_view::npos) {
        m_table = true;
        header = header.substr(0, cut);
    }
    csv_parser_util::csv_scanner scanner(header);
    // The parser needs a frame to write to even for a header; this one is dropped on return.
    qwdata::qwdata_frame holder(m_pool.get());
    std::optional<QwInfo> built;
    m_error.clear();
    csv_parser_util::csv_parser parser(scanner, m_device ? m_device->record() : nullptr, m_error, holder,
                                       built);
    if (parser.parse() != 0)
        return 0;
    const bytes::Bytes first = RecordOf(*loader, 0);
    // The first record decides for the whole file; ReadFrame adds no table rows to such
    // recordings.
    if (!first.empty())
        m_iec = TextOf(first).find(kIecSection) != std::string_view::npos;
    if (built) {
        if (m_iec)
            built->set(qwinfo::meas_mode, uint8_t{131});
        *out = keepHeader(*built);
        // ReadFrame parses with m_file, and the first info assigned to it stays: later header
        // reads do not replace it.
        if (!m_file.record())
            m_file.Assign(*out);
    } else if (!m_file.record() && m_device) {
        // A header without a settings block: the records are read with the opening device's counts.
        m_file.Assign(m_device->record());
    }
    // Without a settings block the result is still 1 while *out is null, so callers must test the
    // pointer too.
    return 1;
}

int CCsvMemRecord::ReadFrame(IFileLoad* loader, uint32_t index, QW_FRAME** out)
{
    if (!out || !hasPool() || !Readable(loader, index))
        return 0;
    const bytes::Bytes bytes = RecordOf(*loader, index);
    if (bytes.empty() || !m_file.record())
        return 0;
    std::string text(TextOf(bytes));
    // The row for this record is put into the record's own text as a data section, at its second
    // line feed or at the end if there are fewer than two, so the one parser handles both layouts.
    if (m_table && !m_iec) {
        const std::string lines = tableLines(TextOf(HeaderOf(*loader)), index);
        const std::string insert = "\r\n\"<Data>\"\r\n" + lines;
        const size_t firstLf = text.find('\n');
        const size_t secondLf =
            firstLf == std::string::npos ? std::string::npos : text.find('\n', firstLf + 1);
        text.insert(secondLf == std::string::npos ? text.size() : secondLf, insert);
    }
    csv_parser_util::csv_scanner scanner(std::move(text));
    auto frame = newFrame();
    std::optional<QwInfo> scratch;
    m_error.clear();
    csv_parser_util::csv_parser parser(scanner, m_file.record(), m_error, *frame, scratch);
    if (parser.parse() != 0)
        return 0;
    if (QW_DATA_EX* ex = frame->processed()) {
        ex->set(qwdataex::power_validate, 1u);
        ex->set(qwdataex::hrm_sqllambda_validate, 1u);
        ex->set(qwdataex::integ_validate, 1u);
        // The motor values are read as a whole struct, so the changed copy has to be set back.
        QwMotorData motor = ex->get(qwdataex::motor);
        motor.validate = 1;
        ex->set(qwdataex::motor, motor);
    }
    *out = keepFrame(std::move(frame), index, *loader);
    return 1;
}

// Returns the table's title line followed by the record's row, or an empty string if there is no
// such row.
std::string CCsvMemRecord::tableLines(std::string_view header, uint32_t index)
{
    // The starts of the table's lines are found once per header: the "Store No." line (at the start of
    // a line), then one line per record.
    if (m_linesOf != header.data() || m_linesLength != header.size()) {
        // The offsets are kept under the header's address and length, so reading many frames scans
        // the table once.
        m_linesOf = header.data();
        m_linesLength = header.size();
        m_lines.clear();
        size_t at = 0;
        // A match inside a line is passed over; one at the text's start or after a line feed
        // counts.
        while ((at = header.find(kTableName, at)) != std::string_view::npos && at != 0 &&
               header[at - 1] != '\n')
            ++at;
        for (size_t p = at; p != std::string_view::npos && p < header.size(); p = LineEnd(header, p))
            m_lines.push_back(p);
    }
    // Entry 0 is the title line, so record k is entry k + 1: with 4 entries, index 2 is the last
    // with a row.
    if (m_lines.empty() || size_t(index) + 1 >= m_lines.size())
        return {};
    auto line = [&](size_t k) { return header.substr(m_lines[k], LineEnd(header, m_lines[k]) - m_lines[k]); };
    std::string out(line(0));
    out.append(line(size_t(index) + 1));
    return out;
}

int CCsvMemRecord::ReadFrameTime(IFileLoad* loader, uint32_t index, QwFrameTime* out)
{
    if (!out)
        return 0;
    *out = QwFrameTime{};
    // Frames cannot be parsed before m_file is set, so the header is read once for its side effect
    // and its info released again.
    if (!m_file.record()) {
        const QwInfo* info = nullptr;
        if (!ReadHeader(loader, &info))
            return 0;
        FreeHeader(info);
    }
    QW_FRAME* frame = nullptr;
    if (!ReadFrame(loader, index, &frame))
        return 0;
    *out = frame->frame_time;
    // The time is copied out before this call, as the frame pointer is dead after it. Releasing
    // the frame here keeps a scan over all record times from filling the pool.
    FreeFrame(frame);
    return 1;
}

// --- factories ---------------------------------------------------------------------------------------

std::unique_ptr<IQwMemRecord> CreateMemRecord(const CQwInfoWrapper* device, const std::string& path, int type)
{
    if (type == 1)
        return std::make_unique<CCsvMemRecord>(device);
    if (type != 0)
        return nullptr;
    // The first word decides; a file that cannot be read counts as 0.
    uint32_t magic = 0;
    std::ifstream file(path, std::ios::binary);
    char word[4];
    if (file.read(word, 4))
        magic = bytes::Codec<uint32_t>::read(reinterpret_cast<const uint8_t*>(word));
    if (magic == kIndexedMagic)
        return std::make_unique<CQwdminiMemRecord>(device);
    return std::make_unique<CQwdMemRecord>(device);
}

bool IsLegacyRecordVersion(uint32_t version)
{
    if (version == 0)
        return false;
    uint32_t lead = version;
    // Reduces the version to its leading decimal digit: 3012 gives 3 and is legacy, as it is below
    // 30000, while 30000 also gives 3 but is not. For a leading 6 the limit is 60000.
    while (lead >= 10)
        lead /= 10;
    if (lead == 3)
        return version < 30000;
    if (lead == 6)
        return version < 60000;
    return false;
}

} // namespace record
