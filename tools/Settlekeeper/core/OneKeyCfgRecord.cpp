/*
 * Turns a set-up record into XML text and back, driven by one table of rows that pairs each
 * attribute name with a pointer to the record member it fills. Loading and saving both walk kPages
 * in order and hand each row to ReadField or WriteField, so a new row takes part in both
 * directions at once. Loading fills a copy and moves it into the caller's record only after every
 * page has been read; saving builds the whole text before the file is touched. Numbers in lists go
 * through from_chars and to_chars, which ignore the locale. The last functions name the export
 * file and work out which scaling switches the single stored switch cannot represent.
 */
#include "tools/Settlekeeper/core/OneKeyCfgRecord.h"

#include "base/bytes/File.h"
#include "tools/Settlekeeper/core/Progress.h"

#include <pugixml.hpp>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>
#include <sstream>
#include <type_traits>
#include <utility>
#include <variant>

namespace settlekeeper {

namespace {

// ---- Numbers as the file holds them, the same in every locale.

std::string_view SkipBlanks(std::string_view text)
{
    // The blanks are spelled out instead of asking isspace, whose answer depends on the locale. A
    // text of blanks alone gives an empty view.
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n' ||
                               text[i] == '\v' || text[i] == '\f'))
        ++i;
    return text.substr(i);
}

// The leading decimal integer of a piece; 0 when there is none. Values beyond int saturate.
int PieceInt(std::string_view text)
{
    text = SkipBlanks(text);
    bool negative = false;
    // One sign at most is taken. The digits must follow it directly, so "- 5" reads 0.
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    long long value = 0;
    for (char c : text) {
        // Whatever follows the digits is dropped without an error: "12.7" reads 12 and "3x" reads
        // 3.
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c - '0');
        // Capping inside the loop keeps the next multiplication by ten far from overflowing long
        // long. The cap is one above the int maximum so that "-2147483648" still reaches the int
        // minimum once negated; a positive value left at 2147483648 is brought down to 2147483647
        // below.
        if (value > std::numeric_limits<int>::max() + 1LL)
            value = std::numeric_limits<int>::max() + 1LL;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int>::max())
        value = std::numeric_limits<int>::max();
    return static_cast<int>(value);
}

// The leading decimal number of a piece; 0 when there is none (or it is not finite).
double PieceDouble(std::string_view text)
{
    text = SkipBlanks(text);
    bool negative = false;
    // from_chars refuses a leading '+', so the sign is taken off here and put back at the end.
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
        // from_chars accepts a '-' of its own, so without this test "--5" would read as 5 and
        // "+-5" as -5 instead of counting as unreadable.
        if (!text.empty() && (text[0] == '+' || text[0] == '-'))
            return 0;
    }
    double value = 0;
    const auto result =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // Both directions count as out of range: "1e400" and "1e-400" read 0.
    if (result.ec == std::errc::result_out_of_range)
        return 0;
    // The general format also accepts "inf" and "nan", which succeed without an error code; the
    // isfinite test turns them into 0.
    if (result.ec != std::errc() || !std::isfinite(value))
        return 0;
    return negative ? -value : value;
}

// The pieces of a list: split at every ','; the text after the last comma counts only when not empty.
std::vector<std::string_view> Pieces(std::string_view text)
{
    // An empty piece between commas is kept so that later values stay at their element: "1,,3"
    // gives three pieces, the middle one reading 0, while "1,2," gives two. The views point into
    // the caller's text and must not outlive it.
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == ',') {
            out.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    if (start < text.size())
        out.push_back(text.substr(start));
    return out;
}

// A missing attribute reads as an empty text and so gives an empty list. A vector member is then
// emptied, while a fixed array passed to Fill keeps what it held.
std::vector<int> IntList(const pugi::xml_node& node, const char* name)
{
    std::vector<int> out;
    for (std::string_view piece : Pieces(node.attribute(name).as_string()))
        out.push_back(PieceInt(piece));
    return out;
}
std::vector<double> DoubleList(const pugi::xml_node& node, const char* name)
{
    std::vector<double> out;
    for (std::string_view piece : Pieces(node.attribute(name).as_string()))
        out.push_back(PieceDouble(piece));
    return out;
}

