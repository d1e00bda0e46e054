// Token sequences of the CSV scanner: names, numbers, function switches, separators, the Greek-letter
// names of the instruments' code page, and the bytes that end the readable text.

#include "app/record/csv/CsvScanner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using csv_parser_util::csv_scanner;
using namespace csv_parser_util;

namespace {

// Feeds short texts to the CSV scanner and compares what comes out with written lists. Show turns
// one token into a short string, such as N(12) for an integer, and Tokens gathers these strings up
// to the end token, so that a whole sequence is compared at once. The later tests check what the
// strings leave out: the place of an unknown byte, token locations, and two scanners advanced in
// turn.
std::string Show(const CsvToken& t)
{
    switch (t.code) {
    case kTSTRING:
        return "S(" + t.text + ")";
    case kTFUNC:
        return "F(" + t.text + ")";
    case kTFUNCINFO:
        return "I(" + t.text + ")";
    case kTINTEGER:
        return "N(" + std::to_string(t.integer) + ")";
    case kTDOUBLE:
        // NaN gets a fixed spelling, because it is unequal even to itself and the text
        // std::to_string gives for it can differ between platforms.
        return std::isnan(t.real) ? "D(nan)" : "D(" + std::to_string(t.real) + ")";
    case kTCHG_FIELD:
        return ",";
    case kTCHG_LINE:
        return "EOL";
    case kTQUOTE:
        return "Q";
    case kTSLASH:
        return "/";
    case kTCOLON:
        return ":";
    case kTSTARS:
        return "*";
    case kTNORMAL_DATA:
        return "<Data>";
    case kTHRM_DATA:
        return "<Harmonics Data>";
    default:
        return "#" + std::to_string(t.code);
    }
}

std::vector<std::string> Tokens(const std::string& text, csv_scanner** keep = nullptr)
{
    // Static, so that the scanner handed out through keep is still alive after the return. It
    // lasts until the next call of Tokens replaces it.
    static std::unique_ptr<csv_scanner> last;
    last = std::make_unique<csv_scanner>(text);
    std::vector<std::string> out;
    // The bound turns a scanner that never reaches its end token into a failed comparison instead
    // of a hang.
    for (int guard = 0; guard < 1000; ++guard) {
        const CsvToken t = last->Next();
        // The end token is not listed, so an empty list, as for "<Dat", means the very first token
        // was the end.
        if (t.code == kTokEnd)
            break;
        out.push_back(Show(t));
    }
    if (keep)
        *keep = last.get();
    return out;
}

using V = std::vector<std::string>;

// GBK bytes of the Greek leads.
const std::string kSigma = "\xA6\xB2", kDelta = "\xA6\xA4";

} // namespace

TEST(CsvScanner, TokenSequences)
{
    // An exponent is taken in 1.5E+03 but not in 1.5E3, which splits into 1.5, E and 3. A run of
    // commas gives one separator, so empty fields leave no trace in the tokens.
    const struct {
        std::string text;
        V tokens;
    } cases[] = {
        {"Store No.", {"S(Store No.)"}},
        {" Store No. ", {"S(Store No.)"}},
        {"Urms1", {"S(Urms)", "N(1)"}},
        {kSigma + "P(1)", {"S(" + kSigma + "P(1))"}},
        {kSigma + "X(1)", {"S(" + kSigma + "X()", "N(1)", "S())"}},
        {kSigma + "Urms2", {"S(" + kSigma + "Urms)", "N(2)"}},
        {"1.5E+03", {"D(1500.000000)"}},
        {"1.5E3", {"D(1.500000)", "S(E)", "N(3)"}},
        {"1.", {"N(1)", "S(.)"}},
        {"-.5", {"S(-.)", "N(5)"}},
        {"F12,,On,Off", {"F(F12,,On)", "I(,Off)"}},
        {"F1,OnOff", {"F(F1,OnOff)"}},
        {"F1,On,W,x\r\nA", {"F(F1,On)", "I(,W,x\r)", "EOL", "S(A)"}},
        {"F12", {"S(F)", "N(12)"}},
        {"a,,,b", {"S(a)", ",", "S(b)"}},
        {"\r\r\n\n", {"EOL"}},
        {"NaN", {"D(nan)"}},
        {"INF", {"D(nan)"}},
        {"1.#INF00", {"D(nan)"}},
        {"NaNx", {"S(NaNx)"}},
        {"-INF", {"S(-INF)"}},
        {"Up100,IIp100", {"S(Up100)", ",", "S(IIp100)"}},
        {"2015/01/02 12:30:45", {"N(2015)", "/", "N(1)", "/", "N(2)", "N(12)", ":", "N(30)", ":", "N(45)"}},
        {"\"<Data>\"", {"Q", "<Data>", "Q"}},
        {"\"<Harmonics Data>\"", {"Q", "<Harmonics Data>", "Q"}},
        {"***************", {"*"}},
        {std::string("a\0b", 3), {"S(a)", "EOL", "S(b)"}},
        {"<Dat", {}},
        {"a\tb", {"S(a)"}},
        {"1,%,2", {"N(1)", ","}},
        {kDelta + "F1[1][2][3]", {"S(" + kDelta + "F1[1][2])"}},
        {"99999999999", {"N(2147483647)"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Tokens(c.text), c.tokens) << "text: " << c.text;
}

TEST(CsvScanner, UnknownByteIsReportedWithItsPlace)
{
    csv_scanner* s = nullptr;
    // The sequence stops at '%', so c is absent. After the line end b is in column 1 and '%' in
    // column 2, hence line(2, 2) below.
    EXPECT_EQ(Tokens("a\r\nb%c", &s), (V{"S(a)", "EOL", "S(b)"}));
    EXPECT_EQ(s->unknown(), "Unknown token \"%\"! line(2, 2)");
    EXPECT_EQ(s->lineno(), 2);
}

TEST(CsvScanner, LocationsFollowTheTokens)
{
    csv_scanner s("ab,c\r\nd");
    CsvLocation l;
    s.Next(&l);
    EXPECT_EQ(l.first_column, 1);
    // last_column is one past the token: ab fills columns 1 and 2.
    EXPECT_EQ(l.last_column, 3);
    s.Next(&l); // ','
    s.Next(&l); // c
    EXPECT_EQ(l.first_column, 4);
    s.Next(&l); // the line end is still placed on line 1, behind c
    EXPECT_EQ(l.first_column, 5);
    EXPECT_EQ(l.last_column, 7);
    s.Next(&l); // d: the location catches up with the line one token later
    EXPECT_EQ(l.first_line, 1);
    EXPECT_EQ(l.first_column, 7);
    EXPECT_EQ(l.last_line, 2);
    EXPECT_EQ(l.last_column, 2);
}

TEST(CsvScanner, ScannersDoNotShareState)
{
    // A function switch leaves its scanner in the function-text condition; another scanner is unaffected.
    csv_scanner a("F1,On,rest"), b("F1 x");
    EXPECT_EQ(a.Next().code, kTFUNC);
    // No comma follows F1 here, so it is no function switch but a name and a number.
    EXPECT_EQ(b.Next().text, "F");
    EXPECT_EQ(a.Next().code, kTFUNCINFO);
    EXPECT_EQ(b.Next().code, kTINTEGER);
    EXPECT_EQ(b.Next().text, "x");
}
