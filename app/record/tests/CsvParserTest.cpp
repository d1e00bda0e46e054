// The CSV parser over texts and over the fixture files (GBK, made by fixtures/make_csv_legacy_fixtures.py):
// settings, record frames, error texts, and independence of parses that follow each other.

#include "app/record/FileLoad.h"
#include "app/record/MemRecord.h"
#include "app/record/csv/CsvFrame.h"
#include "app/record/csv/CsvParser.h"
#include "app/record/csv/CsvSettings.h"
#include "app/record/tests/Support.h"
#include "base/TextConvert.h"
#include "base/records/QwInfoWrapper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using csv_parser_util::csv_parser;
using csv_parser_util::csv_scanner;

namespace {

// The literals here are UTF-8, while names in a CSV text are matched by their legacy bytes, so a
// name such as "ηMPPTS" goes through wide characters into the ANSI code page before it is put into
// a text. That page has to be the one the fixtures are written in.
std::string Gbk(const char* utf8)
{
    return wcpWideChar2MultiByte(UTF8ToUnicode(utf8).c_str(), kCodePageAnsi);
}

// Stands in for the connected device whose settings the parser starts from. A header takes from it
// whatever its own lines leave out, which is why a text without an "Element" line comes out with
// four channels.
CQwInfoWrapper Device(uint32_t channels = 4, uint32_t groups = 2)
{
    CQwInfoWrapper w;
    w.Create(channels, groups);
    return w;
}

// Holds everything a parse writes. The result stays -1 until parse() has returned, so a value of 0
// or more shows that it ran. The frame lives on the heap and keeps its address when a Parsed is
// moved; out stays empty unless the text brings settings.
struct Parsed {
    int result = -1;
    std::string error;
    std::optional<QwInfo> out;
    std::unique_ptr<qwdata::qwdata_frame> frame = std::make_unique<qwdata::qwdata_frame>();
};

// Builds a new scanner and parser for each call, so whatever one text leaves behind could reach
// the next through shared state alone. The parser writes straight into the members of p and is
// gone before the caller reads them. The default limit lets a token grow as needed; a small one
// makes the scanner fail.
Parsed Parse(const std::string& text, const QwInfo* source, size_t bufferLimit = SIZE_MAX)
{
    Parsed p;
    csv_scanner scanner(text, bufferLimit);
    csv_parser parser(scanner, source, p.error, *p.frame, p.out);
    p.result = parser.parse();
    return p;
}

// Needs a frame whose ex is set. An element without an entry reads as a zeroed QwNormal, so an
// expected 0.0 holds both for a stored zero and for an entry that is not there.
double Normal(const QW_FRAME* f, uint32_t element, double QwNormal::*member)
{
    return f->ex->get(qwdataex::normal, element).value_or(QwNormal{}).*member;
}

// A CSV file through its loader and memory record, as a record set reads it.
struct CsvFile {
    // The memory record gets the address of the device, so the device has to outlive this object;
    // each test declares it first.
    explicit CsvFile(const std::string& name, const CQwInfoWrapper& device) : mem(&device)
    {
        loader.SetFileName(Fixture("csv/" + name));
        opened = loader.Open() == 1;
        // The block size has to be set before CreatePool, which makes the pool with it.
        mem.SetPoolBlockSize(16 << 20); // room for the frames read
        mem.CreatePool(&allocator);
    }
    // Declared ahead of mem so that it is destroyed after it: members go in reverse order, and
    // mem's pool still needs the allocator to give its buffer back.
    TestAllocator allocator;
    record::CCsvFileLoad loader;
    record::CCsvMemRecord mem;
    bool opened = false;
};

} // namespace

