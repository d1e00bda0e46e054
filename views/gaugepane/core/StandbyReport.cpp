/*
 * Builds the test report from a table of items, each tying a control id, a state key, a bookmark
 * and a function that fetches its value from the result records. The tick states, loaded from and
 * saved to an ini file, decide which items are written. WriteReport fills either the bookmarks of
 * a template or freshly made tables, walking the same item table in both cases, so a row added
 * there reaches both forms. Saving is a separate step that must follow the writing, on the same
 * report object.
 */
#include "views/gaugepane/core/StandbyReport.h"

#include "base/ProgramFolder.h"
#include "base/TextConvert.h"
#include "compat/ini/PrivateProfile.h"
#include "report/word_report/IReport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace gaugepane {

namespace {

std::wstring Int(int value)
{
    return std::to_wstring(value);
}

// Whether a row's key is ticked: a key the states lack, or hold with any value but 1, is not.
bool Ticked(const ItemStates& states, const char* key)
{
    const auto found = states.find(key);
    return found != states.end() && found->second == 1;
}

using S = const ReportSources&;
using G = ItemGroup;

// An item's value: a field of one of the sources, as the report writes it (whole numbers as they are,
// others by NumberText, texts as they stand).
std::wstring Text(int value)
{
    return Int(value);
}
std::wstring Text(double value)
{
    return NumberText(value);
}
const std::wstring& Text(const std::wstring& value)
{
    return value;
}
// The Text overloads must be declared above these templates, since a plain int or double brings no
// later lookup into this namespace. Were Text(int) moved below, a rated voltage of 220 would
// silently go through Text(double) and print as 220.0000000. Each instance is an ordinary
// function, which lets the item table hold it as a pointer.
template <auto Field> std::wstring RatedText(S s)
{
    return Text(s.rated.*Field);
}
template <auto Field> std::wstring StabilityText(S s)
{
    return Text(s.stability.*Field);
}
template <auto Field> std::wstring PowerText(S s)
{
    return Text(s.power.*Field);
}

} // namespace

