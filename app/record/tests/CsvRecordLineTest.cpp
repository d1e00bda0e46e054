// Record lines through the CSV parser: a table of record texts (every number shape, empty fields, line
// ends, overlong and bad lines) with the frame or the error each gives. The expected texts were taken from
// the grammar-driven reader; the record reader gives the same, and every case is read both ways.

#include "app/record/FileLoad.h"
#include "app/record/Frame.h"
#include "app/record/MemPool.h"
#include "app/record/csv/CsvParser.h"
#include "app/record/tests/Support.h"
#include "base/TextConvert.h"
#include "base/records/QwInfoWrapper.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

using csv_parser_util::csv_parser;
using csv_parser_util::csv_scanner;

namespace {

// Needed for the Greek names in the cases, which have to stand in the text as the legacy bytes
// that the name lookup compares.
std::string Gbk(const char* utf8)
{
    return wcpWideChar2MultiByte(UTF8ToUnicode(utf8).c_str(), kCodePageAnsi);
}

// Seventeen significant digits tell any two different doubles apart, so equal texts mean equal
// values, and a negative zero prints as "-0". The longest result, such as
// -1.7976931348623157e+308, has 24 characters and fits the buffer.
std::string Number(double v)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// FNV-1a steps: xor in a byte, then multiply, wrapping at 64 bits. Passing the last result as h
// chains several blocks into one hash, and an empty block returns h unchanged. The expected texts
// contain these hashes, so a change to either constant makes them all stale.
uint64_t Hash(bytes::Bytes b, uint64_t h = 1469598103934665603ull)
{
    for (const uint8_t c : b)
        h = (h ^ c) * 1099511628211ull;
    return h;
}

// What a parse gave, as text: the status and error, the record time, a hash over the bytes of the three
// records, and every value that is not zero (normal-kind doubles by record, index and byte offset; user
// values; motor; harmonic arrays, waveforms and IEC tables by their first values).
std::string Describe(int status, const std::string& error, const QW_FRAME& f)
{
    std::string out = "status " + std::to_string(status);
    if (!error.empty())
        out += " error " + error;
    char time[80];
    const QwFrameTime& t = f.frame_time;
    std::snprintf(time, sizeof time, " time %u/%u/%u %u:%u:%u.%u", t.year, t.month, t.day, t.hour, t.minute,
                  t.second, t.milliseconds);
    out += time;
    // The records are chained in a fixed order and a missing one adds nothing; which ones exist is
    // told by the marks " hdr", " data" and " ex". The hash covers bytes that no line below
    // prints, so a difference there still shows.
    uint64_t h = Hash({});
    if (f.hdr)
        h = Hash(f.hdr->bytes(), h);
    if (f.data)
        h = Hash(f.data->bytes(), h);
    if (f.ex)
        h = Hash(f.ex->bytes(), h);
    char hash[40];
    std::snprintf(hash, sizeof hash, " hash %016" PRIx64, h);
    out += hash;
    out += f.hdr ? " hdr" : "";
    if (f.data) {
        out += " data";
        for (uint32_t ch = 0; ch < f.data->channels(); ++ch) {
            const auto samples = f.data->get(qwdata::channel_samples, ch).toVector();
            size_t set = 0;
            std::string first;
            for (size_t k = 0; k < samples.size(); ++k) {
                // A negative zero compares equal to 0, so the sign bit is asked for as well;
                // without it a "-0" in u would be passed over.
                if (samples[k].u == 0 && samples[k].i == 0 && !std::signbit(samples[k].u))
                    continue;
                // Each kept sample is counted but just the first three are written out. The case
                // "wave" with 1, 2, 3, 4.5, -5 under U1 gives " ch0:5 [0]1/0 [1]2/0 [2]3/0".
                if (set++ < 3)
                    first +=
                        " [" + std::to_string(k) + "]" + Number(samples[k].u) + "/" + Number(samples[k].i);
            }
            if (set)
                out += " ch" + std::to_string(ch) + ":" + std::to_string(set) + first;
        }
    }
    // Everything printed from here on is read from ex, so a frame without one ends here.
    if (!f.ex)
        return out;
    out += " ex";
    const QW_DATA_EX& ex = *f.ex;
    // The order of this list is the order in the text, and the number of each kind is printed
    // after "r"; a change to either alters the expected texts.
    constexpr QwDataExRecord kinds[] = {QwDataExRecord::normal,        QwDataExRecord::power,
                                        QwDataExRecord::harmonic,      QwDataExRecord::sigma,
                                        QwDataExRecord::integ_channel, QwDataExRecord::integ_group,
                                        QwDataExRecord::iec_hrm_state, QwDataExRecord::iec_inter_hrm_state};
    // Reads each record as plain doubles, 52 offsets from 0 to 408. An index or offset a kind does
    // not have gives no value and is skipped, so one pair of bounds serves the long and the short
    // kinds.
    for (const QwDataExRecord kind : kinds)
        for (uint32_t index = 0; index < 4; ++index)
            for (uint32_t offset = 0; offset < 416; offset += 8) {
                const std::optional<double> v = ex.get(qwdataex::doubles(kind), index, offset);
                if (v && (*v != 0 || std::signbit(*v)))
                    out += " r" + std::to_string(static_cast<int>(kind)) + "." + std::to_string(index) + "+" +
                           std::to_string(offset) + "=" + Number(*v);
            }
    // A NaN is unequal to 0 and is therefore printed, here and in the loops around it; zero and
    // absent values look the same, but differ in the hash if the bytes do.
    for (uint32_t k = 0; k < 20; ++k)
        if (const auto v = ex.get(qwdataex::user_data, k); v && *v != 0)
            out += " user" + std::to_string(k) + "=" + Number(*v);
    const QwMotorData m = ex.get(qwdataex::motor);
    if (m.speed != 0 || m.torque != 0 || m.pm != 0)
        out += " motor " + Number(m.speed) + "/" + Number(m.torque) + "/" + Number(m.pm);
    for (uint32_t a = 0; a < 17; ++a)
        for (uint32_t ch = 0; ch < 4; ++ch) {
            const auto values =
                ex.get(qwdataex::harmonic_array(static_cast<QwHarmonicArray>(a)), ch).toVector();
            size_t set = 0;
            std::string first;
            // The test for zero comes first, so set counts the non-zero values alone. Orders 1.5
            // and 2.5 give a count of 2 followed by " [0]1.5 [1]2.5".
            for (size_t k = 0; k < values.size(); ++k)
                if (values[k] != 0 && set++ < 2)
                    first += " [" + std::to_string(k) + "]" + Number(values[k]);
            if (set)
                out +=
                    " h" + std::to_string(a) + "." + std::to_string(ch) + ":" + std::to_string(set) + first;
        }
    for (uint32_t ch = 0; ch < 4; ++ch) {
        const auto sub = ex.get(qwdataex::iec_hrm_subgroup, ch).toVector();
        size_t set = 0;
        for (const auto& s : sub)
            set += s.u != 0 || s.i != 0;
        // A count above 0 also proves that sub has an entry 0, which is printed even if it is zero
        // itself. The spectrum below has no such count and checks for empty instead.
        if (set)
            out += " iec" + std::to_string(ch) + ":" + std::to_string(set) + " " + Number(sub[0].u);
        const auto spec = ex.get(qwdataex::iec_pwr_spec, ch).toVector();
        if (!spec.empty() && spec[0].p != 0)
            out += " spec" + std::to_string(ch) + " " + Number(spec[0].p);
    }
    return out;
}

// Four channels, the number that the loops of Describe run over.
CQwInfoWrapper Device()
{
    CQwInfoWrapper w;
    w.Create(4, 2);
    return w;
}

// With automatic the parser decides by the text whether the record reader or the grammar reads it;
// grammar rules the record reader out, which gives the reference to compare with.
enum class Way { automatic, grammar };

// One record text through a fresh scanner and parser, into a frame over a pool when given; byReader
// receives whether the record reader read it.
std::string ParseRecord(const std::string& text, Way way, record::mempool_lite* pool = nullptr,
                        bool* byReader = nullptr)
{
    // Shared by all calls, as the parser gets it as a const source and each text has its own frame
    // and parser.
    static const CQwInfoWrapper device = Device();
    // The holder is destroyed when this function returns, after Describe has made its text. The
    // frame's blocks are back in the pool by then, which the freeBytes() checks of the callers
    // depend on.
    qwdata::qwdata_frame holder(pool);
    std::string error;
    std::optional<QwInfo> out;
    csv_scanner scanner(text);
    csv_parser parser(scanner, device.record(), error, holder, out);
    if (way == Way::grammar)
        parser.setGrammarOnly(true);
    const int status = parser.parse();
    // Asked after parse(), since the choice of reader is made there.
    if (byReader)
        *byReader = parser.readByRecordReader();
    return Describe(status, error, *holder.frame());
}

// A complete record start: the stars, then the number, date, time, milliseconds and end time.
// Describe shows it as "time 2024/1/2 10:0:5.250", without leading zeros.
const std::string kHead =
    "***************\r\nStore No.,1,Date,2024/01/02,Time,10:00:05,250ms,End,00:00:00\r\n";
const std::string kData = "\"<Data>\"\r\n";
// Values belong to items by position, and the leading comma leaves the first column empty. In
// ",230.5,1.25,288.125,231" the last number therefore goes to Urms2, the second element.
const std::string kItems = ",Urms1,Irms1,P1,Urms2\r\n";

// The values come with their own line end, so that a case can leave it out, repeat it or put
// something behind it.
std::string Normal(const std::string& values)
{
    return kHead + kData + kItems + values;
}

// The name is also the key in the expected texts and in the set of texts left to the grammar, so a
// renamed case has to be changed there too.
struct Case {
    const char* name;
    std::string text;
};

// The frame or error of each case, by name.
const std::map<std::string, std::string>& Expected()
{
    // The included file is a list of {"name", "text"} pairs. It is read into the map once, on the
    // first call.
    static const std::map<std::string, std::string> expected = {
#include "app/record/tests/CsvRecordLineExpected.inc"
    };
    return expected;
}

// Makes the text fit for a C++ string literal, so the line printed for a case without an expected
// text can be put into the list as it stands. Bytes other than quotes, backslashes, CR and LF pass
// unchanged.
std::string Escaped(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

std::vector<Case> Cases()
{
    const std::string sigma = Gbk("Σ"), lambda = Gbk("λ");
    // Gives ",0.5,1.5" and so on up to 2999.5. Its 3000 values are far more than the four items
    // take, and more than the 2182 samples of a waveform. The last comma is removed below so that
    // the line does not end in an empty field.
    std::string longLine = ",";
    for (int k = 0; k < 3000; ++k)
        longLine += std::to_string(k) + ".5,";
    longLine.pop_back();
    // 140 rows for arrays of 128 orders, so the last twelve have no place. Row 1 reads
    // "1,1.25,-1.5E-1", that is 1.25 for the first item and -0.15 for the second.
    std::string rows;
    for (int k = 1; k <= 140; ++k)
        rows += std::to_string(k) + "," + std::to_string(k) + ".25,-" + std::to_string(k) + ".5E-1\r\n";
    // Some literals need their odd form. "\xFF" is closed before the "2", which would otherwise be
    // read as a further hex digit. The nul case gives its length, as a plain literal would stop at
    // the first NUL; the 10 bytes include the literal's own closing one. Among the numbers,
    // 1.0E+400 is beyond a double's range, 1.0E-400 is below it, and 9007199254740993 lies halfway
    // between two doubles, so its rounding must agree.
    return {
        {"plain", Normal(",230.5,1.25,288.125,231\r\n")},
        {"signs", Normal(",-0.000,-12,0,-0\r\n")},
        {"exponents", Normal(",1.5E+3,2.5E-3,1.0E+400,1.0E-400\r\n")},
        {"extremes",
         Normal(",4.9E-324,1.7976931348623157E+308,2.2250738585072011E-308,9007199254740993.0\r\n")},
        {"long mantissas",
         Normal(",3.14159265358979323846264338327950288,0.1000000000000000055511151231257827,"
                "123456789012345678901234.5,0.000000000000000000000000001\r\n")},
        {"rounding halfway",
         Normal(",9007199254740993.0,0.30000000000000004,1.00000000000000011102230246251565404,"
                "5.0E-324\r\n")},
        {"large integers", Normal(",99999999999,-99999999999,2147483647,-2147483648\r\n")},
        {"special values", Normal(",NaN,INF,1.#INF00,-1.#INF00E+5\r\n")},
        {"special words", Normal(",NaNx\r\n")},
        {"exponent without sign", Normal(",1.5E3\r\n")},
        {"small e", Normal(",1.5e+3\r\n")},
        {"leading point", Normal(",.5\r\n")},
        {"trailing point", Normal(",5.\r\n")},
        {"plus sign", Normal(",+5\r\n")},
        {"empty fields", Normal(",,1,,,2,\r\n")},
        {"empty fields merged", Normal(",,1,,,2\r\n")},
        {"trailing slashes", Normal(",1/,2//\r\n")},
        {"spaces", Normal(" , 1.5 , 2 \r\n")},
        {"short line", Normal(",7\r\n")},
        {"LF only",
         "***\nStore No.,1,Date,2024/01/02,Time,10:00:05,250ms,End,00:00:00\n\"<Data>\"\n,Urms1\n,5\n"},
        {"CR only",
         "***\rStore No.,1,Date,2024/01/02,Time,10:00:05,250ms,End,00:00:00\r\"<Data>\"\r,Urms1\r,5\r"},
        {"blank lines", Normal(",1\r\n\r\n\r\n")},
        {"blank line of spaces", Normal(",1\r\n  \r\n")},
        {"last line without a line feed", Normal(",1,2")},
        {"overlong line", Normal(longLine + "\r\n")},
        {"tab", Normal(",1\t,2\r\n")},
        {"percent after a line", Normal(",1,2\r\n%rest")},
        {"bad byte mid line", Normal(",1,\xFF"
                                     "2\r\n")},
        {"nul byte", Normal(std::string(",1\r\n\0,2\r\n", 10))},
        {"hash", Normal(",1.5#INF\r\n")},
        {"unknown names and elements", kHead + kData + ",Foo1,Urms9,Urms0,Urms\r\n,1,2,3,4\r\n"},
        {"greek names", kHead + kData + "," + sigma + "P1," + lambda + "2," + sigma + "U(1)1," + sigma +
                            "Urms2\r\n,11,12,13,14\r\n"},
        {"user value and functions", kHead + kData + ",F1,F3\r\n,7.5,8.5\r\n"},
        {"function switch in items", kHead + kData + ",F1,On\r\n,1\r\n"},
        {"two item lines", Normal(",1,2,3,4\r\n,Urms3,Irms3\r\n,5,6\r\n")},
        {"harmonics", kHead + "\"<Harmonics Data>\"\r\n,U(k)1,I(k)1," + lambda +
                          "(k)2\r\n1,1.5,0.25,0.5\r\n"
                          "2,2.5\r\n"},
        {"harmonic rows beyond the orders", kHead + "\"<Harmonics Data>\"\r\n,U(k)1,P(k)2\r\n" + rows},
        {"harmonics then data",
         kHead + "\"<Harmonics Data>\"\r\n,U(k)1\r\n1,1.5\r\n" + kData + kItems + ",1\r\n"},
        {"data then harmonics", Normal(",1\r\n") + "\"<Harmonics Data>\"\r\n,U(k)1\r\n1,1.5\r\n"},
        {"empty harmonics", kHead + "\"<Harmonics Data>\"\r\n"},
        {"motor", kHead + "\"<Motor Data>\"\r\n,Speed1,Torque1,Pm1\r\n,1500,2.5,392.7\r\n"},
        {"wave", kHead + "\"<Wave>\"\r\nU1\r\n,1,2,3\r\n,4.5,-5\r\nI2\r\n,0.5\r\n"},
        {"wave beyond its samples", kHead + "\"<Wave>\"\r\nU1\r\n" + longLine + "\r\n"},
        {"wave item without values", kHead + "\"<Wave>\"\r\nU1\r\nI1\r\n,1\r\n"},
        {"iec", kHead + "\"<Iec Data>\"\r\n,HrmU1,HrmI1\r\n,230.5,1.5\r\n,Uthd1,2.5\r\n,P1,10,20,30\r\n"},
        {"table line", kHead + kData +
                           "Store No.,Date,Time,ms,End,Urms1,Irms1\r\n1,2024/03/04,11:12:13,500ms,"
                           "00:00:01,230.25,4.5\r\n"},
        {"table line without values", kHead + kData +
                                          "Store No.,Date,Time,ms,End,Urms1\r\n1,2024/03/04,11:12:13,"
                                          "500ms,00:00:01\r\n"},
        {"header only", kHead},
        {"header without end time", "***\r\nStore No.,1,Date,2024/01/02,Time,10:00:05,250ms\r\n"},
        {"header times", "***\r\nStore No.,1,Time,1:2:3,70000.5ms,Date,65537/13/40,End,0:0:0\r\n"},
        {"two records", kHead + kData + ",Urms1\r\n,1\r\n" + kHead + kData + ",Urms1\r\n,2\r\n"},
        {"settings in a record", kHead + "\"<Settings>\"\r\n"},
        {"no stars", "Store No.,1,Date,2024/01/02,Time,10:00:05,250ms,End,00:00:00\r\n"},
        {"empty", ""},
        {"item line without values", kHead + kData + kItems},
        {"values on the item line", kHead + kData + ",1,2\r\n,3\r\n"},
        {"two numbers for an item", kHead + kData + ",Urms1 2\r\n,3\r\n"},
        {"element after a sign", kHead + kData + "," + sigma + "U(1)-2147483648\r\n,3\r\n"},
    };
}

} // namespace

TEST(CsvRecordLines, EachLineGivesTheFrameOrErrorOfTheGrammar)
{
    // The texts the record reader leaves to the grammar: the errors, and what is not one record.
    const std::set<std::string> grammars = {"special words",
                                            "exponent without sign",
                                            "small e",
                                            "leading point",
                                            "trailing point",
                                            "plus sign",
                                            "empty fields",
                                            "blank line of spaces",
                                            "last line without a line feed",
                                            "tab",
                                            "percent after a line",
                                            "bad byte mid line",
                                            "nul byte",
                                            "hash",
                                            "function switch in items",
                                            "wave item without values",
                                            "header without end time",
                                            "two records",
                                            "settings in a record",
                                            "no stars",
                                            "empty",
                                            "item line without values",
                                            "values on the item line",
                                            "two numbers for an item"};
    // Each text is parsed twice and three things are checked: both ways agree, the expected reader
    // did the work, and the result is the stored one. Agreement alone would let a fault common to
    // both ways pass.
    for (const Case& c : Cases()) {
        const std::string grammar = ParseRecord(c.text, Way::grammar);
        bool byReader = false;
        const std::string automatic = ParseRecord(c.text, Way::automatic, nullptr, &byReader);
        EXPECT_EQ(automatic, grammar) << c.name;
        // Holds in both directions: a text in the set that the record reader starts to accept
        // fails here, just like a text outside it that falls back to the grammar. A new case left
        // to the grammar needs its name in the set.
        EXPECT_EQ(byReader, !grammars.contains(c.name)) << c.name;
        const auto expected = Expected().find(c.name);
        // A new case without an expected text fails and prints the pair to add, taken from the
        // grammar's result.
        if (expected != Expected().end())
            EXPECT_EQ(grammar, expected->second) << c.name;
        else
            ADD_FAILURE() << "no expected text: {\"" << c.name << "\", \"" << Escaped(grammar) << "\"},";
    }
}

// Compares a frame built in pool blocks with one built without a pool. The hash takes in each byte
// of the records, so bytes left over in a block and not cleared would show as a difference.
TEST(CsvRecordLines, FramesOverAPoolAreTheSame)
{
    TestAllocator allocator;
    for (const Case& c : Cases()) {
        // A pool of 8 MiB for each case, so that one case cannot use up or fill the blocks of the
        // next. The allocator is declared outside the loop and outlives them.
        record::mempool_lite pool(&allocator, 8u << 20);
        const uint64_t whole = pool.freeBytes();
        EXPECT_EQ(ParseRecord(c.text, Way::automatic, &pool), ParseRecord(c.text, Way::grammar)) << c.name;
        // The frame of ParseRecord is gone by now, also after a failed parse, so any block not
        // given back makes this smaller than before.
        EXPECT_EQ(pool.freeBytes(), whole) << c.name;
    }
}

TEST(CsvRecordLines, APoolWithoutRoomFailsBothWaysAndGetsEveryBlockBack)
{
    TestAllocator allocator;
    // A record with both processed values and a waveform, so that the frame needs more than one
    // large block.
    const std::string text = Normal(",1\r\n") + "\"<Wave>\"\r\nU1\r\n,1,2\r\n";
    for (const Way way : {Way::automatic, Way::grammar}) {
        // With 64 KiB the record cannot be completed, while the 8 MiB of the test before are
        // enough.
        record::mempool_lite pool(&allocator, 64u << 10);
        const uint64_t whole = pool.freeBytes();
        // Running out of room is status 2, apart from the 1 of a syntax error. Nothing of the
        // record is left in the frame: the time is zero, no mark follows the hash, and the hash is
        // the starting value of Hash in hexadecimal, as no byte went into it.
        EXPECT_EQ(ParseRecord(text, way, &pool),
                  "status 2 error Error: out of memory\r\n time 0/0/0 0:0:0.0 hash "
                  "14650fb0739d0383");
        EXPECT_EQ(pool.freeBytes(), whole);
    }
}

TEST(CsvRecordLines, RandomDecimalsGiveTheGrammarsDoubles)
{
    // Numbers of every shape the grammar takes as a number (sign, 0 to 25 integer digits, 1 to 25 fraction
    // digits, an exponent or none, integers), under every normal item of the four elements, so that each
    // lands in a double of the frame.
    std::mt19937_64 random(20241219);
    // Draws from the one generator by reference, so each call moves it on. Its seed is fixed, and
    // a failing line comes back on the next run.
    auto digits = [&](int n) {
        std::string out;
        for (int k = 0; k < n; ++k)
            out += static_cast<char>('0' + random() % 10);
        return out;
    };
    std::string items;
    size_t count = 0;
    // Twelve names for four elements make 48 items, listed element by element:
    // ",Urms1,Urms2,Urms3,Urms4,Irms1" and so on. The value line needs the same count, as values
    // are matched by position.
    for (const char* name :
         {"Urms", "Irms", "Umn", "Imn", "Udc", "Idc", "P", "S", "Q", "UFreq", "Uthd", "WP"})
        for (int e = 1; e <= 4; ++e, ++count)
            items += std::string(",") + name + std::to_string(e);
    for (int record = 0; record < 300; ++record) {
        std::string line;
        for (size_t k = 0; k < count; ++k) {
            line += random() % 2 ? ",-" : ",";
            // Shapes 0 to 3 are everyday numbers with up to 8 integer and 9 fraction digits; 4 to
            // 7 are long ones with up to 25 of each. Shapes 1, 3 and 5 get an exponent, and 7 has
            // neither point nor exponent.
            const int shape = static_cast<int>(random() % 8);
            const int whole =
                shape < 4 ? 1 + static_cast<int>(random() % 8) : static_cast<int>(random() % 26);
            // A length of 0 is raised to one digit, because a number that starts with its point,
            // such as ".5", is not read by the record reader.
            line += digits(std::max(whole, 1));
            if (shape == 7)
                continue; // an integer
            line += "." + digits(1 + static_cast<int>(random() % (shape < 4 ? 9 : 25)));
            // The exponent's sign is written out even when positive, since "1.5E3" is a syntax
            // error. Long numbers get exponents up to 329, enough to pass both ends of a double's
            // range.
            if (shape % 2)
                line += std::string(random() % 2 ? "E+" : "E-") +
                        std::to_string(random() % (shape < 4 ? 25 : 330));
        }
        const std::string text = kHead + kData + items + "\r\n" + line + "\r\n";
        // Compares the whole description, so a single double that differs in its last bit fails.
        // The first such line ends the test and is printed.
        ASSERT_EQ(ParseRecord(text, Way::automatic), ParseRecord(text, Way::grammar)) << line;
    }
}

TEST(CsvRecordLines, FixtureRecordsAreReadByTheReaderAlike)
{
    for (const char* name : {"example.csv", "other.csv", "iec.csv"}) {
        record::CCsvFileLoad loader;
        loader.SetFileName(Fixture(std::string("csv/") + name));
        ASSERT_EQ(loader.Open(), 1) << name;
        // Without this a file in which no record was found would pass, as the loop below would not
        // run.
        ASSERT_GT(loader.GetRecordCount(), 0u) << name;
        for (uint32_t i = 0; i < loader.GetRecordCount(); ++i) {
            uint32_t length = 0;
            const uint8_t* p = loader.GetRecord(i, &length);
            ASSERT_NE(p, nullptr);
            // The record is a stretch of bytes with a length and no closing NUL to rely on, so the
            // string is built from both.
            const std::string text(reinterpret_cast<const char*>(p), length);
            bool byReader = false;
            const std::string automatic = ParseRecord(text, Way::automatic, nullptr, &byReader);
            EXPECT_EQ(automatic, ParseRecord(text, Way::grammar)) << name << " record " << i;
            EXPECT_TRUE(byReader) << name << " record " << i << ": " << automatic;
            // The rfind from position 0 tests how the text begins. It is needed because two parses
            // that fail alike would satisfy the comparison above.
            EXPECT_EQ(automatic.rfind("status 0 ", 0), 0u) << name << " record " << i << ": " << automatic;
        }
    }
}