// Walks one file through the whole life of its data: open, header, two records, then everything
// handed back and counted. The header is read before the frames, as the records are read under its
// settings.
TEST(CsvParser, ExampleFileSettingsAndRecords)
{
    const CQwInfoWrapper device = Device();
    CsvFile file("example.csv", device);
    ASSERT_TRUE(file.opened);
    ASSERT_EQ(file.loader.GetRecordCount(), 2u);
    const QwInfo* info = nullptr;
    // On success ReadHeader returns 1 and lends out a settings record, which goes back through
    // FreeHeader. On failure the reason is in lastError(), so it is streamed into the message.
    ASSERT_EQ(file.mem.ReadHeader(&file.loader, &info), 1) << file.mem.lastError();
    ASSERT_NE(info, nullptr);
    // The device has four channels, so a 2 here can come from the file alone. The lists below have
    // one entry for each channel, hence two entries each.
    EXPECT_EQ(info->channel(), 2u);
    EXPECT_EQ(info->get(qwinfo::update_rate), 500u);
    EXPECT_EQ(info->get(qwinfo::meas_mode), 3u);
    EXPECT_EQ(info->get(qwinfo::wiring).toVector(), (std::vector<int32_t>{3, 0}));
    EXPECT_EQ(info->get(qwinfo::ct).toVector(), (std::vector<double>{1.0, 0.0}));
    EXPECT_EQ(info->max_element_group(), 2u);

    QW_FRAME* f = nullptr;
    ASSERT_EQ(file.mem.ReadFrame(&file.loader, 0, &f), 1) << file.mem.lastError();
    EXPECT_EQ(f->frame_number, 1u);
    EXPECT_EQ(f->record_count, 2u);
    // The third field is not filled from the text and stays 0; the day is the fourth. The value
    // reads as 2015/1/2 12:30:45.500.
    EXPECT_EQ(f->frame_time, (QwFrameTime{2015, 1, 0, 2, 12, 30, 45, 500}));
    // The record's table line, inserted as a "<Data>" section.
    EXPECT_DOUBLE_EQ(Normal(f, 0, &QwNormal::u_rms), 230.51);
    EXPECT_DOUBLE_EQ(Normal(f, 0, &QwNormal::i_rms), 12.5);
    EXPECT_DOUBLE_EQ(Normal(f, 0, &QwNormal::p), 2881.4);
    EXPECT_DOUBLE_EQ(f->ex->get(qwdataex::sigma, 0)->sigma_p, 5762.8); // ΣP1, a GBK name
    // Harmonics: two rows under three names; the second λ(k) names the phase array; a short row gives 0.
    auto harmonic = [&](QwHarmonicArray a) { return f->ex->get(qwdataex::harmonic_array(a), 0).toVector(); };
    // The array has its full 128 orders however few rows the file gives, and the orders without a
    // row hold 0.
    ASSERT_EQ(harmonic(QwHarmonicArray::u).size(), 128u);
    EXPECT_FLOAT_EQ(harmonic(QwHarmonicArray::u)[0], 230.1f);
    EXPECT_FLOAT_EQ(harmonic(QwHarmonicArray::u)[1], 1.5f);
    EXPECT_FLOAT_EQ(harmonic(QwHarmonicArray::i)[1], 0.2f);
    EXPECT_FLOAT_EQ(harmonic(QwHarmonicArray::phase)[0], 0.5f);
    EXPECT_FLOAT_EQ(harmonic(QwHarmonicArray::phase)[1], 0.0f);
    EXPECT_FLOAT_EQ(harmonic(QwHarmonicArray::lambda)[0], 0.0f);
    // The waveform of U1: five samples over two lines.
    ASSERT_NE(f->data, nullptr);
    const auto wave = f->data->get(qwdata::channel_samples, 0).toVector();
    // The sample count is fixed as well: the five values of the file fill indexes 0 to 4, and
    // index 5 is the first one left at 0.
    ASSERT_EQ(wave.size(), 2182u);
    EXPECT_FLOAT_EQ(wave[0].u, 1.0f);
    EXPECT_FLOAT_EQ(wave[4].u, 5.0f);
    EXPECT_FLOAT_EQ(wave[5].u, 0.0f);
    // Read frames are valid for every value kind.
    EXPECT_EQ(f->ex->get(qwdataex::power_validate), 1u);
    EXPECT_EQ(f->ex->get(qwdataex::motor).validate, 1u);
    // The frame goes back before f is used for the next record; otherwise its pointer would be
    // lost and liveFrames() would stay above 0 at the end.
    file.mem.FreeFrame(f);

    ASSERT_EQ(file.mem.ReadFrame(&file.loader, 1, &f), 1) << file.mem.lastError();
    EXPECT_EQ(f->frame_time, (QwFrameTime{2015, 1, 0, 2, 12, 30, 46, 250}));
    EXPECT_DOUBLE_EQ(Normal(f, 0, &QwNormal::u_rms), 231.0);
    EXPECT_DOUBLE_EQ(f->ex->get(qwdataex::motor).speed, 1500.0);
    EXPECT_DOUBLE_EQ(f->ex->get(qwdataex::motor).torque, 2.5);
    // This record's frame has no sample record at all, unlike the first one's, so readers have to
    // check data before using it.
    EXPECT_EQ(f->data, nullptr);
    file.mem.FreeFrame(f);
    file.mem.FreeHeader(info);
    // Both frames and the header have been returned by now, so a count above 0 means a block is
    // still held.
    EXPECT_EQ(file.mem.liveFrames(), 0u);
    EXPECT_EQ(file.mem.liveHeaders(), 0u);
}