// A number read for a float field: one beyond the float range reads 0, as an unreadable one does (the
// conversion of such a number is undefined).
float Narrow(double value)
{
    // The comparison is false for NaN as well, so that also ends as 0. "1e39" is a valid double
    // but above the float maximum of about 3.4e38, and gives 0.
    return std::fabs(value) <= std::numeric_limits<float>::max() ? static_cast<float>(value) : 0.0f;
}

// A fixed array takes the first values read; entries beyond them keep what they held.
template <class T, class V> void Fill(PerElement<T>& array, const std::vector<V>& values)
{
    // Both limits matter: a list of three values sets elements 1 to 3 only, and an eighth value is
    // ignored.
    for (std::size_t i = 0; i < values.size() && i < array.size(); ++i) {
        // Only the low eight bits are kept, so 256 becomes 0 and -1 becomes 255.
        if constexpr (std::is_same_v<T, std::uint8_t>)
            array[i] = static_cast<std::uint8_t>(static_cast<unsigned>(values[i]) & 0xFFu);
        else if constexpr (std::is_same_v<T, float>)
            array[i] = Narrow(values[i]);
        else
            array[i] = static_cast<T>(values[i]);
    }
}

std::vector<float> FloatList(const pugi::xml_node& node, const char* name)
{
    std::vector<float> out;
    for (double v : DoubleList(node, name))
        out.push_back(Narrow(v));
    return out;
}

std::uint8_t Byte(const pugi::xml_node& node, const char* name)
{
    // A missing attribute gives 0 here, overwriting the member, unlike a missing list for a fixed
    // array.
    return static_cast<std::uint8_t>(node.attribute(name).as_int() & 0xFF);
}

std::string IntText(int value)
{
    // The longest int, "-2147483648", takes 11 characters, so the conversion cannot run out of
    // room. to_chars writes no terminating null; the length comes from result.ptr.
    char text[16];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string DoubleText(double value)
{
    // The largest double in fixed notation has 309 digits before the point, so with sign, point
    // and five decimals it needs 316 characters. Five decimals also bound what survives a save and
    // load: 1.234567 comes back as 1.23457, and 0.000001 as 0.
    char text[400];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 5);
    if (result.ec != std::errc())
        return "0.00000";
    return std::string(text, result.ptr);
}

template <class Range> std::string IntsText(const Range& values)
{
    std::string out;
    for (auto v : values) {
        // Testing the text instead of an index works because no value formats to an empty string.
        // An empty range gives an empty text, which Pieces reads back as no values.
        if (!out.empty())
            out += ',';
        // The cast makes 8-bit members print as numbers, not as characters.
        out += IntText(static_cast<int>(v));
    }
    return out;
}
template <class Range> std::string DoublesText(const Range& values)
{
    std::string out;
    for (auto v : values) {
        if (!out.empty())
            out += ',';
        out += DoubleText(static_cast<double>(v));
    }
    return out;
}

// ---- The field table: every attribute of the file, page by page in the file's order, read and written
// through the same rows.

// How a field's value stands in its attribute.
enum class Form {
    Int,      // a decimal integer
    Unsigned, // the same, read as an unsigned number (as the file's writers held these fields)
    Byte,     // an integer kept in 8 bits
    Ints,     // a comma-separated list of integers
    Doubles,  // a comma-separated list of numbers with five decimals
    Lists,    // seven children of a group element, each holding one element's list of numbers
};

using Member =
    std::variant<int OneKeyCfgRecord::*, std::uint8_t OneKeyCfgRecord::*, std::vector<int> OneKeyCfgRecord::*,
                 PerElement<int> OneKeyCfgRecord::*, PerElement<std::uint8_t> OneKeyCfgRecord::*,
                 PerElement<float> OneKeyCfgRecord::*, PerElement<double> OneKeyCfgRecord::*,
                 PerElement<std::vector<float>> OneKeyCfgRecord::*>;

// One row of the table. The member's type picks most of the conversion; form decides only where
// one type can be read in two ways, so the two must agree when a row is added.
struct Field {
    // What the step line names, between "正在加载" or "正在保存" and "......"; null where the field goes
    // out under the step line of the field before it.
    const wchar_t* what;
    int percent;
    // The attribute; for Lists the child element and its attribute are the name and the name + "Vec",
    // inside the group element named + "S".
    const char* name;
    // ReadField consults it to tell Unsigned from Int, and Doubles from Ints; GroupsPresent and
    // ReadPage use it to find the Lists rows.
    Form form;
    Member member;
};

