#include "tools/Settlekeeper/core/OneKeyCfgRecord.h"

#include "base/bytes/File.h"
#include "tools/Settlekeeper/core/Progress.h"

#include <pugixml.hpp>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

namespace settlekeeper {

namespace {

// ---- Numbers as the file holds them, the same in every locale.

std::string_view SkipBlanks(std::string_view text)
{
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
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c - '0');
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
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
        if (!text.empty() && (text[0] == '+' || text[0] == '-'))
            return 0;
    }
    double value = 0;
    const auto result =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range)
        return 0;
    if (result.ec != std::errc() || !std::isfinite(value))
        return 0;
    return negative ? -value : value;
}

// The pieces of a list: split at every ','; the text after the last comma counts only when not empty.
std::vector<std::string_view> Pieces(std::string_view text)
{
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
    return std::fabs(value) <= std::numeric_limits<float>::max() ? static_cast<float>(value) : 0.0f;
}

// A fixed array takes the first values read; entries beyond them keep what they held.
template <class T, class V> void Fill(PerElement<T>& array, const std::vector<V>& values)
{
    for (std::size_t i = 0; i < values.size() && i < array.size(); ++i) {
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
    return static_cast<std::uint8_t>(node.attribute(name).as_int() & 0xFF);
}

std::string IntText(int value)
{
    char text[16];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string DoubleText(double value)
{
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
        if (!out.empty())
            out += ',';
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

// ---- Progress lines of a load and a save: the same rows, "加载" or "保存".

struct Texts {
    const wchar_t* load;
    const wchar_t* save;
};

void OverallLine(IProgress* progress, bool saving, Texts texts, int percent)
{
    Overall(progress, saving ? texts.save : texts.load, percent);
}

// ---- The seven pages, read.

bool ReadWirePage(const pugi::xml_node& n, OneKeyCfgRecord& r, IProgress* p)
{
    Step(p, L"正在加载接线方式信息......", 1);
    r.wiringVec = IntList(n, "wiringVec");
    Step(p, L"正在加载接线通道信息......", 20);
    r.totalChannelNum = n.attribute("totalChannelNum").as_int();
    Step(p, L"正在加载各通道的接线方式信息......", 40);
    Fill(r.wiringCompWay, IntList(n, "wiringCompWay"));
    Step(p, L"正在加载接线补偿信息......", 60);
    r.wiringCompSwitch = Byte(n, "wiringCompSwitch");
    Step(p, L"正在加载接线组单独设置开关信息......", 80);
    r.wiringIndependent = Byte(n, "wiringIndependent");
    Step(p, L"加载接线信息完成!", 100);
    return true;
}

bool ReadScalingPage(const pugi::xml_node& n, OneKeyCfgRecord& r, IProgress* p)
{
    Step(p, L"正在加载传感器缩放开关信息......", 1);
    r.scalSwitchState = Byte(n, "scalSwitchState");
    Step(p, L"正在加载PTValue值信息......", 20);
    Fill(r.PTValue, DoubleList(n, "PTValue"));
    Step(p, L"正在加载CTValue值信息......", 40);
    Fill(r.CTValue, DoubleList(n, "CTValue"));
    Step(p, L"正在加载SFValue值信息......", 60);
    Fill(r.SFValue, DoubleList(n, "SFValue"));
    Step(p, L"正在加载通道比率值信息......", 80);
    Fill(r.scalRatioValue, DoubleList(n, "scalRatioValue"));
    Step(p, L"加载传感器信息完成!", 100);
    return true;
}

bool ReadSyncPage(const pugi::xml_node& n, OneKeyCfgRecord& r, IProgress* p)
{
    Step(p, L"正在加载同步源信息......", 50);
    Fill(r.syncType, IntList(n, "syncType"));
    Step(p, L"加载同步源信息完成!", 100);
    return true;
}

bool ReadUpdateRatePage(const pugi::xml_node& n, OneKeyCfgRecord& r, IProgress* p)
{
    Step(p, L"正在加载更新率信息......", 50);
    r.updateRate = static_cast<int>(n.attribute("updateRate").as_uint());
    Step(p, L"加载更新率信息完成!", 100);
    return true;
}

// The k-th child replaces element k's list; at most seven children count.
void ReadRangeLists(const pugi::xml_node& group, const char* child, const char* attribute,
                    PerElement<std::vector<float>>& lists)
{
    std::size_t k = 0;
    for (pugi::xml_node c = group.child(child); c && k < lists.size(); c = c.next_sibling(child), ++k)
        lists[k] = FloatList(c, attribute);
}

bool ReadRangePage(const pugi::xml_node& n, OneKeyCfgRecord& r, IProgress* p)
{
    Step(p, L"正在加载电压量程信息......", 1);
    Fill(r.VRange, DoubleList(n, "VRange"));
    Step(p, L"正在加载电流量程信息......", 12);
    Fill(r.CRange, DoubleList(n, "CRange"));
    Step(p, L"正在加载外部互感器量程信息......", 24);
    Fill(r.ExtRange, DoubleList(n, "ExtRange"));
    Step(p, L"正在加载外部互感器开关信息......", 36);
    Fill(r.ExtSwitchState, IntList(n, "ExtSwitchState"));
    Step(p, L"正在加载电流板卡类型信息......", 48);
    Fill(r.C50ARangeType, IntList(n, "C50ARangeType"));
    const pugi::xml_node v = n.child("VRangeCfgS"), c = n.child("CRangeCfgS"), e = n.child("ExtRangeCfgS");
    if (!v || !c || !e)
        return false;
    Step(p, L"正在加载电压量程配置信息......", 60);
    ReadRangeLists(v, "VRangeCfg", "VRangeCfgVec", r.VRangeCfg);
    Step(p, L"正在加载电流量程配置信息......", 72);
    ReadRangeLists(c, "CRangeCfg", "CRangeCfgVec", r.CRangeCfg);
    Step(p, L"正在加载外部互感器量程配置信息......", 84);
    ReadRangeLists(e, "ExtRangeCfg", "ExtRangeCfgVec", r.ExtRangeCfg);
    Step(p, L"加载传感器信息完成!", 100);
    return true;
}

bool ReadFilterPage(const pugi::xml_node& n, OneKeyCfgRecord& r, IProgress* p)
{
    Step(p, L"正在加载线路电压滤波信息......", 1);
    Fill(r.VLineFilter, IntList(n, "VLineFilter"));
    Step(p, L"正在加载线路电流滤波信息......", 16);
    Fill(r.CLineFilter, IntList(n, "CLineFilter"));
    Step(p, L"正在加载频率电压滤波信息......", 32);
    Fill(r.VFreqFilter, IntList(n, "VFreqFilter"));
    Step(p, L"正在加载频率电流滤波信息......", 48);
    Fill(r.CFreqFilter, IntList(n, "CFreqFilter"));
    Step(p, L"正在加载数字电压滤波信息......", 64);
    Fill(r.VDigitalFilter, DoubleList(n, "VDigitalFilter"));
    Step(p, L"正在加载数字电流滤波信息......", 80);
    Fill(r.CDigitalFilter, DoubleList(n, "CDigitalFilter"));
    Step(p, L"加载滤波器信息完成!", 100);
    return true;
}

bool ReadHarmicPage(const pugi::xml_node& n, OneKeyCfgRecord& r, IProgress* p)
{
    const auto i = [&n](const char* name) { return n.attribute(name).as_int(); };
    const auto u = [&n](const char* name) { return static_cast<int>(n.attribute(name).as_uint()); };
    Step(p, L"正在加载常规谐波下最小下标和最大下标值信息......", 1);
    r.minOrder = i("minOrder");
    r.maxOrder = u("maxOrder");
    Step(p, L"正在加载常规谐波下THD公式信息......", 10);
    r.thdTypeExpress = i("thdTypeExpress");
    Step(p, L"正在加载常规谐波下基波修正开关信息......", 20);
    r.baseWaveSwitchState = Byte(n, "baseWaveSwitchState");
    Step(p, L"正在加载PLL1的PLL源信息......", 30);
    r.PLL1Source = i("PLL1Source");
    Step(p, L"正在加载PLL1的最小下标和最大下标值信息......", 40);
    r.PLL1MinOrder = i("PLL1MinOrder");
    r.PLL1MaxOrder = u("PLL1MaxOrder");
    Step(p, L"正在加载PLL1的THD公式信息......", 50);
    r.PLL1ThdTypeExpress = i("PLL1ThdTypeExpress");
    Step(p, L"正在加载PLL2的PLL源信息......", 60);
    r.PLL2Source = i("PLL2Source");
    Step(p, L"正在加载PLL2的最小下标和最大下标值信息......", 70);
    r.PLL2MinOrder = i("PLL2MinOrder");
    r.PLL2MaxOrder = u("PLL2MaxOrder");
    Step(p, L"正在加载PLL2的THD公式信息......", 80);
    r.PLL2ThdTypeExpress = i("PLL2ThdTypeExpress");
    Step(p, L"正在加载各通道的谐波组单元配置信息......", 90);
    Fill(r.harmGroup, IntList(n, "harmGroup"));
    Step(p, L"加载谐波信息完成!", 100);
    return true;
}

struct PageReader {
    const char* element;
    Texts overall;
    int percent;
    bool (*read)(const pugi::xml_node&, OneKeyCfgRecord&, IProgress*);
};

const PageReader kPages[] = {
    {"WirePage", {L"正在加载接线信息......", L"正在保存接线信息......"}, 1, ReadWirePage},
    {"ScalingPage", {L"正在加载传感器信息......", L"正在保存传感器信息......"}, 15, ReadScalingPage},
    {"SyncPage", {L"正在加载同步源信息......", L"正在保存同步源信息......"}, 30, ReadSyncPage},
    {"UpdateRatePage", {L"正在加载更新率信息......", L"正在保存更新率信息......"}, 45, ReadUpdateRatePage},
    {"RangePage", {L"正在加载量程信息......", L"正在保存量程信息......"}, 60, ReadRangePage},
    {"FilterPage", {L"正在加载滤波器信息......", L"正在保存滤波器信息......"}, 75, ReadFilterPage},
    {"HarmicPage", {L"正在加载谐波信息......", L"正在保存谐波信息......"}, 90, ReadHarmicPage},
};

int LoadDocument(OneKeyCfgRecord& record, const pugi::xml_document& document, IProgress* progress)
{
    const pugi::xml_node root = document.child("OneKeyCfg");
    if (!root)
        return 0;
    OneKeyCfgRecord copy = record;
    for (const PageReader& page : kPages) {
        OverallLine(progress, false, page.overall, page.percent);
        const pugi::xml_node node = root.child(page.element);
        if (!node || !page.read(node, copy, progress)) {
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

// ---- The seven pages, written.

class Writer {
public:
    Writer(pugi::xml_node node, IProgress* progress) : m_node(node), m_progress(progress) {}
    Writer& step(const wchar_t* text, int percent)
    {
        Step(m_progress, text, percent);
        return *this;
    }
    Writer& put(const char* name, const std::string& text)
    {
        m_node.append_attribute(name).set_value(text.c_str());
        return *this;
    }
    Writer& put(const char* name, int value) { return put(name, IntText(value)); }

private:
    pugi::xml_node m_node;
    IProgress* m_progress;
};

bool WriteRangeLists(pugi::xml_node page, const char* group, const char* child, const char* attribute,
                     const PerElement<std::vector<float>>& lists)
{
    pugi::xml_node g = page.append_child(group);
    if (!g)
        return false;
    for (const auto& list : lists) {
        pugi::xml_node c = g.append_child(child);
        if (!c)
            return false;
        c.append_attribute(attribute).set_value(DoublesText(list).c_str());
    }
    return true;
}

bool WriteDocument(pugi::xml_document& document, const OneKeyCfgRecord& r, IProgress* p)
{
    pugi::xml_node root = document.append_child("OneKeyCfg");
    if (!root)
        return false;
    const auto page = [&](int index) {
        OverallLine(p, true, kPages[index].overall, kPages[index].percent);
        return root.append_child(kPages[index].element);
    };
    pugi::xml_node n = page(0);
    if (!n)
        return false;
    Writer(n, p)
        .step(L"正在保存接线方式信息......", 1)
        .put("wiringVec", IntsText(r.wiringVec))
        .step(L"正在保存接线通道信息......", 20)
        .put("totalChannelNum", r.totalChannelNum)
        .step(L"正在保存各通道的接线方式信息......", 40)
        .put("wiringCompWay", IntsText(r.wiringCompWay))
        .step(L"正在保存接线补偿信息......", 60)
        .put("wiringCompSwitch", r.wiringCompSwitch)
        .step(L"正在保存接线组单独设置开关信息......", 80)
        .put("wiringIndependent", r.wiringIndependent)
        .step(L"保存接线信息完成!", 100);
    if (!(n = page(1)))
        return false;
    Writer(n, p)
        .step(L"正在保存传感器缩放开关信息......", 1)
        .put("scalSwitchState", r.scalSwitchState)
        .step(L"正在保存PTValue值信息......", 20)
        .put("PTValue", DoublesText(r.PTValue))
        .step(L"正在保存CTValue值信息......", 40)
        .put("CTValue", DoublesText(r.CTValue))
        .step(L"正在保存SFValue值信息......", 60)
        .put("SFValue", DoublesText(r.SFValue))
        .step(L"正在保存通道比率值信息......", 80)
        .put("scalRatioValue", DoublesText(r.scalRatioValue))
        .step(L"保存传感器信息完成!", 100);
    if (!(n = page(2)))
        return false;
    Writer(n, p)
        .step(L"正在保存同步源信息......", 50)
        .put("syncType", IntsText(r.syncType))
        .step(L"保存同步源信息完成!", 100);
    if (!(n = page(3)))
        return false;
    Writer(n, p)
        .step(L"正在保存更新率信息......", 50)
        .put("updateRate", r.updateRate)
        .step(L"保存更新率信息完成!", 100);
    if (!(n = page(4)))
        return false;
    Writer w(n, p);
    w.step(L"正在保存电压量程信息......", 1)
        .put("VRange", DoublesText(r.VRange))
        .step(L"正在保存电流量程信息......", 12)
        .put("CRange", DoublesText(r.CRange))
        .step(L"正在保存外部互感器量程信息......", 24)
        .put("ExtRange", DoublesText(r.ExtRange))
        .step(L"正在保存外部互感器开关信息......", 36)
        .put("ExtSwitchState", IntsText(r.ExtSwitchState))
        .step(L"正在保存电流板卡类型信息......", 48)
        .put("C50ARangeType", IntsText(r.C50ARangeType))
        .step(L"正在保存电压量程配置信息......", 60);
    if (!WriteRangeLists(n, "VRangeCfgS", "VRangeCfg", "VRangeCfgVec", r.VRangeCfg))
        return false;
    w.step(L"正在保存电流量程配置信息......", 72);
    if (!WriteRangeLists(n, "CRangeCfgS", "CRangeCfg", "CRangeCfgVec", r.CRangeCfg))
        return false;
    w.step(L"正在保存外部互感器量程配置信息......", 84);
    if (!WriteRangeLists(n, "ExtRangeCfgS", "ExtRangeCfg", "ExtRangeCfgVec", r.ExtRangeCfg))
        return false;
    w.step(L"保存传感器信息完成!", 100);
    if (!(n = page(5)))
        return false;
    Writer(n, p)
        .step(L"正在保存线路电压滤波信息......", 1)
        .put("VLineFilter", IntsText(r.VLineFilter))
        .step(L"正在保存线路电流滤波信息......", 16)
        .put("CLineFilter", IntsText(r.CLineFilter))
        .step(L"正在保存频率电压滤波信息......", 32)
        .put("VFreqFilter", IntsText(r.VFreqFilter))
        .step(L"正在保存频率电流滤波信息......", 48)
        .put("CFreqFilter", IntsText(r.CFreqFilter))
        .step(L"正在保存数字电压滤波信息......", 64)
        .put("VDigitalFilter", DoublesText(r.VDigitalFilter))
        .step(L"正在保存数字电流滤波信息......", 80)
        .put("CDigitalFilter", DoublesText(r.CDigitalFilter))
        .step(L"保存滤波器信息完成!", 100);
    if (!(n = page(6)))
        return false;
    Writer(n, p)
        .step(L"正在保存常规谐波下最小下标和最大下标值信息......", 1)
        .put("minOrder", r.minOrder)
        .put("maxOrder", r.maxOrder)
        .step(L"正在保存常规谐波下THD公式信息......", 10)
        .put("thdTypeExpress", r.thdTypeExpress)
        .step(L"正在保存常规谐波下基波修正开关信息......", 20)
        .put("baseWaveSwitchState", r.baseWaveSwitchState)
        .step(L"正在保存PLL1的PLL源信息......", 30)
        .put("PLL1Source", r.PLL1Source)
        .step(L"正在保存PLL1的最小下标和最大下标值信息......", 40)
        .put("PLL1MinOrder", r.PLL1MinOrder)
        .put("PLL1MaxOrder", r.PLL1MaxOrder)
        .step(L"正在保存PLL1的THD公式信息......", 50)
        .put("PLL1ThdTypeExpress", r.PLL1ThdTypeExpress)
        .step(L"正在保存PLL2的PLL源信息......", 60)
        .put("PLL2Source", r.PLL2Source)
        .step(L"正在保存PLL2的最小下标和最大下标值信息......", 70)
        .put("PLL2MinOrder", r.PLL2MinOrder)
        .put("PLL2MaxOrder", r.PLL2MaxOrder)
        .step(L"正在保存PLL2的THD公式信息......", 80)
        .put("PLL2ThdTypeExpress", r.PLL2ThdTypeExpress)
        .step(L"正在保存各通道的谐波组单元配置信息......", 90)
        .put("harmGroup", IntsText(r.harmGroup))
        .step(L"保存谐波信息完成!", 100);
    Overall(p, L"保存配置信息完成!", 100);
    return true;
}

} // namespace

int LoadOneKeyCfgText(OneKeyCfgRecord& record, const void* data, std::size_t size, IProgress* progress)
{
    pugi::xml_document document;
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
    if (progress)
        progress->Hide();
    if (text.empty())
        return 0;
    return bytes::WriteFileAtomically(
               path, bytes::Bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()))
               ? 1
               : 0;
}

std::string WithXmlSuffix(const std::string& path)
{
    if (path.size() >= 4) {
        std::string tail = path.substr(path.size() - 4);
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
    const bool common = CommonScalingSwitch(r) != 0;
    const auto onOff = [](bool on) { return on ? L"开" : L"关"; };
    std::vector<std::wstring> out;
    for (std::size_t e = 0; e < r.elementInstalled.size(); ++e) {
        if (!r.elementInstalled[e])
            continue;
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