TEST(CsvParser, SettingLinesOfTheTables)
{
    const CQwInfoWrapper device = Device();
    CsvFile file("other.csv", device);
    const QwInfo* info = nullptr;
    ASSERT_EQ(file.mem.ReadHeader(&file.loader, &info), 1) << file.mem.lastError();
    EXPECT_EQ(info->channel(), 3u);
    EXPECT_EQ(info->get(qwinfo::update_rate), 2000u);
    EXPECT_EQ(info->get(qwinfo::meas_mode), 5u);
    const auto v = info->get(qwinfo::v_range).toVector();
    ASSERT_EQ(v.size(), 3u);
    // Ranges are kept in volts and amperes whatever unit the file wrote: 0.6 is what 600 mV comes
    // to, and below 0.005 is what 5 mA and 2000 what 2 kA comes to.
    EXPECT_FLOAT_EQ(v[0], 150.0f);
    EXPECT_FLOAT_EQ(v[1], 300.0f);
    EXPECT_FLOAT_EQ(v[2], 0.6f);
    const auto c = info->get(qwinfo::c_range).toVector();
    EXPECT_FLOAT_EQ(c[0], 2000.0f);
    EXPECT_FLOAT_EQ(c[1], 0.005f);
    EXPECT_FLOAT_EQ(c[2], 7.0f);
    EXPECT_EQ(info->get(qwinfo::wiring).toVector(), (std::vector<int32_t>{3, 5, 0}));
    EXPECT_EQ(info->get(qwinfo::sync).toVector(), (std::vector<int8_t>{14, 0, 0}));
    // User functions are counted from 0 here, so F3 is index 2. Index 19 is the last of the
    // twenty, the place an F21 would hit if its number were clamped instead of dropped.
    EXPECT_EQ(info->get(qwinfo::user_define, 2), int8_t{1});
    EXPECT_EQ(info->text(qwinfo::user_def_unit, 2), "W");
    EXPECT_EQ(info->text(qwinfo::user_def_expression, 2), "P1*2");
    EXPECT_EQ(info->get(qwinfo::user_define, 19), int8_t{0}); // F21 changes nothing

    QW_FRAME* f = nullptr;
    ASSERT_EQ(file.mem.ReadFrame(&file.loader, 0, &f), 1) << file.mem.lastError();
    EXPECT_EQ(f->frame_time, (QwFrameTime{2016, 3, 0, 4, 1, 2, 3, 42}));
    EXPECT_DOUBLE_EQ(Normal(f, 1, &QwNormal::u_rms), 100.5);
    EXPECT_DOUBLE_EQ(f->ex->get(qwdataex::sigma, 0)->sigma_lambda, 0.9); // Σλ1
    EXPECT_DOUBLE_EQ(*f->ex->get(qwdataex::user_data, 2), 0.0);          // a name without a number gets 0
    file.mem.FreeFrame(f);
    file.mem.FreeHeader(info);
}

