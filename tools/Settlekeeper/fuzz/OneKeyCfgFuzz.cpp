// Loads arbitrary bytes as a one-key configuration file and writes the record back: a document that
// loads must save, its saved form must load again, and from then on saving and loading change nothing
// (the first save may round numbers to the file's five decimals).
//
// The same bytes are the instrument's answer to the filter page's raw digital-filter query and the text
// typed into its frequency edit: the answer shows a frequency a multiple of 100 Hz within 50 Hz of the
// answer's own, and a typed text goes out only as a whole 100 Hz to 100 kHz made of its digits.
#include "devprop/dialogs/FilterRules.h"
#include "tools/Settlekeeper/core/OneKeyCfgRecord.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void CheckFilterTexts(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const double kilohertz = devprop::LineReplyKilohertz(text);
    if (!std::isfinite(kilohertz) || kilohertz < 0 || kilohertz > 1e6)
        std::abort();
    const int shown = devprop::LineFrequencyOfReply(text);
    if (shown < 0 || shown % 100 != 0 || std::fabs(shown - kilohertz * 1000) > 50 + kilohertz * 1e-6)
        std::abort();
    if (const auto hertz = devprop::TypedLineFrequency(text)) {
        if (*hertz < devprop::kMinLineHz || *hertz > devprop::kMaxLineHz)
            std::abort();
        std::string digits;
        for (char c : text)
            if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
                digits.push_back(c);
        if (digits.find_first_not_of("0123456789") != std::string::npos || std::stoi(digits) != *hertz)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CheckFilterTexts(data, size);
    settlekeeper::OneKeyCfgRecord record;
    if (!settlekeeper::LoadOneKeyCfgText(record, data, size, nullptr))
        return 0;
    const std::string saved = settlekeeper::FormatOneKeyCfg(record, nullptr);
    if (saved.empty())
        std::abort();
    settlekeeper::OneKeyCfgRecord again;
    if (!settlekeeper::LoadOneKeyCfgText(again, saved.data(), saved.size(), nullptr))
        std::abort();
    const std::string twice = settlekeeper::FormatOneKeyCfg(again, nullptr);
    settlekeeper::OneKeyCfgRecord third;
    if (!settlekeeper::LoadOneKeyCfgText(third, twice.data(), twice.size(), nullptr) ||
        settlekeeper::FormatOneKeyCfg(third, nullptr) != twice)
        std::abort();
    return 0;
}
