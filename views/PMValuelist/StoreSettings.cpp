/*
 * Keeps the store settings and trigger conditions in ini files and tests a condition against a
 * reading. Loading distrusts the file: plain settings mostly pass through Ranged, which swaps a
 * bad value for its default, while trigger entries are split, parsed and checked, and bad ones are
 * left out. EvaluateTrigerCondition works on the conditions so loaded: it first fetches the
 * compared number from the record, then applies the comparison with a small tolerance. The model
 * number, 1 to 3, decides which channels count and which file is used. The trigger lists are
 * loaded with the settings but saved through their own functions.
 */
#include "views/PMValuelist/StoreSettings.h"

#include "app/device/CIni.h"
#include "app/scpi/PmMeasureData.h"
#include "base/ProgramFolder.h"
#include "compat/ini/PrivateProfile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace pmview {

// The position is the meaning: entry 23, "U(k)", stands for code 1004 + 23 = 1027. Inserting or
// moving a name shifts the codes after it away from the ranges tested in ItemTakesOrder and
// ConditionValue, and from the ItemIndex keys already saved.
const char* const kTrigerItemNames[kItemCount] = {
    "U",          "I",          "P",        "S",        "Q",        "PF",       "Angle", "Ufreq",     "Ifreq",
    "Upeak(+)",   "Upeak(-)",   "Ipeak(+)", "Ipeak(-)", "Ppeak(+)", "Ppeak(-)", "Math",  "IntegTime", "Wh",
    "Wh(+)",      "Wh(-)",      "Ah",       "Ah(+)",    "Ah(-)",    "U(k)",     "I(k)",  "P(k)",      "PF(k)",
    "Udegree(k)", "Idegree(k)", "Uhdf(k)",  "Ihdf(k)",  "Phdf(k)",  "Uthd",     "Ithd"};
// The position is the comparison code that EvaluateTrigerCondition switches on and that the
// trigger lists store, so reordering the texts would change what saved conditions appear to say.
const char* const kTrigerCondTexts[6] = {">", "<", "=", ">=", "<=", "≠"};

bool ItemTakesOrder(int code)
{
    // These are the nine names ending in "(k)", indexes 23 to 31. Uthd and Ithd (1036 and 1037)
    // follow them but hold one value per element, so they take no order.
    return code >= 1027 && code <= 1035;
}

int ModelCodeOf(std::wstring_view model)
{
    // The match is exact and case-sensitive; a name with a suffix not listed here falls through to
    // 3.
    if (model == L"QW41" || model == L"QW41H")
        return 1;
    if (model == L"QW45")
        return 2;
    return 3;
}

bool IsNumberText(std::string_view text)
{
    if (text.empty())
        return true;
    size_t i = 0;
    if (text[0] == '-')
        i = 1;
    // At least one digit is required, so "-" and "." fail while "-.5" and "5." pass. A second
    // point, a "+", a blank or an exponent ends the scan with false, which also keeps out words
    // such as "nan".
    bool digit = false, point = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c == '.' && !point)
            point = true;
        else
            return false;
    }
    return digit;
}