// The setting lines as the parser hands them over: units, words and switches are the program's name
// table's, each setting by its own list (a voltage in "mA" is no milli-volt).
TEST(CsvSettings, UnitsWordsAndSwitchesByTheirLists)
{
    // A failed ASSERT returns from this lambda, not from the test. That is enough to keep the loop
    // from indexing past the shorter list, and the checks after the call still run.
    auto ExpectFloats = [](const std::vector<float>& got, const std::vector<float>& expected) {
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_FLOAT_EQ(got[i], expected[i]) << i;
    };
    // One settings object runs through the whole test, so a later check also shows what an earlier
    // line left in place.
    record::CsvSettings s;
    // Scaled units give 300 mV = 0.3 and 2 kV = 2000. A unit outside the voltage list leaves the
    // number as it is: 300 uV and 300 mA both stay 300.
    record::ApplyCsvUnitSetting(s, {{300, "mV"}, {300, "uV"}, {2, "kV"}, {300, "mA"}, {1, "V"}},
                                "Voltage Range");
    ExpectFloats(s.voltageRanges, {0.3f, 300.0f, 2000.0f, 300.0f, 1.0f});
    // The current list has its own units: 5 mA becomes 0.005 and 2 kA becomes 2000, while mV and
    // the unknown xA leave 7 and 3 unscaled.
    record::ApplyCsvUnitSetting(s, {{5, "mA"}, {2, "kA"}, {7, "mV"}, {3, "xA"}}, "Current Range");
    ExpectFloats(s.currentRanges, {0.005f, 2000.0f, 7.0f, 3.0f});
    // The rate is held in milliseconds, so 2 s gives 2000. The line after it would give 9000 if
    // its lower-case name matched.
    record::ApplyCsvUnitSetting(s, {{2, "s"}}, "Update Rate");
    EXPECT_EQ(s.updateRate, 2000u);
    record::ApplyCsvUnitSetting(s, {{9, "s"}}, "update rate"); // names are compared exactly
    EXPECT_EQ(s.updateRate, 2000u);

    // Words are compared with their case. "rms" is therefore not RMS (0) but ends up with 4, the
    // same value as PEAK.
    record::ApplyCsvTextSetting(s, {"RMS", "RMEAN", "PEAK", "rms"}, "Voltage Measuring Mode");
    EXPECT_EQ(s.voltageModes, (std::vector<uint8_t>{0, 3, 4, 4}));
    record::ApplyCsvTextSetting(s, {"DC"}, "Current Measuring Mode");
    EXPECT_EQ(s.currentModes, (std::vector<uint8_t>{2}));
    record::ApplyCsvTextSetting(s, {"3V3A", "2P2W"}, "Wiring");
    EXPECT_EQ(s.wiring, (std::vector<uint8_t>{4, 5}));
    // The codes come from a table and do not follow the element numbers: I7 is 13 but U8 is 16,
    // past the 15 of SMPCLK. They cannot be computed from the name.
    record::ApplyCsvTextSetting(s, {"SMPCLK", "U8", "I7"}, "Sync source");
    EXPECT_EQ(s.syncSource, (std::vector<uint8_t>{15, 16, 13}));
    // "On" in exactly this spelling gives 1; "on" counts as off, here and for the single Scaling
    // switch below.
    record::ApplyCsvTextSetting(s, {"On", "on", "Off"}, "I Frequency Filter");
    EXPECT_EQ(s.currentFreqFilters, (std::vector<uint8_t>{1, 0, 0}));
    record::ApplyCsvTextSetting(s, {"on"}, "Scaling");
    EXPECT_EQ(s.scalingOn, 0);
    // The count is the number of words on the line, not the number switched on: On, Off, On gives
    // 3.
    record::ApplyCsvTextSetting(s, {"On", "Off", "On"}, "Element");
    EXPECT_EQ(s.elementCount, 3u);
    // A single-valued setting takes the first number of its line, 6, and drops the 3; the CT
    // ratios below keep each number.
    record::ApplyCsvNumberSetting(s, {6, 3}, "Crest Factor");
    EXPECT_EQ(s.crestFactor, 6);
    record::ApplyCsvNumberSetting(s, {1.5, 2.5}, "CT Ratio");
    EXPECT_EQ(s.ctRatios, (std::vector<double>{1.5, 2.5}));
}

