// The legacy record parser, the memory records and the record sets over the fixture files of
// fixtures/make_csv_legacy_fixtures.py and a few files made here.

#include "app/record/FileLoad.h"
#include "app/record/MemRecord.h"
#include "app/record/RecordParser.h"
#include "app/record/RecordSet.h"
#include "app/record/tests/Support.h"
#include "base/ReleasePtr.h"
#include "base/records/QwInfoWrapper.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

CQwInfoWrapper Device(uint32_t channels = 4, uint32_t groups = 2, const char* name = "QW760")
{
    CQwInfoWrapper w;
    w.Create(channels, groups);
    w.mutableRecord()->setText(qwinfo::device_name, name);
    CQwInfoWrapper named;
    named.Assign(w.record());
    return named;
}

std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

std::string Scratch(const std::string& name)
{
    const auto dir = std::filesystem::temp_directory_path() / ("record-set-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

void Write(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    std::memcpy(b.data() + at, &v, 4);
}

struct LegacyFile {
    explicit LegacyFile(const std::string& path, const CQwInfoWrapper& device)
        : parser(record::CreateRecordInfoParser(0, &device)), mem(&device)
    {
        loader.SetFileName(path);
        opened = loader.Open() == 1;
        mem.SetRecordParser(parser.get());
        mem.SetPoolBlockSize(16 << 20); // room for the frames read
        mem.CreatePool(&allocator);
    }
    TestAllocator allocator;
    record::CFileLoad loader;
    std::unique_ptr<record::IRecordParser> parser;
    record::CMemRecord mem;
    bool opened = false;
};

// Device objects are only kept by the sets, never called: any non-null address stands for one.
IDevice* FakeDevice()
{
    static int token;
    return reinterpret_cast<IDevice*>(&token);
}

} // namespace

TEST(LegacyRecordParser, HeaderBecomesTheFileInformation)
{
    CQwInfoWrapper device = Device();
    for (uint32_t e = 0; e < 4; ++e)
        device.mutableRecord()->set(qwinfo::v_range, e, 99.0f);
    device.SetUserDefUnit(0, "kW");
    LegacyFile file(Fixture("csv/legacy_2ch.qwd"), device);
    ASSERT_TRUE(file.opened);
    EXPECT_EQ(file.loader.GetVersion(), 3003u);
    const QwInfo* info = nullptr;
    ASSERT_EQ(file.mem.ReadHeader(&file.loader, &info), 1);
    EXPECT_EQ(info->channel(), 4u);
    EXPECT_EQ(info->get(qwinfo::update_rate), 500u);
    EXPECT_EQ(info->get(qwinfo::meas_mode), 7u);
    // Only the file's two channels come from the file; the device's others stay.
    EXPECT_EQ(info->get(qwinfo::v_range).toVector(), (std::vector<float>{150, 300, 99, 99}));
    EXPECT_EQ(info->get(qwinfo::wiring).toVector(), (std::vector<int32_t>{3, 3, 0, 0}));
    EXPECT_FALSE(info->text(qwinfo::user_def_unit, 0));
    file.mem.FreeHeader(info);
}

TEST(LegacyRecordParser, RecordBecomesAFrame)
{
    const CQwInfoWrapper device = Device();
    LegacyFile file(Fixture("csv/legacy_2ch.qwd"), device);
    QW_FRAME* f = nullptr;
    ASSERT_EQ(file.mem.ReadFrame(&file.loader, 0, &f), 1);
    EXPECT_EQ(f->frame_time, (QwFrameTime{2020, 5, 5, 15, 10, 20, 30, 400}));
    EXPECT_EQ(f->frame_number, 1u);
    const QW_DATA_EX& ex = *f->ex;
    for (uint32_t c = 0; c < 2; ++c) {
        const QwNormal n = *ex.get(qwdataex::normal, c);
        EXPECT_DOUBLE_EQ(n.u_rms, 230.0 + c);
        EXPECT_DOUBLE_EQ(n.i_rms, 5.0 + c);
        EXPECT_DOUBLE_EQ(n.p, 1150.0 + c);
        EXPECT_TRUE(std::isnan(n.u_freq));
        EXPECT_DOUBLE_EQ(n.p_pk_p, 0.0);
        EXPECT_DOUBLE_EQ(ex.get(qwdataex::harmonic, c)->u_thd, 1.5 + c);
        // Each recorded channel has its own arrays, and the recorded phase array is kept.
        const auto u = ex.get(qwdataex::harmonic_array(QwHarmonicArray::u), c).toVector();
        const auto phase = ex.get(qwdataex::harmonic_array(QwHarmonicArray::phase), c).toVector();
        EXPECT_EQ(u, (std::vector<float>{1.0f + 3 * c, 2.0f + 3 * c, 3.0f + 3 * c}));
        EXPECT_EQ(phase, (std::vector<float>{10.0f + c, 20.0f + c, 30.0f + c}));
    }
    // Channels the file does not have: NaN where a value could have been, nothing read.
    EXPECT_TRUE(std::isnan(ex.get(qwdataex::normal, 2)->u_rms));
    EXPECT_DOUBLE_EQ(ex.get(qwdataex::sigma, 0)->sigma_u_rms, 400.0);
    EXPECT_DOUBLE_EQ(*ex.get(qwdataex::user_data, 1), 7.5);
    EXPECT_TRUE(std::isnan(*ex.get(qwdataex::user_data, 0)));
    EXPECT_DOUBLE_EQ(ex.get(qwdataex::motor).speed, 1500.0);
    EXPECT_TRUE(std::isnan(ex.get(qwdataex::motor).torque));
    EXPECT_EQ(ex.get(qwdataex::motor).validate, 1u);
    EXPECT_EQ(ex.get(qwdataex::power_validate), 1u);
    // Cycle values of the channels, the group and the motor.
    const auto cycle0 = ex.get(qwdataex::cycle_results, 0).toVector();
    ASSERT_EQ(cycle0.size(), 2u);
    EXPECT_DOUBLE_EQ(cycle0[1].u_rms, 1.2);
    EXPECT_TRUE(std::isnan(cycle0[1].i_rms));
    EXPECT_DOUBLE_EQ(ex.get(qwdataex::cycle_results, 1).toVector()[0].u_rms, 2.1);
    EXPECT_TRUE(ex.get(qwdataex::cycle_results, 2).empty());
    EXPECT_DOUBLE_EQ(ex.get(qwdataex::cycle_group_results, 0).toVector().at(0).sigma_u_rms, 3.3);
    EXPECT_DOUBLE_EQ(ex.get(qwdataex::cycle_motor_results).toVector().at(0).torque, 4.4);
    EXPECT_EQ(ex.get(qwdataex::cycle_motor_status), 3u);
    // Samples: codes 0, 1, 2 are voltage and current of channel 0 and voltage of channel 1.
    ASSERT_NE(f->data, nullptr);
    EXPECT_EQ(f->data->get(qwdata::sample_count), 4u);
    const auto ch0 = f->data->get(qwdata::channel_samples, 0).toVector();
    const auto ch1 = f->data->get(qwdata::channel_samples, 1).toVector();
    EXPECT_FLOAT_EQ(ch0[0].u, 1.0f);
    EXPECT_FLOAT_EQ(ch0[3].i, 8.0f);
    EXPECT_FLOAT_EQ(ch1[3].u, 12.0f);
    EXPECT_TRUE(std::isnan(ch1[0].i));
    EXPECT_FLOAT_EQ(f->data->get(qwdata::channel_samples, 2).toVector()[0].u, 0.0f);
    // The record's header image: the file's channels, zero beyond.
    ASSERT_NE(f->hdr, nullptr);
    EXPECT_EQ(f->hdr->get(qwdatahdr::sample_u_freq).toVector(), (std::vector<uint32_t>{50000, 50001, 0, 0}));
    file.mem.FreeFrame(f);
}

TEST(LegacyRecordParser, ChannelWithoutItsMaskBitReadsNothing)
{
    const CQwInfoWrapper device = Device();
    LegacyFile file(Fixture("csv/legacy_gap.qwd"), device);
    QW_FRAME* f = nullptr;
    ASSERT_EQ(file.mem.ReadFrame(&file.loader, 0, &f), 1);
    EXPECT_TRUE(std::isnan(f->ex->get(qwdataex::normal, 0)->u_rms));
    EXPECT_DOUBLE_EQ(f->ex->get(qwdataex::normal, 0)->p_pk_p, 0.0);
    EXPECT_DOUBLE_EQ(f->ex->get(qwdataex::normal, 1)->u_rms, 231.0);
    file.mem.FreeFrame(f);
}

TEST(LegacyRecordParser, OffsetsAndCountsAreBoundedByTheRecord)
{
    const CQwInfoWrapper device = Device();
    const std::vector<uint8_t> bytes = ReadAll(Fixture("csv/legacy_2ch.qwd"));
    uint32_t headerLength = 0;
    std::memcpy(&headerLength, bytes.data(), 4);
    const bytes::Bytes header(bytes.data(), headerLength);
    std::vector<uint8_t> record(bytes.begin() + headerLength, bytes.end());
    auto parser = record::CreateRecordInfoParser(0, &device);
    // Every offset of the record pointing past its end, and a huge order and group count.
    for (size_t at : {44, 48, 56, 64, 68, 92, 96})
        Put32(record, at, 0xFFFFFFF0u);
    Put32(record, 52, 0x7FFFFFFF);
    Put32(record, 60, 0x7FFFFFFF);
    qwdata::qwdata_frame frame;
    EXPECT_TRUE(parser->FillFrame(header, record, frame));
    ASSERT_NE(frame.frame()->ex, nullptr);
    EXPECT_TRUE(std::isnan(frame.frame()->ex->get(qwdataex::normal, 0)->u_rms));
    // A record cut in the middle of its values: what lies inside is read, the rest is as prepared.
    std::vector<uint8_t> cut(bytes.begin() + headerLength, bytes.end());
    uint32_t channelValues = 0;
    std::memcpy(&channelValues, cut.data() + 44, 4);
    cut.resize(channelValues + 8 * 5);
    qwdata::qwdata_frame partial;
    EXPECT_TRUE(parser->FillFrame(header, cut, partial));
    EXPECT_DOUBLE_EQ(partial.frame()->ex->get(qwdataex::normal, 1)->u_rms, 231.0);
    EXPECT_TRUE(std::isnan(partial.frame()->ex->get(qwdataex::normal, 1)->i_rms));
    EXPECT_FALSE(parser->FillFrame(header, bytes::Bytes(cut.data(), 50), partial));
    EXPECT_EQ(record::CreateRecordInfoParser(2, &device), nullptr);
}

TEST(LegacyRecordParser, PropertiesAndItemListsOfANewParser)
{
    const CQwInfoWrapper device = Device();
    auto parser = record::CreateRecordInfoParser(1, &device);
    ASSERT_NE(parser, nullptr);
    EXPECT_EQ(parser->GetProperty1(), 0);
    EXPECT_EQ(parser->GetProperty2(), 0);
    EXPECT_EQ(parser->GetProperty3(), 0);
    EXPECT_EQ(parser->GetProperty4(), 0);
    EXPECT_EQ(parser->GetProperty5(), 0);
    EXPECT_EQ(parser->GetProperty6(), 1);
    parser->SetProperty1(-7);
    parser->SetProperty5(5);
    parser->SetProperty6(0);
    EXPECT_EQ(parser->GetProperty1(), -7);
    EXPECT_EQ(parser->GetProperty5(), 5);
    EXPECT_EQ(parser->GetProperty6(), 0);
    EXPECT_EQ(parser->GetProperty2() | parser->GetProperty3() | parser->GetProperty4(), 0);
    const record::IRecordParser& p = *parser;
    const std::pair<const uint16_t*, uint32_t> lists[] = {
        {p.GetItemList1(), p.GetItemList1Size()}, {p.GetItemList2(), p.GetItemList2Size()},
        {p.GetItemList3(), p.GetItemList3Size()}, {p.GetItemList4(), p.GetItemList4Size()},
        {p.GetItemList5(), p.GetItemList5Size()}, {p.GetItemList6(), p.GetItemList6Size()},
        {p.GetItemList7(), p.GetItemList7Size()}};
    for (const auto& [first, size] : lists) {
        EXPECT_EQ(first, nullptr);
        EXPECT_EQ(size, 0u);
    }
}

// The sizes of the fixture's record, worked out from what make_csv_legacy_fixtures.py writes: a device of
// n = 4 channels; a record of 1 group, 3 orders and the harmonic items u and phase; cycle entries 2 for each
// of the 2 recorded channels, 1 for the group and 1 for the motor; 4 samples of the codes 0, 1, 2 (two
// channels' pair arrays).
TEST(LegacyRecordParser, SectionSizesOfARecord)
{
    CQwInfoWrapper device = Device();
    device.SetUserDefUnit(0, "kW");
    const std::vector<uint8_t> bytes = ReadAll(Fixture("csv/legacy_2ch.qwd"));
    uint32_t headerLength = 0;
    std::memcpy(&headerLength, bytes.data(), 4);
    std::vector<uint8_t> header(bytes.begin(), bytes.begin() + headerLength);
    std::vector<uint8_t> record(bytes.begin() + headerLength, bytes.end());
    auto parser = record::CreateRecordInfoParser(0, &device);
    const uint64_t hdr = 72 + 27 * 4, samples = 20 + 4 * 4 + 8 * 4 * 2;
    const uint64_t processed =
        584 + 4 * (166 * 4 + 126 * 1 + 4 * 3 * (2 + 9)) + 12 * 4 + 2 * 2 * 96 + 8 * 1 + 1 * 48 + 1 * 56;
    EXPECT_EQ(parser->GetHeaderSectionSize(record), hdr);
    EXPECT_EQ(parser->GetSampleSectionSize(header), samples);
    EXPECT_EQ(parser->GetProcessedSectionSize(header, record), processed);
    // 856 bytes and 134 per channel, then the 50 texts the device's wrapper sets (empty but for "QW760"
    // and "kW"), each with its NUL.
    EXPECT_EQ(parser->GetInfoSize(header), 856u + 134 * 4 + 50 + 5 + 2);

    // The record kind says which parts a record has.
    Put32(header, 8, 0);
    EXPECT_EQ(parser->GetSampleSectionSize(header), 0u);
    EXPECT_EQ(parser->GetProcessedSectionSize(header, record), processed);
    Put32(header, 8, 1);
    EXPECT_EQ(parser->GetSampleSectionSize(header), samples);
    EXPECT_EQ(parser->GetProcessedSectionSize(header, record), 0u);
    Put32(header, 8, 3);
    EXPECT_EQ(parser->GetSampleSectionSize(header) + parser->GetProcessedSectionSize(header, record), 0u);
    Put32(header, 8, 2);
    // Speed and torque codes (from twice the file's channel count on) take a pair array each.
    const std::vector<uint16_t> codes{1, 4, 5, 0};
    const uint32_t codesAt = static_cast<uint32_t>(header.size());
    header.resize(header.size() + 8);
    std::memcpy(header.data() + codesAt, codes.data(), 8);
    Put32(header, 772, 4);
    Put32(header, 776, codesAt);
    EXPECT_EQ(parser->GetSampleSectionSize(header), 20 + 4 * 4 + 8 * 4 * 3u);

    // Announced counts are bounded as the reading bounds them: at most 64 groups, no more orders than the
    // record has room for floats, no more cycle entries than it could hold values.
    Put32(record, 52, 0xFFFFFFFF);
    Put32(record, 60, 0xFFFFFFFF);
    const uint64_t orders = record.size() / 4;
    Put32(record, 84, 0); // no group cycle headers: the 64 groups have no entries
    EXPECT_EQ(parser->GetProcessedSectionSize(header, record),
              584 + 4 * (166 * 4 + 126 * 64 + 4 * orders * (2 + 9)) + 12 * 4 + 2 * 2 * 96 + 8 * 64 + 1 * 56);
    const uint32_t motorHeader = bytes::Codec<uint32_t>::read(record.data() + 88);
    Put32(record, motorHeader, 0xFFFFFFFF);
    EXPECT_EQ(parser->GetProcessedSectionSize(header, record),
              584 + 4 * (166 * 4 + 126 * 64 + 4 * orders * (2 + 9)) + 12 * 4 + 2 * 2 * 96 + 8 * 64 +
                  56 * (record.size() / 8));

    // A record without its header image, or too short to name one, has no header part.
    Put32(record, 96, 0);
    EXPECT_EQ(parser->GetHeaderSectionSize(record), 0u);
    EXPECT_EQ(parser->GetHeaderSectionSize(bytes::Bytes(record.data(), 99)), 0u);
    EXPECT_EQ(parser->GetProcessedSectionSize(bytes::Bytes{}, bytes::Bytes{}), 584 + 4 * 166 * 4 + 12 * 4u);
    EXPECT_EQ(record::CreateRecordInfoParser(0, nullptr)->GetInfoSize(header), 0u);
}

TEST(MemRecord, ShortLegacyRecordIsRefused)
{
    // A header record of a legacy version and one data record of 8 bytes: no time stamp to read.
    std::vector<uint8_t> bytes(800 + 8, 0);
    Put32(bytes, 0, 800);
    Put32(bytes, 4, 3003);
    Put32(bytes, 32, 1);
    Put32(bytes, 800, 8);
    const std::string path = Scratch("short.qwd");
    Write(path, bytes);
    const CQwInfoWrapper device = Device();
    LegacyFile file(path, device);
    ASSERT_TRUE(file.opened);
    ASSERT_EQ(file.loader.GetRecordCount(), 1u);
    QW_FRAME* f = nullptr;
    QwFrameTime t;
    EXPECT_EQ(file.mem.ReadFrame(&file.loader, 0, &f), 0);
    EXPECT_EQ(file.mem.ReadFrameTime(&file.loader, 0, &t), 0);
    EXPECT_EQ(file.mem.ReadFrame(&file.loader, 1, &f), 0);
}

TEST(MemRecord, LegacyVersionsAndFactory)
{
    const struct {
        uint32_t version;
        bool legacy;
    } cases[] = {{0, false},   {3003, true},   {3999, true},   {30000, false},
                 {6003, true}, {60000, false}, {45000, false}, {0xDFADFADF, false}};
    for (const auto& c : cases)
        EXPECT_EQ(record::IsLegacyRecordVersion(c.version), c.legacy) << c.version;
    const CQwInfoWrapper device = Device();
    auto missing = record::CreateMemRecord(&device, "/nonexistent/x.qwd", 0);
    EXPECT_NE(dynamic_cast<record::CQwdMemRecord*>(missing.get()), nullptr);
    auto mini = record::CreateMemRecord(&device, Fixture("csv/mini_empty.qwd"), 0);
    EXPECT_NE(dynamic_cast<record::CQwdminiMemRecord*>(mini.get()), nullptr);
    EXPECT_NE(dynamic_cast<record::CCsvMemRecord*>(record::CreateMemRecord(&device, "", 1).get()), nullptr);
    EXPECT_EQ(record::CreateMemRecord(&device, "", 2), nullptr);
    // Without a pool nothing is read; a foreign frame is ignored.
    LegacyFile file(Fixture("csv/legacy_2ch.qwd"), device);
    record::CMemRecord bare(&device);
    QW_FRAME* f = nullptr;
    EXPECT_EQ(bare.ReadFrame(&file.loader, 0, &f), 0);
    ASSERT_EQ(file.mem.ReadFrame(&file.loader, 0, &f), 1);
    QW_FRAME foreign;
    file.mem.FreeFrame(&foreign);
    EXPECT_EQ(file.mem.liveFrames(), 1u);
    file.mem.FreeFrame(f);
    EXPECT_EQ(file.mem.liveFrames(), 0u);
}

// Every kind of memory record cuts the records of its frames from its own pool, so an open recording's
// memory is bounded by that pool; a frame still handed out keeps the pool alive until it is freed; a pool
// without room for a frame fails the read.
TEST(MemRecord, FramesAreCutFromTheRecordingsOwnPool)
{
    const CQwInfoWrapper device = Device(), mini = Device(4, 2, "QW760mini");
    const struct {
        std::string file;
        int type;
        const CQwInfoWrapper* info;
    } cases[] = {
        {"csv/legacy_2ch.qwd", 0, &device},
        {"csv/example.csv", 1, &device},
        {"chained_protobuf.qwd", 0, &device},
        {"indexed_mini.qwd", 0, &mini},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = Fixture(c.file);
        auto loader = record::CreateFileLoad(c.type);
        loader->SetFileName(path);
        ASSERT_EQ(loader->Open(), 1);
        auto parser = record::CreateRecordInfoParser(c.type, c.info);
        auto read = [&](uint32_t poolSize, TestAllocator& allocator) {
            auto mem = record::CreateMemRecord(c.info, path, c.type);
            mem->SetRecordParser(parser.get());
            mem->SetPoolBlockSize(poolSize);
            EXPECT_EQ(mem->CreatePool(&allocator), 1);
            const QwInfo* info = nullptr;
            EXPECT_EQ(mem->ReadHeader(loader.get(), &info), 1);
            mem->FreeHeader(info);
            return mem;
        };
        TestAllocator allocator;
        auto mem = read(16 << 20, allocator);
        QW_FRAME* frame = nullptr;
        ASSERT_EQ(mem->ReadFrame(loader.get(), 0, &frame), 1);
        int records = 0;
        auto inPool = [&](const auto* r) {
            if (!r)
                return;
            ++records;
            EXPECT_TRUE(allocator.owns(r->bytes().data(), r->bytes().size()));
        };
        inPool(frame->hdr);
        inPool(frame->data);
        inPool(frame->ex);
        EXPECT_GE(records, 2);
        mem->DestroyPool();
        EXPECT_EQ(allocator.resets, 0); // the frame still holds blocks of it
        mem->FreeFrame(frame);
        EXPECT_EQ(allocator.resets, 1);

        TestAllocator tight;
        auto small = read(256, tight);
        EXPECT_EQ(small->ReadFrame(loader.get(), 0, &frame), 0);
    }
}

namespace {

// An indexed file of `records` records whose header says they were recorded from `start` to `end` (six
// words each: year, month, day, hour, minute, second).
std::string IndexedFileWithTimes(const std::string& name, const std::array<uint32_t, 6>& start,
                                 const std::array<uint32_t, 6>& end, uint32_t records)
{
    std::vector<uint8_t> bytes(72 + records * 4 + records * 8, 0);
    Put32(bytes, 0, 0xDFADFADF);
    for (int k = 0; k < 6; ++k) {
        Put32(bytes, 12 + 4 * k, start[k]);
        Put32(bytes, 36 + 4 * k, end[k]);
    }
    Put32(bytes, 64, records);
    Put32(bytes, 68, 72 + 4 * records);
    for (uint32_t i = 0; i < records; ++i)
        Put32(bytes, 72 + 4 * records + 8 * i, 72 + 4 * i);
    const std::string path = Scratch(name);
    Write(path, bytes);
    return path;
}

} // namespace

TEST(MemRecord, MiniRecordTimesWithAPinnedZone)
{
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    // An indexed file of five records recorded from 10:00:00 to 10:00:04 local time.
    record::CFileLoad loader;
    loader.SetFileName(IndexedFileWithTimes("times.qwd", {2021, 6, 1, 10, 0, 0}, {2021, 6, 1, 10, 0, 4}, 5));
    ASSERT_EQ(loader.Open(), 1);
    ASSERT_EQ(loader.GetRecordCount(), 5u);
    EXPECT_EQ(record::MiniRecordTime(loader, 0), (QwFrameTime{2021, 6, 0, 1, 10, 0, 0, 0}));
    EXPECT_EQ(record::MiniRecordTime(loader, 2), (QwFrameTime{2021, 6, 0, 1, 10, 0, 2, 0}));
    EXPECT_EQ(record::MiniRecordTime(loader, 4), (QwFrameTime{2021, 6, 0, 1, 10, 0, 4, 0}));
}

// Header times far apart (a damaged or crafted file) once overflowed the millisecond arithmetic; words
// that cannot be a date now give the zero time, as an unreadable header does, and the frames still read.
TEST(MemRecord, MiniHeaderTimesThatCannotBeDatesGiveTheZeroTime)
{
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    using Time = std::array<uint32_t, 6>;
    const Time good{2021, 6, 1, 10, 0, 0};
    const QwFrameTime zero{};
    const struct {
        const char* what;
        Time start, end;
        uint32_t index;
        QwFrameTime expected;
    } cases[] = {
        {"end two billion years on", good, {2000000000, 1, 1, 0, 0, 0}, 1, zero},
        {"end year beyond an int", good, {0x80000000u, 1, 1, 0, 0, 0}, 1, zero},
        {"start year beyond an int", {0xFFFFFFFFu, 1, 1, 0, 0, 0}, good, 1, zero},
        {"start year 0", {0, 1, 1, 0, 0, 0}, good, 0, zero},
        {"month 13", good, {2021, 13, 1, 0, 0, 0}, 2, zero},
        {"day 0", {2021, 6, 0, 0, 0, 0}, good, 0, zero},
        {"30 February", good, {2021, 2, 30, 0, 0, 0}, 3, zero},
        {"hour 24", good, {2021, 6, 1, 24, 0, 0}, 1, zero},
        {"minute 60", good, {2021, 6, 1, 10, 60, 0}, 1, zero},
        {"second 60", {2021, 6, 1, 10, 0, 60}, good, 0, zero},
        // A bad end time does not touch the first record, a bad start time not the last.
        {"first record before a bad end", good, {2021, 13, 1, 0, 0, 0}, 0, {2021, 6, 0, 1, 10, 0, 0, 0}},
        {"last record after a bad start", {2021, 0, 1, 0, 0, 0}, good, 3, {2021, 6, 0, 1, 10, 0, 0, 0}},
        {"29 February of a leap year",
         {2020, 2, 29, 23, 59, 59},
         {2020, 3, 1, 0, 0, 2},
         1,
         {2020, 3, 0, 1, 0, 0, 0, 0}},
        // Before 1970 the milliseconds since then are negative: a time between two seconds still takes the
        // earlier second and the milliseconds after it.
        {"before 1970",
         {1969, 12, 31, 23, 59, 58},
         {1969, 12, 31, 23, 59, 59},
         1,
         {1969, 12, 0, 31, 23, 59, 58, 333}},
    };
    const CQwInfoWrapper device = Device(4, 2, "QW760mini");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        record::CFileLoad loader;
        loader.SetFileName(IndexedFileWithTimes("bad-times.qwd", c.start, c.end, 4));
        ASSERT_EQ(loader.Open(), 1);
        EXPECT_EQ(record::MiniRecordTime(loader, c.index), c.expected);
        TestAllocator allocator;
        record::CQwdminiMemRecord mem(&device);
        mem.SetPoolBlockSize(1 << 20);
        mem.CreatePool(&allocator);
        QwFrameTime t{1, 1, 1, 1, 1, 1, 1, 1};
        EXPECT_EQ(mem.ReadFrameTime(&loader, c.index, &t), 1);
        EXPECT_EQ(t, c.expected);
    }
}

