/*
 * Packs the cover record into a fixed-size block of UTF-16 strings, unpacks such a block again,
 * and supplies the default record, the field checks and the clock text for the dialog. Building
 * and parsing share no state; what ties them is the field order, which is repeated in the name
 * table, in StoredStrings and in the target table of the parser. A change of order or count has to
 * be made in those places together. Numbers travel as decimal text in both directions.
 */
#include "report/cover_info/CoverInfoValue.h"

#include "base/ProgramFolder.h"
#include "base/TextConvert.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace dossier {

namespace {

// Counted in UTF-16 code units, like the room arithmetic below: 8192 bytes make 4096 units.
constexpr size_t kUnits = kCoverValueSize / 2;

const char* const kFieldNames[kCoverStringCount] = {
    "logoPath",    "labName",  "labPosition", "person",           "devName",         "lightSensor",
    "temperature", "airSpeed", "mdevName",    "mdevSerialNumber", "mdevManufacturer"};

// The stored form keeps five decimals: 0.15 becomes 0.15000, and 0.123456 comes back as 0.12346.
// The largest finite double has 309 digits before the point, so 512 characters are enough.
std::wstring Number(double value)
{
    char text[512];
    std::snprintf(text, sizeof text, "%.5f", value);
    return Utility::stringToWstring(text, Utility::lenientConversion);
}

double ReadNumber(const std::wstring& text)
{
    // Through the 8-bit text, as the C library reads it; a text without a leading number gives 0.
    const std::string narrow = wcWideChar2MultiByte(text.c_str());
    // strtod stops at the first character it cannot use, so 12.5x gives 12.5.
    return std::strtod(narrow.c_str(), nullptr);
}

// The UTF-16 code units of one character.
size_t UnitsOf(wchar_t c)
{
    return static_cast<uint32_t>(c) > 0xFFFF ? 2 : 1;
}

// The index counts units, not bytes: 0x4E2D at 3 puts 2D into byte 6 and 4E into byte 7. The
// caller's room calculation keeps the index inside the buffer.
void PutUnit(std::vector<uint8_t>& bytes, size_t at, uint16_t unit)
{
    bytes[2 * at] = static_cast<uint8_t>(unit & 0xFF);
    bytes[2 * at + 1] = static_cast<uint8_t>(unit >> 8);
}

// Must yield exactly kCoverStringCount entries, since the builder indexes the result up to that
// count.
std::vector<std::wstring> StoredStrings(const ReportCoverInfo& info)
{
    return {info.logoPath,
            info.labName,
            info.labPosition,
            info.person,
            info.devName,
            Number(info.lightSensor),
            Number(info.temperature),
            Number(info.airSpeed),
            info.mdevName,
            info.mdevSerialNumber,
            info.mdevManufacturer};
}

} // namespace

const char* CoverFieldName(int position)
{
    return position >= 0 && position < kCoverStringCount ? kFieldNames[position] : "";
}

CoverValue BuildCoverInfoValue(const ReportCoverInfo& info)
{
    CoverValue out;
    // Zeroing the block first supplies the terminators and the padding, so the loops below write
    // characters only.
    out.bytes.assign(kCoverValueSize, 0);
    const std::vector<std::wstring> strings = StoredStrings(info);
    // What each field needs whole: its code units and its terminator.
    std::vector<size_t> needs;
    for (const std::wstring& s : strings) {
        size_t units = 1;
        for (const wchar_t c : s)
            units += UnitsOf(c);
        needs.push_back(units);
    }
    size_t used = 0;
    for (int n = 0; n < kCoverStringCount; ++n) {
        // A field that does not fit gives way to the fields after it: its room is what is left less the
        // closing terminator, its own and what the later fields need whole (at least their terminators).
        size_t later = 0;
        for (int m = n + 1; m < kCoverStringCount; ++m)
            later += needs[static_cast<size_t>(m)];
        const size_t left = kUnits - used - 2;
        const size_t minimum = static_cast<size_t>(kCoverStringCount - 1 - n);
        // When the later fields alone exceed what is left, only their terminators are reserved:
        // for the first field with later at 5000, left is 4094, minimum is 10 and room is 4084.
        // Neither subtraction can wrap below zero, because each field leaves at least one unit for
        // every later terminator.
        const size_t room = left > later ? left - later : left - minimum;
        size_t taken = 0;
        bool cut = false;
        for (const wchar_t c : strings[static_cast<size_t>(n)]) {
            const size_t units = UnitsOf(c);
            // Tested before anything is written, so a surrogate pair goes in whole or not at all.
            if (taken + units > room) {
                cut = true;
                break;
            }
            const auto code = static_cast<uint32_t>(c);
            if (units == 2) {
                // For U+1F600 v is 0xF600: its upper bits 0x3D make 0xD83D and its lower ten bits
                // 0x200 make 0xDE00.
                const uint32_t v = code - 0x10000;
                PutUnit(out.bytes, used + taken, static_cast<uint16_t>(0xD800 + (v >> 10)));
                PutUnit(out.bytes, used + taken + 1, static_cast<uint16_t>(0xDC00 + (v & 0x3FF)));
            } else {
                PutUnit(out.bytes, used + taken, static_cast<uint16_t>(code));
            }
            taken += units;
        }
        if (cut)
            out.cutFields.push_back(kFieldNames[n]);
        used += taken + 1; // the terminator is already zero
    }
    return out;
}

