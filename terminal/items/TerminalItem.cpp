/*
 * Turns item codes into display labels and stored labels back into items, both through one
 * constant table of rows. FormatItemLabel finds the row by code, then fills its channel or sigma
 * format from the element index and the display's counts. ParseItemLabel goes the other way: it
 * takes the first number or sigma letter as the element, cuts as many characters off the end, and
 * looks the rest up among the row names. It compares names and not formats, so a formatted label
 * does not always parse back to its code. Nothing here keeps state between calls.
 */
#include "terminal/items/TerminalItem.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace {

// One row per function code, in the table's fixed order: {code, has element, name, channel label,
// sigma label, unit, channel index allowed, group index allowed}.
constexpr TerminalItemRow kRows[] = {
    {0, false, "", nullptr, nullptr, nullptr, false, false},
    {1, true, "Urms", "Urms%d", "UrmsΣ%c", "V", true, true},
    {2, true, "Irms", "Irms%d", "IrmsΣ%c", "A", true, true},
    {3, true, "Umn", "Umn%d", "UmnΣ%c", "V", true, true},
    {4, true, "Imn", "Imn%d", "ImnΣ%c", "A", true, true},
    {5, true, "Udc", "Udc%d", "UdcΣ%c", "V", true, true},
    {6, true, "Idc", "Idc%d", "IdcΣ%c", "A", true, true},
    {7, true, "Urmn", "Urmn%d", "UrmnΣ%c", "V", true, true},
    {8, true, "Irmn", "Irmn%d", "IrmnΣ%c", "A", true, true},
    {9, true, "Pnrm", "P%d", "PΣ%c", "W", true, true},
    {10, true, "Snrm", "S%d", "SΣ%c", "VA", true, true},
    {11, true, "Qnrm", "Q%d", "QΣ%c", "var", true, true},
    {12, true, "λnrm", "λ%d", "λΣ%c", nullptr, true, true},
    {13, true, "φnrm", "φ%d", "φΣ%c", "°", true, true},
    {14, true, "U", "U%d", "UΣ%c", "V", true, true},
    {15, true, "I", "I%d", "IΣ%c", "A", true, true},
    {16, true, "P", "P%d", "PΣ%c", "W", true, true},
    {17, true, "S", "S%d", "SΣ%c", "VA", true, true},
    {18, true, "Q", "Q%d", "QΣ%c", "var", true, true},
    {19, true, "λ", "λ%d", "λΣ%c", nullptr, true, true},
    {20, true, "Phi", "φ%d", "φΣ%c", "°", true, false},
    {21, true, "PhiU", "φU%d", "φUΣ%c", "°", true, false},
    {22, true, "PhiI", "φI%d", "φIΣ%c", "°", true, false},
    {23, true, "FreqU", "FreqU%d", "FreqUΣ%c", "Hz", true, false},
    {24, true, "FreqI", "FreqI%d", "FreqIΣ%c", "Hz", true, false},
    {25, true, "Z", "Z%d", "ZΣ%c", "Ω", true, false},
    {26, true, "Rs", "Rs%d", "RsΣ%c", "Ω", true, false},
    {27, true, "Xs", "Xs%d", "XsΣ%c", "Ω", true, false},
    {28, true, "Rp", "Rp%d", "RpΣ%c", "Ω", true, false},
    {29, true, "Xp", "Xp%d", "XpΣ%c", "Ω", true, false},
    {30, true, "Uhdf", "Uhdf%d", "UhdfΣ%c", "%", true, false},
    {31, true, "Ihdf", "Ihdf%d", "IhdfΣ%c", "%", true, false},
    {32, true, "Phdf", "Phdf%d", "PhdfΣ%c", "%", true, false},
    {33, true, "Uthd", "Uthd%d", "UthdΣ%c", "%", true, false},
    {34, true, "Ithd", "Ithd%d", "IthdΣ%c", "%", true, false},
    {35, true, "Pthd", "Pthd%d", "PthdΣ%c", "%", true, false},
    {36, true, "Uthf", "Uthf%d", "UthfΣ%c", "%", true, false},
    {37, true, "Ithf", "Ithf%d", "IthfΣ%c", "%", true, false},
    {38, true, "Utif", "Utif%d", "UtifΣ%c", "%", true, false},
    {39, true, "Itif", "Itif%d", "ItifΣ%c", "%", true, false},
    {40, true, "hvf", "hvf%d", "hvfΣ%c", "%", true, false},
    {41, true, "hcf", "hcf%d", "hcfΣ%c", "%", true, false},
    {42, true, "UpeakP", "U+peak%d", "U+peakΣ%c", "V", true, false},
    {43, true, "UpeakN", "U-peak%d", "U-peakΣ%c", "V", true, false},
    {44, true, "IpeakP", "I+peak%d", "I+peakΣ%c", "A", true, false},
    {45, true, "IpeakN", "I-peak%d", "I-peakΣ%c", "A", true, false},
    {46, true, "CfU", "CfU%d", "CfUΣ%c", nullptr, true, false},
    {47, true, "CfI", "CfI%d", "CfIΣ%c", nullptr, true, false},
    {48, true, "Pc", "Pc%d", "PcΣ%c", "W", true, true},
    {49, true, "Time", "Time%d", "TimeΣ%c", "Sec", true, false},
    {50, true, "WP", "WP%d", "WPΣ%c", "Wh", true, true},
    {51, true, "WPP", "WP+%d", "WP+Σ%c", "Wh", true, true},
    {52, true, "WPN", "WP-%d", "WP-Σ%c", "Wh", true, true},
    {53, true, "q", "q%d", "qΣ%c", "Ah", true, true},
    {54, true, "qP", "q+%d", "q+Σ%c", "Ah", true, true},
    {55, true, "qN", "q-%d", "q-Σ%c", "Ah", true, true},
    {56, true, "WS", "WS%d", "WSΣ%c", "VAh", true, true},
    {57, true, "WQ", "WQ%d", "WQΣ%c", "varh", true, true},
    {58, false, "η1", "η1", nullptr, "%", false, false},
    {59, false, "η2", "η2", nullptr, "%", false, false},
    {60, false, "η3", "η3", nullptr, "%", false, false},
    {61, false, "η4", "η4", nullptr, "%", false, false},
    {62, false, "η5", "η5", nullptr, "%", false, false},
    {63, false, "η6", "η6", nullptr, "%", false, false},
    {64, true, "ΔF1", "ΔF1", "ΔF1%c", "V", false, true},
    {65, true, "ΔF2", "ΔF2", "ΔF2%c", "V", false, true},
    {66, true, "ΔF3", "ΔF3", "ΔF3%c", "V", false, true},
    {67, true, "ΔF4", "ΔF4", "ΔF4%c", "A", false, true},
    {68, false, "φUi-Uj", "φUi-Uj", nullptr, "°", false, true},
    {69, false, "φUi-Uk", "φUi-Uk", nullptr, "°", false, true},
    {70, false, "φUi-Ii", "φUi-Ii", nullptr, "°", false, true},
    {71, false, "φUi-Ij", "φUi-Ij", nullptr, "°", false, true},
    {72, false, "φUi-Ik", "φUi-Ik", nullptr, "°", false, true},
    {73, false, "Speed", "Speed", nullptr, "rpm", false, false},
    {74, false, "Torque", "Torque", nullptr, "Nm", false, false},
    {75, true, "SyncSp", "SyncSp%d", "SyncSpΣ%c", "rpm", false, false},
    {76, true, "Slip", "Slip%d", "SlipΣ%c", "%", false, false},
    {77, true, "Pm", "Pm%d", "PmΣ%c", "W", false, false},
    {78, false, "F1", "F1", nullptr, nullptr, false, false},
    {79, false, "F2", "F2", nullptr, nullptr, false, false},
    {80, false, "F3", "F3", nullptr, nullptr, false, false},
    {81, false, "F4", "F4", nullptr, nullptr, false, false},
    {82, false, "F5", "F5", nullptr, nullptr, false, false},
    {83, false, "F6", "F6", nullptr, nullptr, false, false},
    {84, false, "F7", "F7", nullptr, nullptr, false, false},
    {85, false, "F8", "F8", nullptr, nullptr, false, false},
    {86, false, "F9", "F9", nullptr, nullptr, false, false},
    {87, false, "F10", "F10", nullptr, nullptr, false, false},
    {88, false, "F11", "F11", nullptr, nullptr, false, false},
    {89, false, "F12", "F12", nullptr, nullptr, false, false},
    {90, false, "F13", "F13", nullptr, nullptr, false, false},
    {91, false, "F14", "F14", nullptr, nullptr, false, false},
    {92, false, "F15", "F15", nullptr, nullptr, false, false},
    {93, false, "F16", "F16", nullptr, nullptr, false, false},
    {94, false, "F17", "F17", nullptr, nullptr, false, false},
    {95, false, "F18", "F18", nullptr, nullptr, false, false},
    {96, false, "F19", "F19", nullptr, nullptr, false, false},
    {97, false, "F20", "F20", nullptr, nullptr, false, false},
    {98, true, "Uff", "Uff%d", "UffΣ%c", "V", true, true},
    {99, true, "Iff", "Iff%d", "IffΣ%c", "A", true, true},
    {100, false, "Trig In", "Trig In", nullptr, nullptr, false, false},
    {101, true, "PhaseU", "U%d", "UΣ%c", "°", true, true},
    {102, true, "PhaseI", "I%d", "IΣ%c", "°", true, true},
    {103, false, "PLL", "PLL", nullptr, nullptr, true, true},
    {104, false, "Freq", "Freq", nullptr, nullptr, true, true},
    {105, false, "Math", "Math1", nullptr, nullptr, true, true},
    {106, false, "Math", "Math2", nullptr, nullptr, true, true},
    {141, true, "P+peak", "P+peak%d", "P+peakΣ%c", "w", true, false},
    {142, true, "Pmpp", "Pmpp%d", "PmppΣ%c", "w", true, false},
    {143, true, "ηMPPTS", "ηMPPTS%d", "ηMPPTSΣ%c", "%", true, false},
    {144, true, "ηMPPTD", "ηMPPTD%d", "ηMPPTDΣ%c", "%", true, false},
    {145, true, "ΔQ1", "ΔQ1", "ΔQ1Σ%c", "var", false, true},
    {146, true, "ΔQ2", "ΔQ2", "ΔQ2Σ%c", "var", false, true},
    {147, true, "ΔQ3", "ΔQ3", "ΔQ3Σ%c", "var", false, true},
    {148, true, "Δλ1", "Δλ1", "Δλ1Σ%c", nullptr, false, true},
    {149, true, "Δλ2", "Δλ2", "Δλ2Σ%c", nullptr, false, true},
    {150, true, "Δλ3", "Δλ3", "Δλ3Σ%c", nullptr, false, true},
};
// ParseItemLabel walks the table up to this constant, and callers of TerminalItemTable have no
// other length, so adding a row means changing the constant too.
static_assert(std::size(kRows) == terminal::kTerminalItemRows);