TEST(CsvParser, IecFileHasItsModeAndNoInsertedTable)
{
    const CQwInfoWrapper device = Device();
    CsvFile file("iec.csv", device);
    const QwInfo* info = nullptr;
    ASSERT_EQ(file.mem.ReadHeader(&file.loader, &info), 1) << file.mem.lastError();
    EXPECT_EQ(info->get(qwinfo::meas_mode), 131u);
    QW_FRAME* f = nullptr;
    ASSERT_EQ(file.mem.ReadFrame(&file.loader, 0, &f), 1) << file.mem.lastError();
    EXPECT_DOUBLE_EQ(Normal(f, 0, &QwNormal::u_rms), 0.0); // the table line was not inserted
    const auto u = f->ex->get(qwdataex::iec_hrm_subgroup, 0).toVector();
    // Guards the index 2 below; the order of the values is the order of the file's rows.
    ASSERT_GE(u.size(), 3u);
    EXPECT_DOUBLE_EQ(u[0].u, 1.5);
    EXPECT_DOUBLE_EQ(u[2].u, 3.5);
    EXPECT_DOUBLE_EQ(f->ex->get(qwdataex::iec_hrm_state, 0)->u_thd, 4.5);
    EXPECT_DOUBLE_EQ(f->ex->get(qwdataex::iec_hrm_state, 0)->tdd, 5.5);
    file.mem.FreeFrame(f);
    file.mem.FreeHeader(info);
}