// Both limit rows name their own limit: the lower limit (1.34, 0 %) stands beside "下界", the upper beside
// "上界", in the check box and in the document alike; the bookmarks keep their names.
const std::array<ReportItem, kReportRowCount> ReportItemTable = {{
    {6000, L"额定电压", "ratedvolwill", G::Device, L"额定电压(V)", L"rated_voltage",
     RatedText<&MeasureSettings::ratedVoltage>},
    {6001, L"额定频率", "ratedfreqwill", G::Device, L"额定频率(Hz)", L"rated_freq",
     RatedText<&MeasureSettings::ratedFrequency>},
    {6002, L"额定电流", "ratedcurwill", G::Device, L"额定电流(A)", L"rated_current",
     RatedText<&MeasureSettings::ratedCurrent>},
    {6003, L"额定功率", "ratedpowerwill", G::Device, L"额定功率(W)", L"rated_power",
     RatedText<&MeasureSettings::ratedPower>},
    {6004, L"测试模式", "testpatwill", G::Device, L"测试模式", L"measure_mode",
     RatedText<&MeasureSettings::testMode>},
    {6005, L"额定电压", "m_stableVoltage", G::Stability, L"额定电压(V)", L"stableVoltage",
     StabilityText<&StabilityRecord::voltage>},
    {6006, L"额定电压测试结果", "stableVResultStr", G::Stability, L"额定电压测试结果", L"stableVResultStr",
     StabilityText<&StabilityRecord::voltageVerdict>},
    {6007, L"额定频率", "stableFreq", G::Stability, L"额定频率(Hz)", L"stableFreq",
     StabilityText<&StabilityRecord::frequency>},
    {6008, L"额定频率测试结果", "stableFreqResultStr", G::Stability, L"额定频率测试结果",
     L"stableFreqResultStr", StabilityText<&StabilityRecord::frequencyVerdict>},
    {6009, L"电压峰值因数", "stableCFValue", G::Stability, L"电压峰值因数", L"stableCFValue",
     StabilityText<&StabilityRecord::crestFactor>},
    {6010, L"电压峰值因数下界", "stableCFLowerValue", G::Stability, L"电压峰值因数下界",
     L"stableCFLowerValue", StabilityText<&StabilityRecord::crestLower>},
    {6011, L"电压峰值因数上界", "stableCFUpperValue", G::Stability, L"电压峰值因数上界",
     L"stableCFUpperValue", StabilityText<&StabilityRecord::crestUpper>},
    {6012, L"电压峰值因数测试结果", "stableCFResultStr", G::Stability, L"电压峰值因数测试结果",
     L"stableCFResultStr", StabilityText<&StabilityRecord::crestVerdict>},
    {6013, L"电压总谐波畸变率", "stableVTHCValue", G::Stability, L"电压总谐波畸变率(%)", L"stableVTHCValue",
     StabilityText<&StabilityRecord::thd>},
    {6014, L"电压总谐波畸变率下界", "stableVTHCLowerValue", G::Stability, L"电压总谐波畸变率下界(%)",
     L"stableVTHCLowerValue", StabilityText<&StabilityRecord::thdLower>},
    {6015, L"电压总谐波畸变率上界", "stableVTHCUpperValue", G::Stability, L"电压总谐波畸变率上界(%)",
     L"stableVTHCUpperValue", StabilityText<&StabilityRecord::thdUpper>},
    {6016, L"电压总谐波畸变率测试结果", "stableVTHCResultStr", G::Stability, L"电压总谐波畸变率测试结果",
     L"stableVTHCResultStr", StabilityText<&StabilityRecord::thdVerdict>},
    {6017, L"当前功率值", "powerLastValue", G::Instrument, L"当前功率值(w)", L"powerLastValue",
     PowerText<&PowerRecord::power>},
    {6018, L"最小功率值", "powerMinValue", G::Instrument, L"最小功率值(w)", L"powerMinValue",
     PowerText<&PowerRecord::powerMin>},
    {6019, L"最大功率值", "powerMaxValue", G::Instrument, L"最大功率值(w)", L"powerMaxValue",
     PowerText<&PowerRecord::powerMax>},
    {6020, L"功率测试结果", "powerResultStr", G::Instrument, L"功率测试结果", L"powerResultStr",
     PowerText<&PowerRecord::powerVerdict>},
    {6021, L"当前电压峰值因数", "vcfLastValue", G::Instrument, L"当前电压峰值因数", L"vcfLastValue",
     PowerText<&PowerRecord::crestFactor>},
    {6022, L"电压峰值因数最小值", "vcfMinValue", G::Instrument, L"电压峰值因数最小值", L"vcfMinValue",
     PowerText<&PowerRecord::crestMin>},
    {6023, L"电压峰值因数最大值", "vcfMaxValue", G::Instrument, L"电压峰值因数最大值", L"vcfMaxValue",
     PowerText<&PowerRecord::crestMax>},
    {6024, L"电压峰值因数测试结果", "vcfResultStr", G::Instrument, L"电压峰值因数测试结果", L"vcfResultStr",
     PowerText<&PowerRecord::crestVerdict>},
    {6025, L"功率因数", "rpfPowerLastValue", G::Instrument, L"功率因数", L"rpfPowerLastValue",
     PowerText<&PowerRecord::powerFactor>},
    {6026, L"能量积累", "accumnEnergy", G::Instrument, L"能量积累", L"accumnEnergy",
     PowerText<&PowerRecord::energy>},
    {6027, L"有效电压值", "vrmsValue", G::Monitoring, L"有效电压值(V)", L"vrmsValue",
     PowerText<&PowerRecord::voltage>},
    {6028, L"有效电流值", "armsValue", G::Monitoring, L"有效电流值(A)", L"armsValue",
     PowerText<&PowerRecord::current>},
    {6029, L"供应频率", "applyFerq", G::Monitoring, L"供应频率(Hz)", L"applyFerq",
     PowerText<&PowerRecord::frequency>},
    {6030, L"视在功率", "vaValue", G::Monitoring, L"视在功率(VA)", L"vaValue",
     PowerText<&PowerRecord::apparentPower>},
    {6031, L"平均功率值", "avgPowerValue", G::Monitoring, L"平均功率值(w)", L"avgPowerValue",
     PowerText<&PowerRecord::resultPower>},
    // The update rate a test runs at.
    {6032, L"采样时间间隔", "updaterange", G::Monitoring, L"采样时间间隔(ms)", L"updateRange",
     [](S) { return Int(1000); }},
    {6033, L"测试方法", "method", G::Monitoring, L"测试方法", L"method", PowerText<&PowerRecord::methodName>},
    {6034, L"测试时间", "timeStr", G::Monitoring, L"测试时间(h:m:s)", L"timeStr",
     PowerText<&PowerRecord::testTime>},
    {5085, L"全选", "check2", G::SelectAll, nullptr, nullptr, nullptr},
    {5087, L"全选", "check4", G::SelectAll, nullptr, nullptr, nullptr},
    {5088, L"全选", "check5", G::SelectAll, nullptr, nullptr, nullptr},
    {5089, L"全选", "check6", G::SelectAll, nullptr, nullptr, nullptr},
}};