bool IsDigitString(std::string_view text)
{
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

namespace {

// Tolerance of the comparisons, equal to one unit in the fifth decimal, the precision with which
// SaveTrigerList writes a condition's value.
constexpr double kEpsilon = 0.00001;

// The compared value of a condition, or false when the reading does not hold it.
bool ConditionValue(const qw40::MeasureData& m, const TrigerCondition& c, double& x)
{
    const int e = c.channel - 1;
    const int code = c.item;
    if (e < 0 || e > 2)
        return false;
    // Reads one slot of the element's basic values. The element is checked against the record's
    // size because a reading may hold fewer elements than the condition asks for; the condition
    // then does not hold.
    auto normal = [&](int index) {
        if (static_cast<size_t>(e) >= m.normal.size())
            return false;
        x = m.normal[e][index];
        return true;
    };
    if (code >= 1004 && code <= 1014)
        return normal(code == 1013 ? 9 : code == 1014 ? 10 : code - 1004);
    if (code == 1015)
        return normal(12);
    if (code == 1016)
        return normal(11);
    if (code >= 1017 && code <= 1019)
        return normal(code - 1017 + 13);
    // Codes 1020 to 1026 map straight onto slots 0 to 6 of the integration values, so "Wh" (1021)
    // reads slot 1.
    if (code >= 1020 && code <= 1026) {
        if (static_cast<size_t>(e) >= m.integ.size())
            return false;
        x = m.integ[e][code - 1020];
        return true;
    }
    // From here on the values come from the harmonic record, so a reading without one for this
    // element fails the condition, the two distortion totals included.
    if (static_cast<size_t>(e) >= m.harmonics.size())
        return false;
    const auto& h = m.harmonics[e];
    if (code >= 1027 && code <= 1035) {
        // Maps the nine order-taking codes to table columns and passes over column 4. Code 1030
        // reads column 3, but 1031 reads column 5. Orders count from 1 and rows from 0, hence
        // order - 1 below.
        static constexpr int kIndex[9] = {0, 1, 2, 3, 5, 6, 7, 8, 9};
        if (c.order < 1 || c.order > 50)
            return false;
        x = h.table[c.order - 1][kIndex[code - 1027]];
        return true;
    }
    if (code == 1036 || code == 1037) {
        x = code == 1036 ? h.thdU : h.thdI;
        return true;
    }
    x = 0;
    return true;
}

} // namespace

bool EvaluateTrigerCondition(const qw40::MeasureData& reading, const TrigerCondition& c)
{
    double x = 0;
    // A value the reading does not hold makes the condition false whatever the comparison, "≠"
    // included.
    if (!ConditionValue(reading, c, x))
        return false;
    const double v = c.value;
    // With v = 220, ">" needs x above 220.00001 and "=" accepts values closer than 0.00001 on
    // either side. A NaN reading fails all six comparisons, since each is written as a test that
    // NaN makes false.
    switch (c.comparison) {
    case 0:
        return x - v > kEpsilon;
    case 1:
        return v - x > kEpsilon;
    case 2:
        return std::fabs(x - v) < kEpsilon;
    case 3:
        // Equality does not satisfy ">=" (nor "<=" below): the stored lists were built with this meaning.
        return x - v >= kEpsilon;
    case 4:
        return v - x >= kEpsilon;
    case 5:
        return std::fabs(x - v) > kEpsilon;
    default:
        return false;
    }
}

namespace {

std::vector<std::string> SplitFields(const std::string& value)
{
    std::vector<std::string> out;
    std::string field;
    std::istringstream in(value);
    // Blank fields are dropped, not kept as empty strings, so "1,,3" yields two fields. In a
    // trigger entry a gap therefore lowers the count below six instead of leaving an empty field
    // in place.
    while (std::getline(in, field, ',')) {
        const auto first = field.find_first_not_of(" \t\r\n");
        if (first == std::string::npos)
            continue;
        const auto last = field.find_last_not_of(" \t\r\n");
        out.push_back(field.substr(first, last - first + 1));
    }
    return out;
}

bool ParseInt(const std::string& text, int& out)
{
    // Empty text has to be refused here because IsNumberText accepts it; the point is refused so
    // that "2.5" is not silently cut to 2.
    if (text.empty() || !IsNumberText(text) || text.find('.') != std::string::npos)
        return false;
    out = std::atoi(text.c_str());
    return true;
}

bool ChannelAllowed(int model, int channel)
{
    // Channel numbers are those of the instrument, not positions: model 2 has 1 and 3 with nothing
    // between.
    if (model == 1)
        return channel == 1;
    if (model == 2)
        return channel == 1 || channel == 3;
    return channel >= 1 && channel <= 3;
}

void WriteText(const CIni& ini, const char* section, const char* key, const std::string& text)
{
    // The error_code overload does not throw, so a folder that cannot be made raises nothing here
    // and the write is still tried.
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(ini.Path()).parent_path(), ignored);
    WritePrivateProfileString(section, key, text.c_str(), ini.Path().c_str());
}

} // namespace

