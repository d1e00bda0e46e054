/*
 * Holds the fixed tables behind the panel's lists and publishes each as a read-only span. The
 * arrays stay private to this file and have static storage, so the spans and the text pointers in
 * them remain valid for the whole run. CodeOfChoice and PositionOfCode translate between list
 * positions and the codes stored here, so moving a row moves the list entry but keeps its code,
 * while changing a value changes what a choice means.
 */
#include "devprop/OptionTables.h"

namespace devprop {

namespace {

// With skip 1 the list starts at 50ms: position 0 gives code 50, and code 10 gives position -1.
constexpr ValueTextItem kUpdateRates[] = {{10, u"10ms"},   {50, u"50ms"},   {100, u"100ms"}, {200, u"200ms"},
                                          {250, u"250ms"}, {500, u"500ms"}, {1000, u"1s"},   {2000, u"2s"},
                                          {5000, u"5s"},   {10000, u"10s"}, {20000, u"20s"}};
// The first eleven rows match kUpdateRates, so positions agree between the two lists. The last
// row, position 11, yields code 0 and not nullopt, so a caller has to test for 0 itself.
constexpr ValueTextItem kUpdateRatesCustom[] = {
    {10, u"10ms"}, {50, u"50ms"}, {100, u"100ms"}, {200, u"200ms"}, {250, u"250ms"}, {500, u"500ms"},
    {1000, u"1s"}, {2000, u"2s"}, {5000, u"5s"},   {10000, u"10s"}, {20000, u"20s"}, {0, u"自定义"}};

// Codes are neither in order nor equal to positions: position 0 gives code 2, and code 0 (OFF) is
// found at position 3.
constexpr ValueTextItem kLineFilters[] = {{2, u"1KHz"}, {3, u"10KHz"}, {5, u"100KHz"}, {0, u"OFF"}};
// Here OFF comes first. Apart from 0 no code is shared with kLineFilters, so a code of one table
// looked up in the other gives -1.
constexpr ValueTextItem kLineFiltersWide[] = {
    {0, u"OFF"}, {6, u"300kHz"}, {7, u"1MHz"}, {8, u"100Hz-100kHz"}};
constexpr ValueTextItem kFreqFilters[] = {{0, u"OFF"}, {1, u"100Hz"}, {2, u"500Hz"}, {3, u"1kHz"}};

// PositionOfCode finds 0.3f at position 0; 15 V, which has no row here, gives -1 and leaves the
// list without a selection.
constexpr FloatTextItem kVoltageRanges[] = {{0.3f, u"300mV"}, {1, u"1V"},     {3, u"3V"},
                                            {10, u"10V"},     {30, u"30V"},   {100, u"100V"},
                                            {300, u"300V"},   {600, u"600V"}, {1000, u"1000V"}};
// The check ids run without a gap in row order, from 7063 for 1.5 V to 7074 for 1000 V.
constexpr RangeCheckItem kVoltageRangeChecks[] = {
    {1.5f, u"1.5V", 7063}, {3, u"3V", 7064},     {6, u"6V", 7065},     {10, u"10V", 7066},
    {15, u"15V", 7067},    {30, u"30V", 7068},   {60, u"60V", 7069},   {100, u"100V", 7070},
    {150, u"150V", 7071},  {300, u"300V", 7072}, {600, u"600V", 7073}, {1000, u"1000V", 7074}};
constexpr RangeCheckItem kCurrentRangeChecks[] = {
    {0.01f, u"10mA", 7076}, {0.02f, u"20mA", 7077}, {0.05f, u"50mA", 7078},
    {0.1f, u"100mA", 7079}, {0.2f, u"200mA", 7080}, {0.5f, u"500mA", 7081},
    {1, u"1A", 7082},       {2, u"2A", 7083},       {5, u"5A", 7084}};
// Shares the boxes of 1, 2 and 5 A with the table above, at other positions: box 7082 is row 0
// here and row 6 there. A position is therefore only good for the table it came from.
constexpr RangeCheckItem kCurrentRangeChecksHigh[] = {{1, u"1A", 7082},   {2, u"2A", 7083},
                                                      {5, u"5A", 7084},   {10, u"10A", 7085},
                                                      {20, u"20A", 7086}, {50, u"50A", 7087}};
constexpr RangeCheckItem kSensorRangeChecks[] = {
    {0.05f, u"50mV", 7088}, {0.1f, u"100mV", 7089}, {0.2f, u"200mV", 7090}, {0.5f, u"500mV", 7091},
    {1, u"1V", 7092},       {2, u"2V", 7093},       {5, u"5V", 7094},       {10, u"10V", 7095}};

// Code 14 is left out, so position and code part at the end: NONE is position 14 but code 15. In
// kSyncSourcesExt below, every position equals its code.
constexpr ValueTextItem kSyncSources[] = {{0, u"U1"},  {1, u"I1"},  {2, u"U2"},  {3, u"I2"},  {4, u"U3"},
                                          {5, u"I3"},  {6, u"U4"},  {7, u"I4"},  {8, u"U5"},  {9, u"I5"},
                                          {10, u"U6"}, {11, u"I6"}, {12, u"U7"}, {13, u"I7"}, {15, u"NONE"}};
constexpr ValueTextItem kSyncSourcesExt[] = {
    {0, u"U1"}, {1, u"I1"}, {2, u"U2"},  {3, u"I2"},  {4, u"U3"},  {5, u"I3"},  {6, u"U4"},   {7, u"I4"},
    {8, u"U5"}, {9, u"I5"}, {10, u"U6"}, {11, u"I6"}, {12, u"U7"}, {13, u"I7"}, {14, u"EXT"}, {15, u"NONE"}};
// Voltage channels have the even codes and current channels the odd ones: element n has 2(n-1) and
// 2(n-1)+1, so U4 is 6 and I4 is 7.
constexpr ValueTextItem kChannels[] = {{0, u"U1"},  {1, u"I1"},  {2, u"U2"},  {3, u"I2"}, {4, u"U3"},
                                       {5, u"I3"},  {6, u"U4"},  {7, u"I4"},  {8, u"U5"}, {9, u"I5"},
                                       {10, u"U6"}, {11, u"I6"}, {12, u"U7"}, {13, u"I7"}};
// Codes start at 1, so position 0 gives code 1.
constexpr ValueTextItem kPllSources[] = {{1, u"PLL1"}, {2, u"PLL2"}};

// The entry for all elements must stay last, as ElementItemsNoAll takes just the first seven rows.
// Position 0 is element 1, position 7 is code 0.
constexpr ValueTextItem kElements[] = {{1, u"单元1"}, {2, u"单元2"}, {3, u"单元3"}, {4, u"单元4"},
                                       {5, u"单元5"}, {6, u"单元6"}, {7, u"单元7"}, {0, u"所有单元"}};

constexpr ValueTextItem kIntegModes[] = {{0, u"标准"}, {1, u"循环"}, {2, u"实时标准"}, {3, u"实时循环"}};
constexpr ValueTextItem kIntegQModes[] = {{0, u"RMS"}, {1, u"MEAN"}, {2, u"DC"}, {3, u"RMEAN"}, {4, u"AC"}};
constexpr ValueTextItem kWpTypes[] = {{0, u"充电/放电"}, {1, u"卖电/买电"}};
constexpr ValueTextItem kThdFormulas[] = {{0, u"1/总波"}, {1, u"1/基波"}, {2, u"GBT12668.2-2002"}};

constexpr WiringItem kWirings[] = {{0, u"1P2W"}, {1, u"1P3W"}, {2, u"3P3W"}, {3, u"3P4W"}, {4, u"3V3A"}};
constexpr ValueTextItem kWiringComps[] = {{0, u"OFF"}, {1, u"U-I"}, {2, u"I-U"}};
constexpr const char16_t* kSigmaGroupNames[] = {u"ΣA", u"ΣB", u"ΣC"};

constexpr ValueTextItem kOnOff[] = {{0, u"关"}, {1, u"开"}};
// These rows carry no code, the position itself being the code, so none may be inserted or moved;
// kGpibTimeoutDefault, 13, relies on it to mean 10s.
constexpr const char16_t* kGpibTimeouts[] = {u"None", u"10us", u"30us", u"100us", u"300us", u"1ms",
                                             u"3ms",  u"10ms", u"30ms", u"100ms", u"300ms", u"1s",
                                             u"3s",   u"10s",  u"30s",  u"100s",  u"300s",  u"1000s"};

} // namespace

const std::span<const ValueTextItem> UpdateRateItems = kUpdateRates;
const std::span<const ValueTextItem> UpdateRateItemsCustom = kUpdateRatesCustom;
const std::span<const ValueTextItem> LineFilterItems = kLineFilters;
const std::span<const ValueTextItem> LineFilterItemsWide = kLineFiltersWide;
const std::span<const ValueTextItem> FreqFilterItems = kFreqFilters;
// The four stems differ only in voltage or current and in line or frequency filter; each ends at
// ELEMent, without an element number.
const char* const FilterVoltageLineStem = ":INPut:FILTer:VOLTage:LINE:ELEMent";
const char* const FilterCurrentLineStem = ":INPut:FILTer:CURRent:LINE:ELEMent";
const char* const FilterVoltageFreqStem = ":INPut:FILTer:VOLTage:FREQuency:ELEMent";
const char* const FilterCurrentFreqStem = ":INPut:FILTer:CURRent:FREQuency:ELEMent";
const std::span<const FloatTextItem> VoltageRangeItems = kVoltageRanges;
const std::span<const RangeCheckItem> VoltageRangeCheckItems = kVoltageRangeChecks;
const std::span<const RangeCheckItem> CurrentRangeCheckItems = kCurrentRangeChecks;
const std::span<const RangeCheckItem> CurrentRangeCheckItemsHigh = kCurrentRangeChecksHigh;
const std::span<const RangeCheckItem> SensorRangeCheckItems = kSensorRangeChecks;
const std::span<const ValueTextItem> SyncSourceItems = kSyncSources;
const std::span<const ValueTextItem> SyncSourceItemsExt = kSyncSourcesExt;
const std::span<const ValueTextItem> ChannelItems = kChannels;
const std::span<const ValueTextItem> PllSourceItems = kPllSources;
const std::span<const ValueTextItem> ElementItems = kElements;
const std::span<const ValueTextItem> ElementItemsNoAll = std::span<const ValueTextItem>(kElements).first(7);
const std::span<const ValueTextItem> IntegModeItems = kIntegModes;
const std::span<const ValueTextItem> IntegQModeItems = kIntegQModes;
const std::span<const ValueTextItem> WpTypeItems = kWpTypes;
const std::span<const ValueTextItem> ThdFormulaItems = kThdFormulas;
const std::span<const WiringItem> WiringItems = kWirings;
const std::span<const ValueTextItem> WiringCompItems = kWiringComps;
const std::span<const char16_t* const> SigmaGroupNames = kSigmaGroupNames;
const std::span<const ValueTextItem> OnOffItems = kOnOff;
const std::span<const char16_t* const> GpibTimeoutTexts = kGpibTimeouts;

} // namespace devprop