// One child element of the root with its rows. The span only refers to the rows, so they must live
// as long as the page table, as the constant arrays below do.
struct Page {
    const char* element;
    const wchar_t* what; // the overall line's "正在加载 ... ......"
    int percent;
    const wchar_t* done; // the last step line, after "加载" or "保存"
    std::span<const Field> fields;
};

using R = OneKeyCfgRecord;

// The attribute names are the file format: after renaming one, a load no longer finds the value in
// files saved before. Row order sets the order of writing and of the step lines, while reading
// looks attributes up by name.
const Field kWireFields[] = {
    {L"接线方式信息", 1, "wiringVec", Form::Ints, &R::wiringVec},
    {L"接线通道信息", 20, "totalChannelNum", Form::Int, &R::totalChannelNum},
    {L"各通道的接线方式信息", 40, "wiringCompWay", Form::Ints, &R::wiringCompWay},
    {L"接线补偿信息", 60, "wiringCompSwitch", Form::Byte, &R::wiringCompSwitch},
    {L"接线组单独设置开关信息", 80, "wiringIndependent", Form::Byte, &R::wiringIndependent},
};
const Field kScalingFields[] = {
    {L"传感器缩放开关信息", 1, "scalSwitchState", Form::Byte, &R::scalSwitchState},
    {L"PTValue值信息", 20, "PTValue", Form::Doubles, &R::PTValue},
    {L"CTValue值信息", 40, "CTValue", Form::Doubles, &R::CTValue},
    {L"SFValue值信息", 60, "SFValue", Form::Doubles, &R::SFValue},
    {L"通道比率值信息", 80, "scalRatioValue", Form::Doubles, &R::scalRatioValue},
};
const Field kSyncFields[] = {
    {L"同步源信息", 50, "syncType", Form::Ints, &R::syncType},
};
const Field kUpdateRateFields[] = {
    {L"更新率信息", 50, "updateRate", Form::Unsigned, &R::updateRate},
};
// The three Lists rows are stored as child elements, so all three groups must be present for the
// page to load; the other rows are attributes whose absence does not fail it.
const Field kRangeFields[] = {
    {L"电压量程信息", 1, "VRange", Form::Doubles, &R::VRange},
    {L"电流量程信息", 12, "CRange", Form::Doubles, &R::CRange},
    {L"外部互感器量程信息", 24, "ExtRange", Form::Doubles, &R::ExtRange},
    {L"外部互感器开关信息", 36, "ExtSwitchState", Form::Ints, &R::ExtSwitchState},
    {L"电流板卡类型信息", 48, "C50ARangeType", Form::Ints, &R::C50ARangeType},
    {L"电压量程配置信息", 60, "VRangeCfg", Form::Lists, &R::VRangeCfg},
    {L"电流量程配置信息", 72, "CRangeCfg", Form::Lists, &R::CRangeCfg},
    {L"外部互感器量程配置信息", 84, "ExtRangeCfg", Form::Lists, &R::ExtRangeCfg},
};
const Field kFilterFields[] = {
    {L"线路电压滤波信息", 1, "VLineFilter", Form::Ints, &R::VLineFilter},
    {L"线路电流滤波信息", 16, "CLineFilter", Form::Ints, &R::CLineFilter},
    {L"频率电压滤波信息", 32, "VFreqFilter", Form::Ints, &R::VFreqFilter},
    {L"频率电流滤波信息", 48, "CFreqFilter", Form::Ints, &R::CFreqFilter},
    {L"数字电压滤波信息", 64, "VDigitalFilter", Form::Doubles, &R::VDigitalFilter},
    {L"数字电流滤波信息", 80, "CDigitalFilter", Form::Doubles, &R::CDigitalFilter},
};
// The upper bound of each order pair has a null text because the line before it already announces
// both bounds.
const Field kHarmicFields[] = {
    {L"常规谐波下最小下标和最大下标值信息", 1, "minOrder", Form::Int, &R::minOrder},
    {nullptr, 1, "maxOrder", Form::Unsigned, &R::maxOrder},
    {L"常规谐波下THD公式信息", 10, "thdTypeExpress", Form::Int, &R::thdTypeExpress},
    {L"常规谐波下基波修正开关信息", 20, "baseWaveSwitchState", Form::Byte, &R::baseWaveSwitchState},
    {L"PLL1的PLL源信息", 30, "PLL1Source", Form::Int, &R::PLL1Source},
    {L"PLL1的最小下标和最大下标值信息", 40, "PLL1MinOrder", Form::Int, &R::PLL1MinOrder},
    {nullptr, 40, "PLL1MaxOrder", Form::Unsigned, &R::PLL1MaxOrder},
    {L"PLL1的THD公式信息", 50, "PLL1ThdTypeExpress", Form::Int, &R::PLL1ThdTypeExpress},
    {L"PLL2的PLL源信息", 60, "PLL2Source", Form::Int, &R::PLL2Source},
    {L"PLL2的最小下标和最大下标值信息", 70, "PLL2MinOrder", Form::Int, &R::PLL2MinOrder},
    {nullptr, 70, "PLL2MaxOrder", Form::Unsigned, &R::PLL2MaxOrder},
    {L"PLL2的THD公式信息", 80, "PLL2ThdTypeExpress", Form::Int, &R::PLL2ThdTypeExpress},
    {L"各通道的谐波组单元配置信息", 90, "harmGroup", Form::Ints, &R::harmGroup},
};