TEST(RecordSet, OpenResults)
{
    const CQwInfoWrapper device = Device(), small = Device(1), mini = Device(4, 2, "QW760Mini");
    const std::string copy = Scratch("R1.QWD");
    std::filesystem::copy_file(Fixture("csv/example.csv"), copy,
                               std::filesystem::copy_options::overwrite_existing);
    const std::string dir = Scratch("data.qwd");
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(Fixture("csv/example.csv"), dir + "/r1.csv",
                               std::filesystem::copy_options::overwrite_existing);
    auto wide = [](const std::string& s) { return std::wstring(s.begin(), s.end()); };
    const QwInfo empty;
    const struct {
        std::string path;
        IDevice* device;
        const QwInfo* info;
        int result;
    } cases[] = {
        {Fixture("csv/example.csv"), FakeDevice(), device.record(), 0},
        {copy, FakeDevice(), device.record(), 0},            // ".QWD" is not ".qwd": the CSV loader
        {dir + "/r1.csv", FakeDevice(), device.record(), 2}, // contains ".qwd": the binary loader
        {Fixture("csv/example.csv"), nullptr, device.record(), 3},
        {Fixture("csv/legacy_8ch.qwd"), FakeDevice(), device.record(), 5},
        {Fixture("csv/legacy_2ch.qwd"), FakeDevice(), small.record(), 5},
        {Fixture("csv/legacy_2ch.qwd"), FakeDevice(), device.record(), 0},
        {Fixture("csv/mini_empty.qwd"), FakeDevice(), device.record(), 6},
        {Fixture("csv/example.csv"), FakeDevice(), mini.record(), 7},
        {Fixture("csv/legacy_2ch.qwd"), FakeDevice(), mini.record(), 7},
        {Fixture("csv/example.csv"), FakeDevice(), &empty, 8},
        {Fixture("csv/example.csv"), FakeDevice(), nullptr, 8},
        {"/nonexistent.csv", FakeDevice(), device.record(), 2},
    };
    for (const auto& c : cases) {
        IRecordSet* set = reinterpret_cast<IRecordSet*>(1);
        EXPECT_EQ(record::CreateRecordSet(c.device, &set, wide(c.path).c_str(), c.info), c.result) << c.path;
        EXPECT_EQ(set != nullptr, c.result == 0) << c.path;
        if (set)
            set->Release();
    }
    // No path is a file that cannot be opened.
    IRecordSet* set = nullptr;
    EXPECT_EQ(record::CreateRecordSet(FakeDevice(), &set, nullptr, device.record()), 2);
    EXPECT_EQ(set, nullptr);
}

