#include "views/lvrt/analysis/RawWaveCsv.h"

#include "base/bytes/File.h"
#include "data/CsvReader.h"

#include <cctype>
#include <cmath>
#include <limits>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <sys/stat.h>

namespace lvrt {

namespace {

constexpr size_t kHeadSize = 12;
constexpr size_t kRecordSize = sizeof(RawWaveRecord);
// Rows between two progress reports, and the row count that the reported fraction is taken against.
constexpr size_t kProgressStep = 250;
constexpr double kProgressRows = 25000.0;

// The header row is line 3, the point count line 4, the interval and the third value lines 8 and 9, the
// data from line 11 (0-based line indexes below).
constexpr size_t kHeaderLine = 2;
constexpr size_t kPointCountLine = 3;
constexpr size_t kIntervalLine = 7;
constexpr size_t kDataLine = 10;

struct NamedKind {
    std::string_view name;
    int kind;
};
constexpr NamedKind kKinds[] = {
    {"\"CH1\"", 1}, {"\"CH2\"", 2}, {"\"CH3\"", 3}, {"\"CH4\"", 4}, {"\"CH5\"", 5},
    {"\"CH6\"", 6}, {"\"U\"", 7},   {"\"P\"", 8},   {"\"Q\"", 9},   {"\"IP\"", 10},
    {"\"IQ\"", 11}, {"\"PF\"", 12}, {"\"S\"", 13},
};

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// The fields of the next line as (start, length) views; false at the end of the file.
bool ReadFields(data::csv_reader& reader, std::vector<const char*>& starts,
                std::vector<std::string_view>& out)
{
    out.clear();
    if (!reader.SplitLine(starts))
        return false;
    // The reader gives the starts of the closed fields and then the line's end. A field runs up to the
    // separator or carriage return that closes it; for the last closed field that is not the byte before
    // the end when text follows it (a line without its CR): that text is no field.
    const size_t closed = starts.size() - 1;
    for (size_t k = 0; k < closed; ++k) {
        const char* end = starts[k];
        if (k + 1 < closed)
            end = starts[k + 1] - 1;
        else
            while (end < starts[closed] && *end != ',' && *end != '\r')
                ++end;
        out.emplace_back(starts[k], static_cast<size_t>(end - starts[k]));
    }
    return true;
}

bool ReadNumbers(data::csv_reader& reader, size_t line, bool integerMode, std::vector<double>& numbers)
{
    numbers.clear();
    reader.SetLineIndex(line);
    std::vector<const char*> starts;
    std::vector<std::string_view> fields;
    if (!ReadFields(reader, starts, fields))
        return false;
    for (const auto& f : fields)
        numbers.push_back(RawWaveNumber(f.data(), f.size(), integerMode));
    return true;
}

int64_t ModifiedNanoseconds(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return -1;
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

} // namespace

int RawWaveColumnKind(const char* field, size_t length)
{
    const std::string_view name(field, length);
    for (const auto& k : kKinds)
        if (name == k.name)
            return k.kind;
    return 0;
}

double RawWaveNumber(const char* field, size_t length, bool integerMode)
{
    size_t k = 0;
    while (k < length && std::isspace(static_cast<unsigned char>(field[k])))
        ++k;
    const std::string_view text(field + k, length - k);
    const auto digit = [&](size_t i) {
        return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]));
    };
    if (digit(0) || digit(1)) {
        // strtod and strtoll stop at the first character that is not part of the number, and the field is
        // not terminated: convert a bounded copy.
        char buffer[64];
        const size_t n = text.size() < sizeof buffer - 1 ? text.size() : sizeof buffer - 1;
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
        if (integerMode)
            return static_cast<double>(std::strtoll(buffer, nullptr, 10));
        return std::strtod(buffer, nullptr);
    }
    if (StartsWith(text, "------"))
        return 92345679872.0;
    if (StartsWith(text, "ERROR") || StartsWith(text, "---OF-") || StartsWith(text, "---OL-") ||
        StartsWith(text, "NAN"))
        return 82345680896.0;
    return 0;
}