// Every page listed here is required on load: a file lacking one is refused, so adding a page
// makes files saved without it unreadable.
const Page kPages[] = {
    {"WirePage", L"接线信息", 1, L"接线信息完成!", kWireFields},
    {"ScalingPage", L"传感器信息", 15, L"传感器信息完成!", kScalingFields},
    {"SyncPage", L"同步源信息", 30, L"同步源信息完成!", kSyncFields},
    {"UpdateRatePage", L"更新率信息", 45, L"更新率信息完成!", kUpdateRateFields},
    {"RangePage", L"量程信息", 60, L"传感器信息完成!", kRangeFields},
    {"FilterPage", L"滤波器信息", 75, L"滤波器信息完成!", kFilterFields},
    {"HarmicPage", L"谐波信息", 90, L"谐波信息完成!", kHarmicFields},
};

// ---- Progress lines of a load and a save: the same rows, "加载" or "保存".

const wchar_t* Verb(bool saving)
{
    return saving ? L"保存" : L"加载";
}

void StepLine(IProgress* progress, bool saving, const wchar_t* what, int percent)
{
    Step(progress, (std::wstring(L"正在") + Verb(saving) + what + L"......").c_str(), percent);
}

void OverallLine(IProgress* progress, bool saving, const Page& page)
{
    Overall(progress, (std::wstring(L"正在") + Verb(saving) + page.what + L"......").c_str(), page.percent);
}

void DoneLine(IProgress* progress, bool saving, const Page& page)
{
    Step(progress, (std::wstring(Verb(saving)) + page.done).c_str(), 100);
}

std::string GroupName(const Field& field)
{
    // With the next function this gives the nesting for lists: for VRangeCfg, a group VRangeCfgS
    // holds children VRangeCfg, each with an attribute VRangeCfgVec.
    return std::string(field.name) + "S";
}

std::string ListAttribute(const Field& field)
{
    return std::string(field.name) + "Vec";
}

// ---- Read.

// The k-th child replaces element k's list; at most seven children count.
void ReadLists(const pugi::xml_node& group, const Field& field, PerElement<std::vector<float>>& lists)
{
    const std::string attribute = ListAttribute(field);
    // Position alone ties a child to its element. With fewer than seven children the remaining
    // lists stay as they were; a child without the attribute empties its list.
    std::size_t k = 0;
    for (pugi::xml_node c = group.child(field.name); c && k < lists.size();
         c = c.next_sibling(field.name), ++k)
        lists[k] = FloatList(c, attribute.c_str());
}

void ReadField(const pugi::xml_node& n, const Field& field, OneKeyCfgRecord& r)
{
    // The visitor is compiled for every member type, and the choice between Doubles and Ints is
    // made at run time, so Fill must compile for each array type with both kinds of list. A
    // missing attribute sets an int member to 0, not to the record's default: updateRate becomes
    // 0, not 500.
    std::visit(
        [&](auto member) {
            auto& value = r.*member;
            using T = std::remove_reference_t<decltype(value)>;
            if constexpr (std::is_same_v<T, int>)
                value = field.form == Form::Unsigned ? static_cast<int>(n.attribute(field.name).as_uint())
                                                     : n.attribute(field.name).as_int();
            else if constexpr (std::is_same_v<T, std::uint8_t>)
                value = Byte(n, field.name);
            else if constexpr (std::is_same_v<T, std::vector<int>>)
                value = IntList(n, field.name);
            else if constexpr (std::is_same_v<T, PerElement<std::vector<float>>>)
                ReadLists(n.child(GroupName(field).c_str()), field, value);
            else if (field.form == Form::Doubles)
                Fill(value, DoubleList(n, field.name));
            else
                Fill(value, IntList(n, field.name));
        },
        field.member);
}