// The group's numeric value is the offset from the first "全选" row, so these rows must stay behind
// the items and in the order of the group enumerators.
const ReportItem& SelectAllOf(ItemGroup group)
{
    return ReportItemTable[kReportItemCount + static_cast<int>(group)];
}

// Also finds the "全选" rows, whose label, bookmark and value are null, so a caller must check
// before using those. The pointer leads into the constant table and stays valid; an unknown id
// gives null.
const ReportItem* FindReportItem(int id)
{
    for (const ReportItem& item : ReportItemTable)
        if (item.id == id)
            return &item;
    return nullptr;
}

// Covers the "全选" keys as well as the items, so "check6" is set and the monitoring data gets a
// table of its own.
ItemStates AllTicked()
{
    ItemStates states;
    for (const ReportItem& item : ReportItemTable)
        states[item.key] = 1;
    return states;
}

// Looks at the items alone and not at the state of the group's "全选" box, so it can be used to work
// out that box. A key missing from the states counts as unticked, and a group without items gives
// true.
bool AllItemsChecked(const ItemStates& states, ItemGroup group)
{
    for (int k = 0; k < kReportItemCount; ++k) {
        const ReportItem& item = ReportItemTable[k];
        if (item.group == group && !Ticked(states, item.key))
            return false;
    }
    return true;
}

namespace {

constexpr const char* kSection = "SAVE_ITEM_CFG";

// Only puts the path together; the folder is created when the states are saved.
std::string GaugepaneConfigFile(const char* name)
{
    return Utility::JoinPath(Utility::JoinPath(Utility::GetConfigFolder(), "Gaugepane"), name);
}

// The file's key of a row: "ItemIndex<id - 6000>" for the items, "All<n>" for the "全选" boxes.
std::string FileKey(int row)
{
    // The number comes from the control id and not from the row's place, so 6027 is stored as
    // "ItemIndex27". Items can be reordered without disturbing saved files, but a changed id loses
    // its saved tick.
    if (row < kReportItemCount)
        return "ItemIndex" + std::to_string(ReportItemTable[row].id - 6000);
    // Must follow the order of the "全选" rows in the item table, as the offset behind the last item
    // picks the name.
    static constexpr const char* kAll[4] = {"All2", "All4", "All5", "All6"};
    return kAll[row - kReportItemCount];
}

} // namespace

std::string ItemStatePath()
{
    return GaugepaneConfigFile("IEC62301 DossierCfg.ini");
}

std::string ReportTemplatePath()
{
    return GaugepaneConfigFile("IEC62301 Dossier.dotx");
}

// Gives every row of the table a state, so the result has no missing keys. With no file at all,
// everything comes back ticked.
ItemStates LoadItemStates(const std::string& path)
{
    ItemStates states;
    for (int row = 0; row < kReportRowCount; ++row) {
        char text[64] = {};
        const uint32_t n =
            GetPrivateProfileString(kSection, FileKey(row).c_str(), "", text, sizeof text, path.c_str());
        // An absent or empty entry counts as ticked. Otherwise only a text that reads as 1 ticks
        // the row: "0", "2" and "abc" all give 0.
        states[ReportItemTable[row].key] = n == 0 ? 1 : (std::strtol(text, nullptr, 10) == 1 ? 1 : 0);
    }
    return states;
}

// A key missing from the states is written as 0 and so loads as unticked, unlike a key missing
// from the file, which loads as ticked. Rows are written one by one, so after a failure the file
// may hold a mix of old and new states.
bool SaveItemStates(const std::string& path, const ItemStates& states)
{
    std::error_code ignored;
    // A folder that cannot be made is not reported here; it shows in the writes that follow.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    bool ok = true;
    for (int row = 0; row < kReportRowCount; ++row) {
        const int state = Ticked(states, ReportItemTable[row].key) ? 1 : 0;
        // The write stands before "&& ok" on purpose: the other way round, the first failure would
        // short-circuit and skip all later rows.
        ok = WritePrivateProfileString(kSection, FileKey(row).c_str(), std::to_string(state).c_str(),
                                       path.c_str()) &&
             ok;
    }
    return ok;
}