std::vector<TrigerCondition> LoadTrigerList(const CIni& ini, const char* section, int model)
{
    std::vector<TrigerCondition> list;
    const int n = ini.GetInt(section, "ListSize", 0);
    // The limit counts accepted entries, not indexes, so skipped ones do not use up places.
    for (int i = 0; i < n && list.size() < kMaxConditions; ++i) {
        const std::string key = "Index" + std::to_string(i);
        const auto fields = SplitFields(ini.ReadString(section, key.c_str(), ""));
        // A missing key reads as "" and gives no fields, so a ListSize larger than the entries
        // really present stops at the first gap.
        if (fields.size() < 6)
            break;
        TrigerCondition c;
        int tick = 0;
        if (!ParseInt(fields[0], tick) || !ParseInt(fields[1], c.item) || !ParseInt(fields[2], c.channel) ||
            !ParseInt(fields[3], c.order) || !ParseInt(fields[4], c.comparison) || !IsNumberText(fields[5]))
            continue;
        c.value = std::atof(fields[5].c_str());
        c.ticked = tick != 0;
        // Must come before the channel check: ChannelAllowed refuses channel 2 for model 2, and
        // the entry would be lost instead of moved to 3.
        if (model == 2 && c.channel == 2)
            c.channel = 3;
        // Entries edited by hand or written by another model are checked like the dialog checks its input.
        const bool orderOk = ItemTakesOrder(c.item) ? (c.order >= 1 && c.order <= 50) : c.order == 0;
        // The finite test still matters after IsNumberText, because a long enough run of digits
        // passes as a number yet converts to infinity.
        if (c.item < kFirstItemCode || c.item >= kFirstItemCode + kItemCount ||
            !ChannelAllowed(model, c.channel) || !orderOk || c.comparison < 0 || c.comparison > 5 ||
            !std::isfinite(c.value))
            continue;
        list.push_back(c);
    }
    return list;
}

void SaveTrigerList(const CIni& ini, const char* section, const std::vector<TrigerCondition>& list)
{
    // Index keys left from a longer earlier list stay in the file, but loading stops at ListSize
    // and does not reach them.
    ini.WriteInt(section, "ListSize", static_cast<int>(list.size()));
    for (size_t i = 0; i < list.size(); ++i) {
        const auto& c = list[i];
        char text[160];
        // The field order is the one LoadTrigerList parses. A ticked condition on U, channel 2,
        // ">=" 220.5 becomes "1,1004,2,0,3,220.50000".
        std::snprintf(text, sizeof text, "%d,%d,%d,%d,%d,%0.5lf", c.ticked ? 1 : 0, c.item, c.channel,
                      c.order, c.comparison, c.value);
        WriteText(ini, section, ("Index" + std::to_string(i)).c_str(), text);
    }
}

TrigerEditor LoadTrigerEditor(const CIni& ini, const char* section, int model)
{
    TrigerEditor e;
    e.item = ini.GetInt(section, "StoreItem", 1004);
    if (e.item < 0 || e.item >= kItemCount)
        e.item = 0;
    e.channel = ini.GetInt(section, "StoreChannel", 0);
    // The channel is a position in the combo box, which has as many entries as the model number:
    // one, two or three. For model 2, index 1 thus passes and index 2 falls back to 0.
    if (e.channel < 0 || e.channel >= model || e.channel >= 3)
        e.channel = 0;
    e.order = ini.GetInt(section, "StoreOrder", 0);
    if (e.order < 0 || e.order >= 50)
        e.order = 0;
    e.comparison = ini.GetInt(section, "StoreCond", 0);
    if (e.comparison < 0 || e.comparison >= 6)
        e.comparison = 0;
    const std::string value = ini.ReadString(section, "StoreValue", "");
    e.value = IsNumberText(value) ? std::atof(value.c_str()) : 0;
    return e;
}

void SaveTrigerEditor(const CIni& ini, const char* section, const TrigerEditor& e)
{
    ini.WriteInt(section, "StoreItem", e.item);
    ini.WriteInt(section, "StoreChannel", e.channel);
    ini.WriteInt(section, "StoreOrder", e.order);
    ini.WriteInt(section, "StoreCond", e.comparison);
    char text[64];
    std::snprintf(text, sizeof text, "%.5f", e.value);
    WriteText(ini, section, "StoreValue", text);
}

// An unknown model code is taken as 3. The model must be set before SetDefaults runs, which picks
// the channel flags by it.
StoreSettings::StoreSettings(int modelCode) : model(modelCode < 1 || modelCode > 3 ? 3 : modelCode)
{
    SetDefaults();
}