TEST(RecordSet, CursorFramesAndHeader)
{
    const CQwInfoWrapper device = Device();
    const std::string path = Fixture("csv/example.csv");
    int adopted = 0;
    uint32_t adoptedChannels = 0;
    IRecordSet* set = nullptr;
    ASSERT_EQ(record::CreateRecordSet(FakeDevice(), &set, std::wstring(path.begin(), path.end()).c_str(),
                                      device.record(),
                                      [&](const QwInfo* info) {
                                          ++adopted;
                                          adoptedChannels = info->channel();
                                          return 1;
                                      }),
              0);
    Utility::ReleasePtr<IRecordSet> holder(set);
    EXPECT_EQ(set->GetVersion(), 6003u);
    EXPECT_EQ(set->ReadHeader(), 1);
    EXPECT_EQ(adopted, 1);
    EXPECT_EQ(adoptedChannels, 2u);
    ASSERT_EQ(set->GetRecordCount(), 2u);
    QW_FRAME* first = set->ReadCurrentFrame();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->frame_number, 1u);
    QW_FRAME* again = set->ReadCurrentFrame();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->frame_number, 1u);
    EXPECT_EQ(set->MoveNext(), 1);
    EXPECT_EQ(set->GetCurrentIndex(), 1u);
    EXPECT_EQ(set->ReadCurrentFrame()->frame_number, 2u);
    EXPECT_EQ(set->MoveNext(), 1);
    EXPECT_EQ(set->GetCurrentIndex(), 0u); // wraps
    EXPECT_EQ(set->SetCurrentIndex(2), 0);
    EXPECT_EQ(set->GetCurrentIndex(), 0u);
    EXPECT_EQ(set->SetCurrentIndex(1), 1);
}