// A page with lists holds all of their group elements, or the page is broken: the groups are checked
// together before the first of them is read.
bool GroupsPresent(const pugi::xml_node& n, std::span<const Field> fields)
{
    for (const Field& field : fields)
        if (field.form == Form::Lists && !n.child(GroupName(field).c_str()))
            return false;
    return true;
}

bool ReadPage(const pugi::xml_node& n, const Page& page, OneKeyCfgRecord& r, IProgress* p)
{
    bool checked = false;
    for (const Field& field : page.fields) {
        // The exchange sits behind the form test, so the check runs once, at the first Lists row,
        // and not at all on pages without lists. Attributes already read by then do no harm on
        // failure, since r is the copy LoadDocument discards.
        if (field.form == Form::Lists && !std::exchange(checked, true) && !GroupsPresent(n, page.fields))
            return false;
        if (field.what)
            StepLine(p, false, field.what, field.percent);
        ReadField(n, field, r);
    }
    DoneLine(p, false, page);
    return true;
}

int LoadDocument(OneKeyCfgRecord& record, const pugi::xml_document& document, IProgress* progress)
{
    const pugi::xml_node root = document.child("OneKeyCfg");
    if (!root)
        return 0;
    // Starting from the caller's record, not from a fresh one, preserves what the file does not
    // carry: the installed elements, their own PT and CT switches, and array entries for which the
    // file has no value.
    OneKeyCfgRecord copy = record;
    for (const Page& page : kPages) {
        OverallLine(progress, false, page);
        const pugi::xml_node node = root.child(page.element);
        // Either failure ends the load at once and hides the progress display, which the pages
        // before may have put to use.
        if (!node || !ReadPage(node, page, copy, progress)) {
            if (progress)
                progress->Hide();
            return 0;
        }
    }
    Overall(progress, L"加载配置信息完成!", 100);
    if (progress)
        progress->Hide();
    record = std::move(copy);
    return 1;
}

// ---- Write.

bool WriteLists(pugi::xml_node page, const Field& field, const PerElement<std::vector<float>>& lists)
{
    pugi::xml_node g = page.append_child(GroupName(field).c_str());
    if (!g)
        return false;
    const std::string attribute = ListAttribute(field);
    // A child is written for each element even when its list is empty, because ReadLists counts
    // children; leaving one out would shift the later lists to the wrong elements.
    for (const auto& list : lists) {
        pugi::xml_node c = g.append_child(field.name);
        if (!c)
            return false;
        c.append_attribute(attribute.c_str()).set_value(DoublesText(list).c_str());
    }
    return true;
}

bool WriteField(pugi::xml_node n, const Field& field, const OneKeyCfgRecord& r)
{
    // Each branch yields a bool, as visit needs one result type. Lists return early because they
    // become child elements; everything else ends as one attribute text.
    return std::visit(
        [&](auto member) {
            const auto& value = r.*member;
            using T = std::remove_cvref_t<decltype(value)>;
            std::string text;
            if constexpr (std::is_same_v<T, PerElement<std::vector<float>>>)
                return WriteLists(n, field, value);
            else if constexpr (std::is_same_v<T, int> || std::is_same_v<T, std::uint8_t>)
                text = IntText(value);
            else if (field.form == Form::Doubles)
                text = DoublesText(value);
            else
                text = IntsText(value);
            n.append_attribute(field.name).set_value(text.c_str());
            return true;
        },
        field.member);
}

bool WriteDocument(pugi::xml_document& document, const OneKeyCfgRecord& r, IProgress* p)
{
    pugi::xml_node root = document.append_child("OneKeyCfg");
    if (!root)
        return false;
    for (const Page& page : kPages) {
        OverallLine(p, true, page);
        pugi::xml_node n = root.append_child(page.element);
        if (!n)
            return false;
        for (const Field& field : page.fields) {
            if (field.what)
                StepLine(p, true, field.what, field.percent);
            // A failure leaves the document half built; FormatOneKeyCfg then drops it and returns
            // an empty text.
            if (!WriteField(n, field, r))
                return false;
        }
        DoneLine(p, true, page);
    }
    Overall(p, L"保存配置信息完成!", 100);
    return true;
}

} // namespace