void StoreSettings::SetDefaults()
{
    // Selects all items. The model, the folder and both trigger lists are left as they are.
    items.fill(1);
    // Slots 0 to 2 are channels 1 to 3 and slot 3 is the wiring group, which model 1 does not
    // have.
    channels = {1, 0, 0, 0};
    if (model == 2)
        channels = {1, 0, 1, 1};
    else if (model == 3)
        channels = {1, 1, 1, 1};
    harmOrderBegin = 1;
    harmOrderEnd = 50;
    storeMode = kDisplayOnly;
    storeTimeH = 0;
    storeTimeM = 5;
    storeTimeS = 0;
    storeCounts = 1000;
    splitStore = true;
    singleStoreCounts = 1000;
    channelAll = true;
    groupAll = {1, 1, 1};
}

namespace {

int Ranged(const CIni& ini, const char* section, const char* key, int def, long low, long high)
{
    const std::string text = ini.ReadString(section, key, "");
    // Without this test a missing key would pass IsNumberText and read as 0, switching off items
    // and channels whose default is 1.
    if (text.empty())
        return def;
    if (!IsNumberText(text) || text.find('.') != std::string::npos)
        return def;
    const long long v = std::atoll(text.c_str());
    // An out-of-range number gives the default, not the nearest limit: SingleStoreCounts of 60000
    // loads as 1000, not 50000. The comparison is made in long long, before narrowing to int.
    return v < low || v > high ? def : static_cast<int>(v);
}

} // namespace

void StoreSettings::LoadFromIni(const CIni& ini)
{
    const char* s = "SAVE_CFG";
    storeMode = Ranged(ini, s, "StoreMode", kDisplayOnly, 0, 4);
    splitStore = ini.GetBool();
    storeTimeH = Ranged(ini, s, "StoreTimeH", 0, 0, 480);
    storeTimeM = Ranged(ini, s, "StoreTimeM", 5, 0, 59);
    storeTimeS = Ranged(ini, s, "StoreTimeS", 0, 0, 59);
    storeCounts = static_cast<uint32_t>(Ranged(ini, s, "StoreCounts", 1000, 1, 5000000));
    singleStoreCounts = Ranged(ini, s, "SingleStoreCounts", 1000, 100, 50000);
    if (model == 1) {
        channels[0] = static_cast<uint8_t>(Ranged(ini, s, "ChannelIndex1", 1, 0, 1));
    } else {
        // Model 2 keeps its wiring-group flag under ChannelIndex4, the key the settings pane writes for it.
        for (int i = 1; i <= 4; ++i) {
            const std::string key = "ChannelIndex" + std::to_string(i);
            const int def = model == 2 && i == 2 ? 0 : 1;
            channels[i - 1] = static_cast<uint8_t>(Ranged(ini, s, key.c_str(), def, 0, 1));
        }
        if (model == 2)
            channels[1] = 0; // QW45 has no channel 2
    }
    channelAll = Ranged(ini, s, "ChannelAll", 1, 0, 1) == 1;
    harmOrderBegin = Ranged(ini, s, "HarmOrderBegin", 1, 1, 50);
    harmOrderEnd = Ranged(ini, s, "HarmOrderEnd", 50, 1, 50);
    // Both ends can be in range and still be reversed. For 30 and 20 the whole range 1 to 50 is
    // restored, so that begin never exceeds end.
    if (harmOrderBegin > harmOrderEnd) {
        harmOrderBegin = 1;
        harmOrderEnd = 50;
    }
    for (int i = 0; i < kItemCount; ++i)
        items[i] = static_cast<uint8_t>(
            Ranged(ini, "SAVE_ITEM_CFG", ("ItemIndex" + std::to_string(i)).c_str(), 1, 0, 1));
    groupAll[0] = Ranged(ini, "SAVE_ITEM_CFG", "NormalAll", 1, 0, 1) == 1;
    groupAll[1] = Ranged(ini, "SAVE_ITEM_CFG", "IntegeAll", 1, 0, 1) == 1;
    groupAll[2] = Ranged(ini, "SAVE_ITEM_CFG", "HaramAll", 1, 0, 1) == 1;
    // The lists the trigger dialog saved last: without them trigger mode would store nothing after a
    // restart until the dialog had been opened once.
    startList = LoadTrigerList(ini, "BeginTrigerList", model);
    endList = LoadTrigerList(ini, "EndTrigerList", model);
}