// A set's frames come from the pool over the allocator it was given; releasing the set frees the frame
// and then gives the buffer back.
TEST(RecordSet, FramesComeFromTheSetsOwnPool)
{
    const CQwInfoWrapper device = Device();
    for (const char* name : {"csv/example.csv", "csv/legacy_2ch.qwd"}) {
        SCOPED_TRACE(name);
        const std::string path = Fixture(name);
        TestAllocator allocator(16 << 20);
        IRecordSet* set = nullptr;
        ASSERT_EQ(record::CreateRecordSet(FakeDevice(), &set, std::wstring(path.begin(), path.end()).c_str(),
                                          device.record(), {}, &allocator),
                  0);
        set->ReadHeader();
        const QW_FRAME* frame = set->ReadCurrentFrame();
        ASSERT_NE(frame, nullptr);
        ASSERT_NE(frame->ex, nullptr);
        EXPECT_TRUE(allocator.owns(frame->ex->bytes().data(), frame->ex->bytes().size()));
        set->Release();
        EXPECT_EQ(allocator.resets, 1);
    }
}

TEST(RecordSet, EmptySetHasNowhereToGo)
{
    const CQwInfoWrapper mini = Device(4, 2, "QW760mini");
    const std::string path = Fixture("csv/mini_empty.qwd");
    IRecordSet* set = nullptr;
    ASSERT_EQ(record::CreateRecordSet(FakeDevice(), &set, std::wstring(path.begin(), path.end()).c_str(),
                                      mini.record()),
              0);
    Utility::ReleasePtr<IRecordSet> holder(set);
    EXPECT_EQ(set->GetVersion(), 0xDFADFADFu);
    EXPECT_EQ(set->GetRecordCount(), 0u);
    EXPECT_EQ(set->MoveNext(), 0);
    EXPECT_EQ(set->GetCurrentIndex(), 0u);
    EXPECT_EQ(set->ReadCurrentFrame(), nullptr);
    EXPECT_EQ(set->ReadHeader(), 0);
}