// One character but two bytes in UTF-8, hence the use of its size() for offsets below.
constexpr std::string_view kSigma = "Σ";

// The format with "%d" replaced by the number or "%c" by the letter.
std::string Expand(std::string_view format, const std::string& value)
{
    // Both placeholders take the same value, since the caller has already picked the format:
    // "Urms%d" with "3" gives "Urms3". Text without a placeholder, such as "ΔF1", comes out
    // unchanged. The test on i + 1 keeps a '%' at the very end from reading past the text.
    std::string out;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && (format[i + 1] == 'd' || format[i + 1] == 'c')) {
            out += value;
            // Steps over the placeholder's letter; the loop's own increment then moves to the next
            // character.
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

// Characters (UTF-8 sequences) of a text.
std::size_t CharacterCount(std::string_view text)
{
    // UTF-8 continuation bytes have the form 10xxxxxx and are left out, so "IΣB" is four bytes but
    // counts as 3.
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Bytes of the first `characters` characters.
std::size_t BytesOfCharacters(std::string_view text, std::size_t characters)
{
    // Stops at the lead byte of the character after the wanted ones, so a sequence is not split.
    // For "IΣB" and 2 characters, the lead bytes at 0 and 1 raise seen to 2, byte 2 is a
    // continuation, and byte 3 is returned. Asking for as many characters as the text has, or
    // more, gives its full size.
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && seen++ == characters)
            return i;
    return text.size();
}

bool SameIgnoringCase(std::string_view a, std::string_view b)
{
    // The sizes are compared first because std::equal takes no end for b and would read past a
    // shorter one.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The casts are needed because std::tolower is undefined for negative char values,
               // which UTF-8 bytes can be. In the C locale those bytes stay as they are, so case
               // is ignored for ASCII letters and Greek ones must match exactly.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

namespace terminal {

const TerminalItemRow* TerminalItemTable()
{
    return kRows;
}

const TerminalItemRow* FindItemRow(std::int32_t code)
{
    // The table is searched by code and not indexed by it, because the codes jump from 106 to 141:
    // index 107 holds code 141. Codes in the gap, and negative ones, give null.
    for (const TerminalItemRow& row : kRows)
        if (row.code == code)
            return &row;
    return nullptr;
}

} // namespace terminal

bool FormatItemLabel(const TerminalItem& item, const FrameCounts& counts, std::string* name,
                     std::string* unit)
{
    // The lookup comes before any write, which is what leaves name and unit alone for an unknown
    // code.
    const TerminalItemRow* row = terminal::FindItemRow(item.code);
    if (!row)
        return false;
    std::string label;
    // The element index is ignored here: code 73 with element 3 is still "Speed".
    if (!row->hasElement) {
        label = row->channelFormat ? row->channelFormat : "";
    } else if (item.element >= 0) {
        // The sign was tested first, since a negative index would turn into a huge unsigned one.
        const auto e = static_cast<std::uint32_t>(item.element);
        // Channels are tried first, then the groups that follow them. With {4, 2}, element 3 gives
        // "4", and element 5 passes the second test (5 < 6) and gives 'A' + 1, "B"; element 6 fits
        // neither and the label stays empty. The sum is taken in 64 bits so that large counts
        // cannot wrap. The row's channelAllowed and groupAllowed flags play no part in labels.
        if (e < counts.channels && row->channelFormat)
            label = Expand(row->channelFormat, std::to_string(e + 1));
        else if (e < std::uint64_t(counts.channels) + counts.groups && row->sigmaFormat)
            label = Expand(row->sigmaFormat, std::string(1, static_cast<char>('A' + (e - counts.channels))));
    }
    // Either output may be null when the caller wants just the other.
    if (name)
        *name = std::move(label);
    // A row without a unit, such as λ, clears the string; a std::string must not be assigned a
    // null pointer.
    if (unit)
        *unit = row->unit ? row->unit : "";
    return true;
}

// For "IΣB" with {4, 2}, the match "ΣB" sets c to 6 and so the element to 5; two characters are
// cut from the end, and "I" finds code 15. The name and the element are settled separately, so one
// can fall back to its default while the other is found.
TerminalItem ParseItemLabel(std::string_view label, const FrameCounts& counts)
{
    TerminalItem item;
    // The fallback when the number or letter is out of range. Below, c counts from 1, as labels
    // do, while element counts from 0.
    item.element = 0;
    // The first match of "Σ<letter>" or of a run of digits, scanning from the left.
    std::int64_t c = 1;
    std::size_t matchStart = std::string_view::npos;
    std::size_t matchBytes = 0;
    for (std::size_t i = 0; i < label.size() && matchStart == std::string_view::npos; ++i) {
        // A sigma without an ASCII letter after it is no match, and the scan goes on to later
        // digits.
        if (label.substr(i, kSigma.size()) == kSigma && i + kSigma.size() < label.size() &&
            std::isalpha(static_cast<unsigned char>(label[i + kSigma.size()]))) {
            matchStart = i;
            matchBytes = kSigma.size() + 1;
            // 'A' is 65, so A gives 1 and B gives 2; adding the channel count puts groups after
            // the channels, and B with four channels becomes 6.
            c = static_cast<unsigned char>(label[i + kSigma.size()]) - 64 + std::int64_t(counts.channels);
        } else if (std::isdigit(static_cast<unsigned char>(label[i]))) {
            matchStart = i;
            std::int64_t value = 0;
            while (i + matchBytes < label.size() &&
                   std::isdigit(static_cast<unsigned char>(label[i + matchBytes]))) {
                // Capped at 2^40 so that a long run of digits cannot overflow. The cap is still
                // above any 32-bit channel count, so such a number counts as too large below.
                value =
                    std::min<std::int64_t>(value * 10 + (label[i + matchBytes] - '0'), std::int64_t(1) << 40);
                ++matchBytes;
            }
            // "U9" with four channels becomes element 1. A zero passes through as 0 and is turned
            // away by the range test at the end.
            c = value > std::int64_t(counts.channels) ? 1 : value;
        }
    }
    // The name is the label without as many characters at its end as the match has.
    std::string_view namePart = label;
    if (matchStart != std::string_view::npos) {
        // Counted in characters because the cut is made from the end of the label, wherever the
        // match stood. "UΣA" has 3 characters and a match of 2, which leaves "U". The match lies
        // inside the label, so total - cut cannot go below zero.
        const std::size_t total = CharacterCount(label);
        const std::size_t cut = CharacterCount(label.substr(matchStart, matchBytes));
        namePart = label.substr(0, BytesOfCharacters(label, total - cut));
    }
    // Starts after the empty row 0. The first row with the name wins, so the order of rows
    // matters: "Math" stands in rows 105 and 106, and "Math2" gives code 105 with element 1.
    for (std::size_t r = 1; r < terminal::kTerminalItemRows; ++r)
        if (SameIgnoringCase(kRows[r].name, namePart)) {
            item.code = kRows[r].code;
            break;
        }
    const std::int64_t element = c - 1;
    // With {4, 1}, "IΣB" gives c = 6 and element 5, which is not below 5, so the element stays 0
    // while code 15 is kept. A written 0 gives -1 and stays 0 as well.
    if (element >= 0 && element < std::int64_t(counts.channels) + counts.groups && item.code != 106)
        item.element = static_cast<std::int32_t>(element);
    return item;
}
