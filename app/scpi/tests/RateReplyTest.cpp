#include "app/scpi/QwCommandText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using SCPI_COMM::commandtext::RateMilliseconds;
using SCPI_COMM::commandtext::RateMillisecondsGeneral;

namespace {

// What the instrument and odd peers answer to the rate query, with the interval each stands for.
struct RateCase {
    const char* reply;
    uint32_t milliseconds;
};

const RateCase kRateCases[] = {
    {"500ms", 500},
    {"0.5s", 500},
    {"2", 2000},
    {"100MS", 100},
    {"50mS", 50},
    {"1s", 1000},
    {"20S", 20000},
    {"0050ms", 50},
    {"999999999ms", 999999999},
    {"5000000s", 4294967295u}, // beyond 32 bits: held at the top
    {"4294967295ms", 4294967295u},
    {"1e2ms", 100},
    {"1E1s", 10000},
    {"0x10ms", 16},
    {"2.5ms", 3},
    {" 40ms", 40},
    {"+40ms", 40},
    {"-40ms", 0},
    {"ms", 0},
    {"", 0},
    {"abc", 0},
    {"nan", 0},
    {"inf", 4294967295u},
    {"10 ms", 10},
    {"10m s", 10000},
    {"10sm", 10000},
};

TEST(RateReply, ReadsTheIntervalOfEachReply)
{
    for (const RateCase& c : kRateCases) {
        EXPECT_EQ(RateMilliseconds(c.reply), c.milliseconds) << '"' << c.reply << '"';
        EXPECT_EQ(RateMillisecondsGeneral(c.reply), c.milliseconds) << '"' << c.reply << '"';
    }
}

// The reply read on every poll goes its own short way for digits and a unit; every text, of whatever
// bytes, must read exactly as strtod and the case-blind search read it.
TEST(RateReply, ShortReadingAgreesWithTheGeneralOneOnEveryByte)
{
    const std::vector<std::string> numbers = {"",     "0",      "7",         "50",         "100",
                                              "0500", "123456", "999999999", "1234567890", "4294967296"};
    const std::vector<std::string> tails = {"", "s", "ms", "MS", "Ms", "mS", "m", "S", "sm", "xms", "\xb5s"};
    long compared = 0;
    for (const std::string& number : numbers) {
        for (int first = 1; first < 256; ++first) {
            for (const std::string& tail : tails) {
                const std::string reply = number + static_cast<char>(first) + tail;
                ASSERT_EQ(RateMilliseconds(reply), RateMillisecondsGeneral(reply)) << '"' << reply << '"';
                ++compared;
            }
            // Two bytes of every value behind the digits, for the digits of the usual replies.
            if (number == "50" || number == "0500")
                for (int second = 0; second < 256; ++second) {
                    const std::string reply = number + static_cast<char>(first) + static_cast<char>(second);
                    ASSERT_EQ(RateMilliseconds(reply), RateMillisecondsGeneral(reply)) << '"' << reply << '"';
                    ++compared;
                }
        }
        ASSERT_EQ(RateMilliseconds(number), RateMillisecondsGeneral(number)) << '"' << number << '"';
    }
    EXPECT_GT(compared, 100000);
}

} // namespace