// CoverLabels, CoverBookmarks and the cover's values are matched by index alone, so an entry added
// or moved in one must be added or moved in the others. The labels serve the table form of the
// cover, the bookmarks the template form.
const std::array<const wchar_t*, kCoverRowCount> CoverLabels = {
    L"单位名称",  L"测试地点", L"测试人员",     L"测试仪器",     L"光照强度(lx)",  L"温度(℃)",
    L"风速(m/s)", L"测试时间", L"被测设备名称", L"被测设备编号", L"被测设备制造商"};
const std::array<const wchar_t*, kCoverRowCount> CoverBookmarks = {
    L"labName",  L"labPosition", L"person",   L"devName",          L"lightSensor",     L"temperature",
    L"airSpeed", L"time",        L"mdevName", L"mdevSerialNumber", L"mdevManufacturer"};

// Five fixed decimals, so 23.5 becomes "23.50000". Copying char by char into wide characters works
// because the formatted number is plain ASCII.
std::wstring CoverNumberText(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.5f", value);
    return std::wstring(text, text + std::char_traits<char>::length(text));
}

// Local time as year, month, day, hour, minute and second, zero-padded without separators. tm_mon
// counts from 0, so March is 2 and prints as "03". Two calls within the same second give the same
// number.
std::wstring ReportNumber(std::time_t when)
{
    std::tm local{};
    localtime_r(&when, &local);
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return std::wstring(text, text + std::char_traits<char>::length(text));
}

namespace {

// Tests only that the path names an existing regular file; the contents are not looked at. An
// empty path or a failed file query gives false, and the logo is then left out.
bool IsPictureFile(const std::wstring& path)
{
    std::error_code ignored;
    const std::string narrow = Utility::wstringToString(path);
    return !narrow.empty() && std::filesystem::is_regular_file(narrow, ignored);
}

// Carries the report, the input and the table being filled from one writing step to the next. It
// keeps references only, so both must outlive it. StartTable has to run before Rows, which appends
// to whatever table was started last.
class Writer {
public:
    Writer(report::IReport& report, const ReportInput& input) : m_report(report), m_input(input) {}

    void Header()
    {
        // A mode of -1 selects the standby-power wording, any other value the appliance-efficiency
        // wording; the title on the cover follows the same rule.
        const std::wstring text =
            (m_input.mode == -1 ? L"IEC62301 待机功耗测试编号: " : L"电器能效测试编号: ") + m_input.number;
        m_report.SetHeaderText(text, 10);
    }

    // Relies on the template having "reportTitle" and the names in CoverBookmarks. Cover values
    // are written without a tick test, empty ones included.
    void CoverByBookmarks()
    {
        m_report.SetFontSize(20);
        m_report.SetBookmarkText(L"reportTitle",
                                 m_input.mode == -1 ? L"IEC62301 待机功耗测试报告" : L"电器能效测试报告", 0);
        m_report.SetFontSize(12);
        if (IsPictureFile(m_input.cover.logoPath))
            m_report.InsertPictureAt(m_input.cover.logoPath, report::ReportRect{60, 0, 320, 150});
        for (int k = 0; k < kCoverRowCount; ++k)
            m_report.SetBookmarkText(CoverBookmarks[k], m_input.cover.values[k], 0);
    }

    // Stands in for the template's cover page: the title is moved across with tabs, and the space
    // around the logo is made with empty paragraphs, which are added only when there is a logo.
    void CoverAsTable()
    {
        m_report.SetFontSize(20);
        m_report.WriteParagraph(m_input.mode == -1 ? L"\t\t\t\t\tIEC62301 待机功耗测试报告"
                                                   : L"\t\t\t\t\t     电器能效测试报告",
                                0);
        m_report.SetFontSize(12);
        // The cover dialog names a missing logo with a text of its own: only a picture file is placed.
        if (IsPictureFile(m_input.cover.logoPath)) {
            m_report.NewParagraphs(10);
            m_report.InsertPictureAt(m_input.cover.logoPath, report::ReportRect{60, 50, 320, 200});
            m_report.NewParagraphs(1);
        }
        m_report.WriteParagraph(L" ", 0);
        report::ReportTable* table = m_report.AddTable(1, 2, 1);
        for (int k = 0; k < kCoverRowCount; ++k) {
            m_report.AddTableRow(table);
            m_report.SetCellText(table, k + 1, 1, CoverLabels[k], true, false);
            m_report.SetCellText(table, k + 1, 2, m_input.cover.values[k], true, false);
        }
    }