TEST(RecordSet, ProtobufAndMiniFiles)
{
    const CQwInfoWrapper device = Device(), mini = Device(4, 2, "QW760mini");
    auto open = [](const std::string& name, const CQwInfoWrapper& info, uint32_t* adoptedChannels) {
        const std::string path = Fixture(name);
        IRecordSet* set = nullptr;
        record::CreateRecordSet(FakeDevice(), &set, std::wstring(path.begin(), path.end()).c_str(),
                                info.record(), [adoptedChannels](const QwInfo* i) {
                                    *adoptedChannels = i->channel();
                                    return 1;
                                });
        return Utility::ReleasePtr<IRecordSet>(set);
    };
    uint32_t channels = 0;
    auto chained = open("chained_protobuf.qwd", device, &channels);
    ASSERT_NE(chained, nullptr);
    EXPECT_EQ(chained->GetVersion(), 60000u);
    EXPECT_EQ(chained->ReadHeader(), 1);
    EXPECT_EQ(channels, 4u);
    ASSERT_EQ(chained->GetRecordCount(), 3u);
    QW_FRAME* f = chained->ReadCurrentFrame();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->frame_time, (QwFrameTime{2024, 5, 3, 15, 10, 20, 30, 400}));
    EXPECT_DOUBLE_EQ(f->ex->get(qwdataex::normal, 0)->u_freq, 50.0);
    EXPECT_EQ(f->damaged, 0u);
    ASSERT_EQ(chained->SetCurrentIndex(2), 1);
    f = chained->ReadCurrentFrame();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->damaged, 1u); // a payload that does not parse is marked, not hidden

    auto indexed = open("indexed_mini.qwd", mini, &channels);
    ASSERT_NE(indexed, nullptr);
    EXPECT_EQ(indexed->ReadHeader(), 1);
    EXPECT_EQ(channels, 2u);
    ASSERT_EQ(indexed->GetRecordCount(), 3u);
    ASSERT_EQ(indexed->SetCurrentIndex(1), 1);
    f = indexed->ReadCurrentFrame();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->frame_number, 2u);
    EXPECT_EQ(f->data->get(qwdata::flag), 1u);
}