int LoadOneKeyCfgText(OneKeyCfgRecord& record, const void* data, std::size_t size, IProgress* progress)
{
    pugi::xml_document document;
    // Text that is not well-formed XML is refused here, before the record or the progress display
    // is touched.
    if (!document.load_buffer(data, size))
        return 0;
    return LoadDocument(record, document, progress);
}

int LoadOneKeyCfgXml(OneKeyCfgRecord& record, const std::string& path, IProgress* progress)
{
    const std::optional<std::string> content = bytes::ReadWholeFile(path);
    if (!content)
        return 0;
    return LoadOneKeyCfgText(record, content->data(), content->size(), progress);
}

std::string FormatOneKeyCfg(const OneKeyCfgRecord& record, IProgress* progress)
{
    pugi::xml_document document;
    // Appended before the root because a declaration must open the document. Since one is present,
    // pugixml does not add its own, which would lack the encoding.
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version").set_value("1.0");
    declaration.append_attribute("encoding").set_value("UTF-8");
    if (!WriteDocument(document, record, progress))
        return {};
    std::ostringstream out;
    document.save(out, "\t", pugi::format_indent, pugi::encoding_utf8);
    return out.str();
}

int SaveOneKeyCfgXml(const OneKeyCfgRecord& record, const std::string& path, IProgress* progress)
{
    const std::string text = FormatOneKeyCfg(record, progress);
    // Hidden before the result is looked at, so the display goes away on failure too;
    // FormatOneKeyCfg does not hide it.
    if (progress)
        progress->Hide();
    // A document that was built holds at least its declaration, so an empty text can only mean
    // failure. Returning here keeps an existing file from being replaced by an empty one.
    if (text.empty())
        return 0;
    return bytes::WriteFileAtomically(
               path, bytes::Bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()))
               ? 1
               : 0;
}

std::string WithXmlSuffix(const std::string& path)
{
    // The length test keeps size() - 4 from wrapping around on short names.
    if (path.size() >= 4) {
        std::string tail = path.substr(path.size() - 4);
        // Only the copied tail is lowered, so "Setup.XML" comes back with its own spelling, while
        // "a.xml.bak" becomes "a.xml.bak.xml".
        for (char& c : tail)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        if (tail == ".xml")
            return path;
    }
    return path + ".xml";
}

std::uint8_t CommonScalingSwitch(const OneKeyCfgRecord& r)
{
    // all starts true and would stay so with no element installed; any makes that case give 0.
    // With elements 1 and 2 installed and only the CT switch of element 2 off, the result is 0.
    bool any = false, all = true;
    for (std::size_t e = 0; e < r.elementInstalled.size(); ++e)
        if (r.elementInstalled[e]) {
            any = true;
            all = all && r.scalPTState[e] && r.scalCTState[e];
        }
    return any && all ? 1 : 0;
}

std::wstring ScalingSwitchName(int element, bool voltage)
{
    return L"单元" + std::to_wstring(element + 1) + (voltage ? L" PT缩放开关" : L" CT缩放开关");
}

std::vector<std::wstring> SwitchesTheFileCannotKeep(const OneKeyCfgRecord& r)
{
    // Worked out from the elements' own switches; scalSwitchState is not consulted. If it is on,
    // every installed switch is on and the list stays empty, so the texts returned are always for
    // switches that are on and would go off. Example: element 1 with both on and element 2 with
    // only CT on give a common value of off and three texts.
    const bool common = CommonScalingSwitch(r) != 0;
    const auto onOff = [](bool on) { return on ? L"开" : L"关"; };
    std::vector<std::wstring> out;
    for (std::size_t e = 0; e < r.elementInstalled.size(); ++e) {
        if (!r.elementInstalled[e])
            continue;
        // PT comes before CT within an element, which fixes the order of the texts.
        for (const bool voltage : {true, false}) {
            const bool on = (voltage ? r.scalPTState : r.scalCTState)[e] != 0;
            if (on != common)
                out.push_back(ScalingSwitchName(static_cast<int>(e), voltage) + L":" + onOff(on) +
                              L",导入后为" + onOff(common));
        }
    }
    return out;
}

} // namespace settlekeeper