bool ReadRideThroughCsv(RawWaveSet& set, const std::string& path, const RawWaveProgress& progress,
                        double weight, const std::atomic<bool>* running)
{
    set.records.clear();
    std::fill(std::begin(set.kinds), std::end(set.kinds), 0);
    set.SampleInterval = 0.00002f;
    set.ThirdHeaderValue = 0;
    set.PointCount = 25000;

    data::csv_reader reader;
    reader.SetSeparator(',');
    if (!reader.Open(path))
        return true; // nothing to read: the defaults and no records

    std::vector<const char*> starts;
    std::vector<std::string_view> fields;
    reader.SetLineIndex(kHeaderLine);
    if (ReadFields(reader, starts, fields))
        for (size_t c = 0; c < fields.size() && c < 32; ++c)
            set.kinds[c] = RawWaveColumnKind(fields[c].data(), fields[c].size());

    // Head values that do not fit their fields (the marker numbers of an "ERROR" cell, a runaway count) are
    // not taken: the defaults stay.
    std::vector<double> numbers;
    if (ReadNumbers(reader, kPointCountLine, true, numbers) && numbers.size() >= 2 && numbers[1] >= 0 &&
        numbers[1] <= std::numeric_limits<int32_t>::max())
        set.PointCount = static_cast<int32_t>(numbers[1]);
    const auto fitsFloat = [](double v) { return std::fabs(v) <= std::numeric_limits<float>::max(); };
    if (ReadNumbers(reader, kIntervalLine, false, numbers) && numbers.size() >= 2 && fitsFloat(numbers[1]))
        set.SampleInterval = static_cast<float>(numbers[1]);
    if (ReadNumbers(reader, kIntervalLine + 1, false, numbers) && numbers.size() >= 2 &&
        fitsFloat(numbers[1]))
        set.ThirdHeaderValue = static_cast<float>(numbers[1]);

    reader.SetLineIndex(kDataLine);
    size_t row = 0;
    while (ReadFields(reader, starts, fields)) {
        if (running && !running->load(std::memory_order_relaxed))
            return false;
        // Each row starts from zeros: a position that no column of this file names is 0, never a value
        // left over from an earlier row or file.
        double scratch[32] = {};
        for (size_t c = 0; c < fields.size() && c < 32; ++c)
            scratch[set.kinds[c]] = RawWaveNumber(fields[c].data(), fields[c].size(), false);
        RawWaveRecord record;
        std::memcpy(record.v, scratch, sizeof record.v);
        set.records.push_back(record);
        if (progress && row % kProgressStep == 0)
            progress(static_cast<float>(static_cast<double>(row) / kProgressRows) * weight);
        ++row;
    }
    if (progress)
        progress(weight);
    return true;
}

bool SaveRawWaveCache(const RawWaveSet& set, const std::string& path)
{
    std::vector<uint8_t> bytes(kHeadSize);
    std::memcpy(bytes.data(), &set.PointCount, 4);
    std::memcpy(bytes.data() + 4, &set.SampleInterval, 4);
    std::memcpy(bytes.data() + 8, &set.ThirdHeaderValue, 4);
    if (!set.records.empty() && set.records.size() == static_cast<size_t>(set.PointCount)) {
        bytes.resize(kHeadSize + set.records.size() * kRecordSize);
        std::memcpy(bytes.data() + kHeadSize, set.records.data(), set.records.size() * kRecordSize);
    }
    // Written whole under a temporary name, so that a cache is never seen half written.
    return bytes::WriteFileAtomically(path, bytes::Bytes(bytes.data(), bytes.size()));
}

namespace {

// Reads the cache's head; true when the file holds exactly the records the head announces.
bool ReadCompleteHead(const bytes::File& file, uint8_t (&head)[kHeadSize], int32_t& count)
{
    if (!file.readAt(0, bytes::MutableBytes(head, kHeadSize)))
        return false;
    std::memcpy(&count, head, 4);
    if (count < 0)
        return false;
    const int64_t size = file.size();
    const uint64_t wanted = kHeadSize + static_cast<uint64_t>(count) * kRecordSize;
    return size >= 0 && static_cast<uint64_t>(size) == wanted;
}

} // namespace

bool LoadRawWaveCache(RawWaveSet& set, const std::string& path)
{
    set.records.clear();
    const auto file = bytes::File::Open(path, bytes::File::Access::read);
    if (!file)
        return false;
    uint8_t head[kHeadSize];
    int32_t count = 0;
    if (!ReadCompleteHead(*file, head, count))
        return false;
    std::vector<RawWaveRecord> records(static_cast<size_t>(count));
    if (count > 0 && !file->readAt(kHeadSize, bytes::MutableBytes(reinterpret_cast<uint8_t*>(records.data()),
                                                                  records.size() * kRecordSize)))
        return false;
    set.PointCount = count;
    std::memcpy(&set.SampleInterval, head + 4, 4);
    std::memcpy(&set.ThirdHeaderValue, head + 8, 4);
    set.records = std::move(records);
    return true;
}

std::string RawWaveCachePath(const std::string& csvPath)
{
    const size_t dot = csvPath.rfind('.');
    const size_t slash = csvPath.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return csvPath + ".dqw";
    return csvPath.substr(0, dot) + ".dqw";
}

bool RawWaveCacheIsCurrent(const std::string& csvPath)
{
    const std::string cache = RawWaveCachePath(csvPath);
    const int64_t cacheTime = ModifiedNanoseconds(cache);
    const int64_t csvTime = ModifiedNanoseconds(csvPath);
    if (cacheTime < 0 || csvTime < 0 || cacheTime < csvTime)
        return false;
    // The head and the size tell whether it is complete; its records are read once, by the load.
    const auto file = bytes::File::Open(cache, bytes::File::Access::read);
    uint8_t head[kHeadSize];
    int32_t count = 0;
    return file && ReadCompleteHead(*file, head, count);
}

} // namespace lvrt
