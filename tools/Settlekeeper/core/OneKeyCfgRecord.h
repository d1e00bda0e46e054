#pragma once

// The whole set-up of an analyser as the one-key configuration tool moves it: filled by a read, sent by an
// apply, shown and edited by the configuration pages, and written to and read from the XML file whose root
// element is OneKeyCfg. Every per-element array has seven entries, entry 0 for element 1.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace settlekeeper {

class IProgress;

constexpr int kElements = 7;

template <class T> using PerElement = std::array<T, kElements>;

struct OneKeyCfgRecord {
    // Not in the file: the installed input boards, refreshed by every read.
    PerElement<std::uint8_t> elementInstalled{};
    // Not in the file: each element's own PT and CT scaling switch as last read from the instrument. The
    // file keeps only the common switch, so these tell an export which switches will not come back as
    // they are.
    PerElement<std::uint8_t> scalPTState{};
    PerElement<std::uint8_t> scalCTState{};

    // WirePage
    std::vector<int> wiringVec;
    int totalChannelNum = 7;
    PerElement<int> wiringCompWay{};
    std::uint8_t wiringCompSwitch = 0;
    std::uint8_t wiringIndependent = 0;

    // ScalingPage
    std::uint8_t scalSwitchState = 0;
    PerElement<double> PTValue{};
    PerElement<double> CTValue{};
    PerElement<double> SFValue{};
    PerElement<double> scalRatioValue{};

    // SyncPage
    PerElement<int> syncType{};

    // UpdateRatePage
    int updateRate = 500;

    // RangePage
    PerElement<float> VRange{100, 100, 100, 100, 100, 100, 100};
    PerElement<float> CRange{1, 1, 1, 1, 1, 1, 1};
    PerElement<float> ExtRange{1, 1, 1, 1, 1, 1, 1};
    PerElement<std::uint8_t> ExtSwitchState{};
    PerElement<int> C50ARangeType{};
    PerElement<std::vector<float>> VRangeCfg;
    PerElement<std::vector<float>> CRangeCfg;
    PerElement<std::vector<float>> ExtRangeCfg;

    // FilterPage: a line filter code of -1 means the digital filter frequency (Hz) applies.
    PerElement<int> VLineFilter{};
    PerElement<int> CLineFilter{};
    PerElement<int> VFreqFilter{};
    PerElement<int> CFreqFilter{};
    PerElement<double> VDigitalFilter{};
    PerElement<double> CDigitalFilter{};

    // HarmicPage
    int minOrder = 0;
    int maxOrder = 100;
    int thdTypeExpress = 0;
    std::uint8_t baseWaveSwitchState = 0;
    int PLL1Source = 0;
    int PLL1MinOrder = 0;
    int PLL1MaxOrder = 100;
    int PLL1ThdTypeExpress = 0;
    int PLL2Source = 0;
    int PLL2MinOrder = 0;
    int PLL2MaxOrder = 100;
    int PLL2ThdTypeExpress = 0;
    PerElement<int> harmGroup{1, 1, 1, 1, 1, 1, 1};

    bool operator==(const OneKeyCfgRecord&) const = default;
};

// Reads the file at path (UTF-8) into record: 1 when the whole file was read, else 0 with record untouched
// (the file is read into a copy first, so a file broken half-way never leaves a mix of two set-ups).
// progress (may be null) hears the pages as they are read.
int LoadOneKeyCfgXml(OneKeyCfgRecord& record, const std::string& path, IProgress* progress);
// The same from bytes in memory.
int LoadOneKeyCfgText(OneKeyCfgRecord& record, const void* data, std::size_t size, IProgress* progress);
// Writes record to path: 1 when the file was written whole. The new file is written beside the old one and
// takes its place only when complete, so a failed save leaves an earlier file as it was.
int SaveOneKeyCfgXml(const OneKeyCfgRecord& record, const std::string& path, IProgress* progress);
// The document a save writes.
std::string FormatOneKeyCfg(const OneKeyCfgRecord& record, IProgress* progress);

// The common scaling switch that stands for the elements' own switches: on when every installed element
// has both its PT and its CT switch on, else off.
std::uint8_t CommonScalingSwitch(const OneKeyCfgRecord& record);
// One text for each installed element's switch that an import of the record would set otherwise than it
// is ("单元2 PT缩放开关:开,导入后为关"), in element order; empty when the common switch keeps them all.
std::vector<std::wstring> SwitchesTheFileCannotKeep(const OneKeyCfgRecord& record);
// "单元2 PT缩放开关" for element index 1 and the voltage (PT) switch.
std::wstring ScalingSwitchName(int element, bool voltage);

// The name an export saves under: ".xml" appended unless the name already ends in it (any letter case).
std::string WithXmlSuffix(const std::string& path);

} // namespace settlekeeper