    // The bookmark of an unticked item is not touched and keeps what the template has there. The
    // loop ends before the "全选" rows, which have no bookmark or value function to call.
    void Bookmarks(ItemGroup group)
    {
        for (int k = 0; k < kReportItemCount; ++k) {
            const ReportItem& item = ReportItemTable[k];
            if (item.group == group && Ticked(m_input.states, item.key))
                m_report.SetBookmarkText(item.bookmark, item.value(m_input.sources), 0);
        }
    }

    // The section heading and a header row; the items' rows follow.
    void StartTable(const wchar_t* heading)
    {
        m_report.NewParagraphs(1);
        m_report.WriteParagraph(heading, 0);
        m_table = m_report.AddTable(1, 2, 1);
        // The header takes row 1, so counting restarts here for each new table; the first item
        // then lands in row 2.
        m_rows = 1;
        m_report.SetCellText(m_table, 1, 1, L"项目", true, false);
        m_report.SetCellText(m_table, 1, 2, L"数据", true, false);
    }

    // Adds to the current table in item-table order. Called again without StartTable in between,
    // it goes on below the rows already there, which WriteReport uses for the monitoring items.
    void Rows(ItemGroup group)
    {
        for (int k = 0; k < kReportItemCount; ++k) {
            const ReportItem& item = ReportItemTable[k];
            if (item.group != group || !Ticked(m_input.states, item.key))
                continue;
            // The row must exist and be counted before its cells are set, since m_rows names the
            // row being filled.
            m_report.AddTableRow(m_table);
            ++m_rows;
            m_report.SetCellText(m_table, m_rows, 1, item.label, true, false);
            m_report.SetCellText(m_table, m_rows, 2, item.value(m_input.sources), true, false);
        }
    }

private:
    report::IReport& m_report;
    const ReportInput& m_input;
    // Null until StartTable has run; replaced with each new table.
    report::ReportTable* m_table = nullptr;
    // Number of the last row in use in m_table, counted from 1 with the header included.
    int m_rows = 0;
};

} // namespace

// Fills the report but does not save it. Template mode writes to named bookmarks, so its order
// does not shape the document; in table mode the order of the calls is the order of the sections.
// The progress percentages are fixed marks and not measured from the work done, which is why 40
// and 70 follow each other directly.
void WriteReport(report::IReport& report, bool templateMode, const ReportInput& input,
                 const std::function<void(int)>& progress)
{
    Writer writer(report, input);
    // The callback is optional: calling an empty std::function would throw, so it is tested each
    // time.
    auto step = [&progress](int percent) {
        if (progress)
            progress(percent);
    };
    writer.Header();
    if (templateMode) {
        writer.CoverByBookmarks();
        step(20);
        writer.Bookmarks(ItemGroup::Device);
        step(40);
        step(70);
        writer.Bookmarks(ItemGroup::Stability);
        step(80);
        writer.Bookmarks(ItemGroup::Instrument);
        writer.Bookmarks(ItemGroup::Monitoring);
        step(100);
        return;
    }
    writer.CoverAsTable();
    step(20);
    // The device, stability and instrument tables get their heading and header row even when none
    // of their items is ticked. Their own "全选" keys are not consulted; only the monitoring table
    // depends on one.
    writer.StartTable(L"被测设备信息");
    writer.Rows(ItemGroup::Device);
    step(40);
    step(70);
    writer.StartTable(L"常规条件下测试数据信息");
    writer.Rows(ItemGroup::Stability);
    step(80);
    writer.StartTable(L"测试设备分析数据信息-仪器数据");
    writer.Rows(ItemGroup::Instrument);
    // With the monitoring group's key cleared, its ticked items go on in the instrument table.
    if (Ticked(input.states, "check6"))
        writer.StartTable(L"测试设备分析数据信息-监视数据");
    // If "check6" is cleared and three instrument items are ticked, those fill rows 2 to 4 and the
    // first ticked monitoring item goes into row 5 of the same table.
    writer.Rows(ItemGroup::Monitoring);
    step(100);
}

// The type is matched exactly and in lower case: "HTML", an empty text or any other word falls
// through to SaveAsDocument. The path is passed on as given, so its extension is for the caller to
// match to the type.
bool SaveReportAs(report::IReport& report, const std::wstring& path, const std::wstring& type)
{
    if (type == L"rtf")
        report.SaveAsRtf(path);
    else if (type == L"html")
        report.SaveAsHtml(path);
    else if (type == L"txt")
        report.SaveAsText(path);
    else
        report.SaveAsDocument(path);
    // The writers leave the reason of a failure, and only then, in the object's error text.
    return report.ErrorText().empty();
}

} // namespace gaugepane