void StoreSettings::SaveToIni(const CIni& ini) const
{
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(ini.Path()).parent_path(), ignored);
    const char* s = "SAVE_CFG";
    ini.WriteInt(s, "StoreMode", storeMode);
    ini.WriteInt(s, "SplitStore", splitStore ? 1 : 0);
    ini.WriteInt(s, "StoreTimeH", storeTimeH);
    ini.WriteInt(s, "StoreTimeM", storeTimeM);
    ini.WriteInt(s, "StoreTimeS", storeTimeS);
    ini.WriteInt(s, "StoreCounts", static_cast<int>(storeCounts));
    ini.WriteInt(s, "SingleStoreCounts", singleStoreCounts);
    ini.WriteInt(s, "ChannelSize", model);
    // Every channel the model offers, the wiring group of model 2 (ChannelIndex4) included.
    const int n = model == 1 ? 1 : 4;
    for (int i = 1; i <= n; ++i)
        ini.WriteInt(s, ("ChannelIndex" + std::to_string(i)).c_str(), channels[i - 1]);
    ini.WriteInt(s, "ChannelAll", channelAll ? 1 : 0);
    ini.WriteInt(s, "HarmOrderBegin", harmOrderBegin);
    ini.WriteInt(s, "HarmOrderEnd", harmOrderEnd);
    for (int i = 0; i < kItemCount; ++i)
        ini.WriteInt("SAVE_ITEM_CFG", ("ItemIndex" + std::to_string(i)).c_str(), items[i]);
    ini.WriteInt("SAVE_ITEM_CFG", "NormalAll", groupAll[0]);
    ini.WriteInt("SAVE_ITEM_CFG", "IntegeAll", groupAll[1]);
    ini.WriteInt("SAVE_ITEM_CFG", "HaramAll", groupAll[2]);
}

std::string StoreSettings::Check() const
{
    // The tests run in this order and the first failure supplies the message, so the user sees one
    // problem at a time.
    if (storeMode < 0 || storeMode > 4)
        return "无效设置,请选择存储方式!";
    if (storeTimeH < 0 || storeTimeH > 480)
        return "无效设置,请正确设置时值(0 ~ 480)!";
    if (storeTimeM < 0 || storeTimeM > 59)
        return "无效设置,请正确设置分值(0 ~ 59)!";
    if (storeTimeS < 0 || storeTimeS > 59)
        return "无效设置,请正确设置秒值(0 ~ 59)!";
    if (storeCounts < 1 || storeCounts > 5000000)
        return "无效设置,请正确设置记录数(1 ~ 5000000)!";
    if (singleStoreCounts < 100 || singleStoreCounts > 50000)
        return "无效设置,请正确设置单文件记录数(100 ~ 50000)!";
    // With begin not above end, testing begin's lower and end's upper limit bounds both.
    if (harmOrderBegin < 1 || harmOrderEnd > 50 || harmOrderBegin > harmOrderEnd)
        return "无效设置,请正确设置谐波次数(1 ~ 50)!";
    // Hours, minutes and seconds have passed their limits by now, so the sum is at most 480 * 3600
    // + 59 * 60 + 59 = 1731599 and fits an int.
    if (storeMode == kTimed && StoreSeconds() == 0)
        return "无效设置,存储时间应不少于1s!";
    return {};
}

std::string SettingsFilePath(int model)
{
    const char* name = model == 1 ? "QW41SaveCfg.ini" : model == 2 ? "QW45SaveCfg.ini" : "QW46SaveCfg.ini";
    return Utility::JoinPath(Utility::GetConfigFolder(), name);
}

namespace {

// The per-user store folder lives beside the settings files: this platform has no user registry.
std::string UserFile()
{
    return Utility::JoinPath(Utility::GetConfigFolder(), "SaveCfgPath.ini");
}

} // namespace

std::string ReadRememberedFolder()
{
    return CIni(UserFile()).ReadString("SaveCfgPath", "SAVE_CFG", "");
}

void RememberFolder(const std::string& folder)
{
    // File, section and key must stay the same as in ReadRememberedFolder, or the folder saved
    // here would not be found again.
    WriteText(CIni(UserFile()), "SaveCfgPath", "SAVE_CFG", folder);
}

} // namespace pmview