// The first file sets three channels, ranges, wiring and a user function, so that any state kept
// between parses would show in the short texts that follow. Its header stays borrowed to the end,
// across the other parses.
TEST(CsvParser, TwoFilesInARowAreIndependent)
{
    const CQwInfoWrapper device = Device();
    CsvFile first("other.csv", device);
    const QwInfo* a = nullptr;
    ASSERT_EQ(first.mem.ReadHeader(&first.loader, &a), 1);
    ASSERT_EQ(a->channel(), 3u);
    // A later header with only some settings: everything else is the device's, not the first file's.
    const Parsed second = Parse("\"<Settings>\"\r\nUpdate Rate,100ms\r\n", device.record());
    ASSERT_EQ(second.result, 0) << second.error;
    ASSERT_TRUE(second.out);
    EXPECT_EQ(second.out->channel(), 4u);
    EXPECT_EQ(second.out->get(qwinfo::update_rate), 100u);
    // The device was created without ranges or wiring, so its own values are zeros, one for each
    // of four channels. Anything else would be left over from other.csv.
    EXPECT_EQ(second.out->get(qwinfo::v_range).toVector(), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ(second.out->get(qwinfo::wiring).toVector(), (std::vector<int32_t>{0, 0, 0, 0}));
    EXPECT_EQ(second.out->get(qwinfo::user_define, 2), int8_t{0});
    // A record without a date: its time is its own, not the last record's.
    const Parsed dated =
        Parse("***************\r\nN,1,D,2001/02/03,T,04:05:06,7ms,E,00:00:00\r\n", device.record());
    ASSERT_EQ(dated.result, 0) << dated.error;
    EXPECT_EQ(dated.frame->frame()->frame_time, (QwFrameTime{2001, 2, 0, 3, 4, 5, 6, 7}));
    // The line of stars alone is already a full record, with a time of all zeros; 2001/2/3 here
    // would be the previous record's.
    const Parsed bare = Parse("***************\r\n", device.record());
    ASSERT_EQ(bare.result, 0);
    EXPECT_EQ(bare.frame->frame()->frame_time, QwFrameTime{});
    // The section kind of one text does not reach the next: "U" is looked up as a normal name.
    const Parsed wave = Parse("***************\r\n\"<Wave>\"\r\nU1\r\n,1.0\r\n", device.record());
    ASSERT_EQ(wave.result, 0) << wave.error;
    const Parsed normal = Parse("***************\r\n\"<Data>\"\r\n,P1\r\n,2.0\r\n", device.record());
    ASSERT_EQ(normal.result, 0) << normal.error;
    // The digit at the end of P1 is the element counted from 1, so its value is read from index 0.
    EXPECT_DOUBLE_EQ(Normal(normal.frame->frame(), 0, &QwNormal::p), 2.0);
    first.mem.FreeHeader(a);
}

TEST(CsvParser, TextsAndTheirResults)
{
    const CQwInfoWrapper device = Device();
    // An empty error is found in any text, so the rows with result 0 check the status alone. Two
    // rows fix limits of the grammar: "1.5E3" fails because an exponent needs its sign, and a "%"
    // after a complete line ends the text without an error.
    const struct {
        std::string text;
        int result;
        std::string error; // a part of the error text
    } cases[] = {
        {"", 0, ""},
        {"\"<Device>\"\r\nModel,QW45\r\nVersion,1.02\r\nDate,2015/01/02\r\n", 0, ""},
        {"\"<Device>\"\r\nCount,5\r\n", 1,
         "Error: syntax error, unexpected TCHG_LINE, expecting TSLASH or TCOLON line("},
        {"***************\r\n\"<Data>\"\r\n,Urms1\r\n,1.5E3\r\n", 1, "syntax error, unexpected TSTRING"},
        {"***************\r\nN,1,D,2001/02/03\r\n", 1, "syntax error"},
        {"\"<Settings>\"\r\nUpdate Rate,500ms\r\n%garbage", 0, ""},
        {"\"<Settings>\"\r\nF1,On\r\n", 1, "unexpected TCHG_LINE, expecting TFUNCINFO"},
    };
    for (const auto& c : cases) {
        const Parsed p = Parse(c.text, device.record());
        EXPECT_EQ(p.result, c.result) << c.text << "\n" << p.error;
        EXPECT_NE(p.error.find(c.error), std::string::npos) << p.error;
        // Every message of a failed parse ends in CR LF. The condition also keeps the substr away
        // from an empty error, where size() - 2 would wrap round and throw.
        if (c.result != 0) {
            EXPECT_EQ(p.error.substr(p.error.size() - 2), "\r\n");
        }
    }
    // The whole text of one failure: the message, then where the unexpected token lies.
    EXPECT_EQ(Parse("\"<Device>\"\r\nCount,5\r\n", device.record()).error,
              "Error: syntax error, unexpected TCHG_LINE, expecting TSLASH or TCOLON line(2, 8) to line(2, "
              "10)\r\n");
    // Without a line of stars there is no record and without "<Settings>" no header, so neither
    // output is made, though the parse succeeds.
    const Parsed empty = Parse("", device.record());
    EXPECT_EQ(empty.frame->frame()->ex, nullptr);
    EXPECT_FALSE(empty.out);
}

TEST(CsvParser, TwoSettingsBlocksKeepTheLast)
{
    const CQwInfoWrapper device = Device();
    const Parsed p = Parse("\"<Settings>\"\r\nUpdate Rate,500ms\r\n\"<Settings>\"\r\nUpdate Rate,30ms\r\n",
                           device.record());
    ASSERT_EQ(p.result, 0) << p.error;
    // The 500 ms of the first block must not survive; the second block's 30 ms is the value handed
    // out.
    EXPECT_EQ(p.out->get(qwinfo::update_rate), 30u);
    EXPECT_EQ(p.out->get(qwinfo::meas_mode), 12u);
}

TEST(CsvParser, SectionsMergeIntoTheRecordFrame)
{
    const CQwInfoWrapper device = Device();
    // A waveform before "<Data>" is kept; harmonics before it are replaced with the processed values.
    const Parsed p =
        Parse("***************\r\n\"<Harmonics Data>\"\r\n,U(k)1\r\n1,9.0\r\n"
              "\"<Wave>\"\r\nI2\r\n,1.0,2.0,3.0\r\n,4.0,5.0\r\n\"<Data>\"\r\n,Urms1,Irms1\r\n,7.0\r\n",
              device.record());
    ASSERT_EQ(p.result, 0) << p.error;
    const QW_FRAME* f = p.frame->frame();
    ASSERT_NE(f->data, nullptr);
    // I2 is channel index 1. The second value line goes on where the first stopped: 1, 2, 3 take
    // samples 0 to 2 and 4, 5 take 3 and 4, so sample 4 holds 5.
    const auto wave = f->data->get(qwdata::channel_samples, 1).toVector();
    EXPECT_FLOAT_EQ(wave[4].i, 5.0f);
    EXPECT_DOUBLE_EQ(Normal(f, 0, &QwNormal::u_rms), 7.0);
    // The value line has one number for two items, so Irms1 has none and reads 0.
    EXPECT_DOUBLE_EQ(Normal(f, 0, &QwNormal::i_rms), 0.0);
    EXPECT_TRUE(f->ex->get(qwdataex::harmonic_array(QwHarmonicArray::u), 0).empty());
    // Gbk names in a harmonic section of the normal kind's neighbours.
    const Parsed g =
        Parse("***************\r\n\"<Data>\"\r\n," + Gbk("ηMPPTS") + "1\r\n,0.75\r\n", device.record());
    ASSERT_EQ(g.result, 0) << g.error;
    EXPECT_DOUBLE_EQ(g.frame->frame()->ex->get(qwdataex::integ_channel, 0)->eff_mppt_s, 0.75);
}

TEST(CsvParser, ScannerFailureIsAParseError)
{
    const CQwInfoWrapper device = Device();
    // One word of 5000 letters with no separator has to be held as a single token, which the limit
    // of 1000 does not allow. The failure comes back as result 1 with an error text instead of an
    // exception reaching the caller.
    const std::string text(5000, 'a');
    const Parsed p = Parse(text, device.record(), 1000);
    EXPECT_EQ(p.result, 1);
    EXPECT_NE(p.error.find("Error: "), std::string::npos);
    EXPECT_NE(p.error.find("memory"), std::string::npos) << p.error;
}

// An IEC record's power spectrum columns P, S, Q and Phi reach the spectrum entry's members of those names,
// as the live blocks and the recordings' messages fill them.
TEST(CsvFrame, IecSpectrumColumnsGoToTheMembersOfTheirNames)
{
    // The item functions are called here without a parser, so the tables they write to have to be
    // made by hand first.
    record::CsvFrame frame;
    frame.processed = std::make_unique<record::CsvProcessed>(1, 1);
    frame.processed->iec = std::make_unique<record::CsvIecTables>(1);
    const char* names[] = {"P", "S", "Q", "Phi"};
    for (int i = 0; i < 4; ++i) {
        // A name is looked up within the kind of its section, here the IEC one; an id below 0
        // means the name is not known there.
        record::CsvItem item = record::FindCsvItemByName(names[i], record::kCsvIec);
        ASSERT_GE(item.id, 0) << names[i];
        // The values of a column go to successive spectrum entries. Q is i = 2 and stores 12 in
        // entry 0 and 22 in entry 1; as each number occurs once, two swapped members would show.
        ASSERT_EQ(record::StoreCsvItemValues(&frame, {10.0 + i, 20.0 + i}, item), 1);
    }
    const QwIecPowerSpec& first = frame.processed->iec->spectra[0];
    EXPECT_EQ(first.p, 10.0);
    EXPECT_EQ(first.s, 11.0);
    EXPECT_EQ(first.q, 12.0);
    EXPECT_EQ(first.phi, 13.0);
    EXPECT_EQ(frame.processed->iec->spectra[1].q, 22.0);
}
