#pragma once

// The store settings of the power-meter list view and the trigger conditions that trigger mode stores
// between. Plain values: the settings pane edits one, and every store run works on its own copy, so the
// writer threads never read what the user is editing.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CIni;

namespace qw40 {
struct MeasureData;
}

namespace pmview {

constexpr int kItemCount = 34; // item codes 1004..1037
constexpr int kFirstItemCode = 1004;
constexpr int kMaxConditions = 30;

// The item order of the trigger dialog and the settings pane (index = item code - 1004).
extern const char* const kTrigerItemNames[kItemCount];
// Comparison texts, index = comparison code.
extern const char* const kTrigerCondTexts[6];

struct TrigerCondition {
    int32_t item = kFirstItemCode; // 1004..1037
    int32_t channel = 1;           // 1..3 (element = channel - 1)
    int32_t order = 0;             // 1..50 for codes 1027..1035, otherwise 0
    int32_t comparison = 0;        // 0..5
    double value = 0;
    bool ticked = false; // the row's check box in the dialog (removal marks)
};

// True for the codes that take a harmonic order (1027..1035).
bool ItemTakesOrder(int code);
// 1 for "QW41" and "QW41H", 2 for "QW45", 3 for every other model.
int ModelCodeOf(std::wstring_view model);

// Only numbers: an optional leading "-", digits, at most one "." with a digit somewhere. Empty text passes
// (it reads as 0).
bool IsNumberText(std::string_view text);
// Every character "0".."9"; empty gives true.
bool IsDigitString(std::string_view text);

// The condition against one reading; conditions outside the model's elements or the record's orders hold
// never.
bool EvaluateTrigerCondition(const qw40::MeasureData& reading, const TrigerCondition& condition);

// One editor of the trigger dialog: the selections it last used.
struct TrigerEditor {
    int item = 0;       // 0..33
    int channel = 0;    // combo index
    int order = 0;      // 0..49
    int comparison = 0; // 0..5
    double value = 0;
};

// The list of section ("BeginTrigerList" or "EndTrigerList"): at most 30 entries, each checked against the
// item table, the model's channels, the order range and the comparison table; an entry out of range is
// skipped, an entry with fewer than six fields ends the list. Model 2's channel 2 becomes 3.
std::vector<TrigerCondition> LoadTrigerList(const CIni& ini, const char* section, int model);
void SaveTrigerList(const CIni& ini, const char* section, const std::vector<TrigerCondition>& list);
TrigerEditor LoadTrigerEditor(const CIni& ini, const char* section, int model);
void SaveTrigerEditor(const CIni& ini, const char* section, const TrigerEditor& editor);

enum StoreMode : int { kTimed = 0, kCount = 1, kTrigger = 2, kDisplayOnly = 3, kUnlimited = 4 };

struct StoreSettings {
    std::array<uint8_t, kItemCount> items{};
    std::array<uint8_t, 4> channels{};
    int harmOrderBegin = 1;
    int harmOrderEnd = 50;
    int storeMode = kDisplayOnly;
    int storeTimeH = 0, storeTimeM = 5, storeTimeS = 0;
    uint32_t storeCounts = 1000;
    int model = 3;
    std::string folder; // UTF-8
    bool splitStore = true;
    int singleStoreCounts = 1000;
    bool channelAll = true;
    std::array<uint8_t, 3> groupAll{1, 1, 1}; // normal, integration, harmonic select-all boxes
    std::vector<TrigerCondition> startList, endList;

    explicit StoreSettings(int modelCode = 3);
    void SetDefaults();
    int StoreSeconds() const { return storeTimeH * 3600 + storeTimeM * 60 + storeTimeS; }

    // Reads the settings and both trigger lists. Values outside their ranges fall back to the defaults.
    void LoadFromIni(const CIni& ini);
    // Writes the keys of section SAVE_CFG and SAVE_ITEM_CFG (the trigger dialog writes its own sections).
    void SaveToIni(const CIni& ini) const;
    // Empty when the settings may be saved and used; otherwise the message for the user. A zero store time
    // is refused only in timed mode, the one mode that uses it.
    std::string Check() const;
};

// <config folder>/QW41SaveCfg.ini, QW45SaveCfg.ini or QW46SaveCfg.ini.
std::string SettingsFilePath(int model);
// The store folder remembered for the user ("" when none).
std::string ReadRememberedFolder();
void RememberFolder(const std::string& folder);

} // namespace pmview