// Decodes into a list first and assigns afterwards, so text still lacking its terminator when the
// data ends never reaches info.
int ParseCoverInfoValue(const std::vector<uint8_t>& bytes, ReportCoverInfo& info)
{
    const size_t units = bytes.size() / 2;
    std::vector<std::wstring> strings;
    std::wstring current;
    // Stopping at eleven strings keeps the closing terminator and the padding from counting as
    // further empty strings.
    for (size_t i = 0; i < units && strings.size() < static_cast<size_t>(kCoverStringCount); ++i) {
        const uint32_t u = bytes[2 * i] | (static_cast<uint32_t>(bytes[2 * i + 1]) << 8);
        if (u == 0) {
            strings.push_back(std::move(current));
            // A moved-from string has unspecified content, so it is emptied before the next field.
            current.clear();
        } else if (u >= 0xD800 && u < 0xDC00 && i + 1 < units) {
            const uint32_t low = bytes[2 * i + 2] | (static_cast<uint32_t>(bytes[2 * i + 3]) << 8);
            if (low >= 0xDC00 && low < 0xE000) {
                current += static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                ++i;
            } else {
                // Only the unpaired high half is replaced. The index stays, so the next unit is
                // decoded by itself and, if zero, still ends the string.
                current += L'\uFFFD';
            }
        } else if (u >= 0xD800 && u < 0xE000) {
            // Reached by a low half without its high half, and by a high half that is the last
            // unit of the data.
            current += L'\uFFFD';
        } else {
            current += static_cast<wchar_t>(u);
        }
    }
    // Null marks the numeric positions 5, 6 and 7, which n - 5 maps to entries 0 to 2 of the
    // numbers table.
    std::wstring* const texts[kCoverStringCount] = {&info.logoPath,
                                                    &info.labName,
                                                    &info.labPosition,
                                                    &info.person,
                                                    &info.devName,
                                                    nullptr,
                                                    nullptr,
                                                    nullptr,
                                                    &info.mdevName,
                                                    &info.mdevSerialNumber,
                                                    &info.mdevManufacturer};
    double* const numbers[3] = {&info.lightSensor, &info.temperature, &info.airSpeed};
    for (size_t n = 0; n < strings.size(); ++n) {
        if (texts[n])
            *texts[n] = strings[n];
        else
            *numbers[n - 5] = ReadNumber(strings[n]);
    }
    return static_cast<int>(strings.size());
}

// Leaves testTime empty and does not look whether the logo file exists; the dialog's InitValues
// settles both.
ReportCoverInfo DefaultCoverInfo(const std::string& programFolder)
{
    ReportCoverInfo info;
    info.logoPath = Utility::stringToWstring(Utility::JoinPath(programFolder, "Config/report_logo.png"),
                                             Utility::lenientConversion);
    info.labName = L"检测单位名称";
    info.labPosition = L"检测单位地址";
    info.person = L"未填写";
    info.devName = L"QW";
    info.lightSensor = 35.0;
    info.temperature = 25.0;
    info.airSpeed = 0.15;
    info.mdevName = L"未填写";
    info.mdevSerialNumber = L"未填写";
    info.mdevManufacturer = L"未填写";
    return info;
}

// Judges the characters, not the number they form, so the empty text and a lone dot pass here.
bool IsUnsignedDecimal(const std::wstring& text)
{
    bool dot = false;
    for (const wchar_t c : text) {
        if (c >= L'0' && c <= L'9')
            continue;
        if (c == L'.' && !dot) {
            dot = true;
            continue;
        }
        return false;
    }
    return true;
}

// One minus is accepted at any position, not just in front.
bool IsSignedDecimal(const std::wstring& text)
{
    bool dot = false, minus = false;
    for (const wchar_t c : text) {
        if (c >= L'0' && c <= L'9')
            continue;
        if (c == L'.' && !dot) {
            dot = true;
            continue;
        }
        if (c == L'-' && !minus) {
            minus = true;
            continue;
        }
        return false;
    }
    return true;
}

// The numeric ids return from the switch; other ids go on to the length table, and an id found in
// neither gets the empty result.
std::wstring CheckCoverField(int controlId, const std::wstring& text)
{
    switch (controlId) {
    case 5006:
        return IsUnsignedDecimal(text) ? L"" : L"含无效符号,请正确设置光照强度(仅数字或可为小数)!";
    case 5009:
        return IsSignedDecimal(text) ? L"" : L"含无效符号,请正确设置温度(仅数字或可为小数)!";
    case 5012:
        return IsUnsignedDecimal(text) ? L"" : L"含无效符号,请正确设置实验室风速(仅数字或可为小数)!";
    default:
        break;
    }
    struct Limit {
        int id;
        const wchar_t* message;
    };
    static const Limit limits[] = {
        {5003, L"设置单位名称过长,请不要超过100字!"},
        {5005, L"设置测试地点过长,请不要超过100字!"},
        {5026, L"设置测试人员过长,请不要超过100字!\n(若有多个测试人员可用空格\" \"或逗号\",\"分割) "},
        {5029, L"设置测试仪器过长,请不要超过100字!"},
        {5015, L"设置被测设备名称过长,请不要超过100字!"},
        {5014, L"设置被测设备编号过长,请不要超过100字!"},
        {5016, L"设置被测设备制造商过长,请不要超过100字!"},
    };
    for (const Limit& limit : limits) {
        if (limit.id != controlId)
            continue;
        // Lengths count UTF-16 code units.
        size_t units = 0;
        for (const wchar_t c : text)
            units += UnitsOf(c);
        // The limit is inclusive: 100 units pass and 101 give the message.
        return units <= 100 ? L"" : limit.message;
    }
    return {};
}

std::wstring CoverTimeNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    // tm counts years from 1900 and months from 0, hence the two additions.
    std::snprintf(text, sizeof text, "%4d-%02d-%02d  %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return Utility::stringToWstring(text, Utility::lenientConversion);
}

} // namespace dossier
