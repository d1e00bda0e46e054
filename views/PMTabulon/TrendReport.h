#pragma once

// The power-meter report's trend report: TrendReportData, the choices of the export dialog and the
// extremes its worker keeps (22 normal and integration items with elements 1 to 3 and ΣA, ten harmonic
// items with an element and six orders), and the document made of it on the numeric report view's
// template: the cover titled "功率计趋势图报告", then a page per chosen item with its time span, the table
// of maxima and minima with their frame times and the item's own picture. Runs on the export worker;
// no Qt.

#include "report/cover_info/ReportCoverInfo.h"
#include "views/kit/report/ExportItemConfig.h"
#include "views/kit/report/TrendReportWriter.h"

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <string>

namespace pmtabulon {

class CPMCsvFileParaser;

inline constexpr int kReportItems = 22;
inline constexpr int kReportHarmonics = 10;
inline constexpr int kReportSlots = 4; // elements 1 to 3 and the Σ group
inline constexpr int kReportOrders = 6;

struct TrendReportItem {
    int elementCount = 1; // table rows: counted again by the export
    bool chosen = false;
    int itemIndex = 0;
    std::array<int, kReportSlots> series{-1, -1, -1, -1};
    std::array<bool, kReportSlots> elementChosen{};
    std::array<tabulon::ExportExtreme, kReportSlots> extremes;
};

// An order value k is harmonic order k (0 is the DC row).
struct TrendReportHarmonic {
    bool chosen = false;
    int itemIndex = 0;
    int element = 0; // zero-based
    std::array<int, kReportOrders> orders{0, 1, 2, 3, 4, 5};
    std::array<int, kReportOrders> series{-1, -1, -1, -1, -1, -1};
    std::array<tabulon::ExportExtreme, kReportOrders> extremes;
};

struct TrendReportData {
    // U of element 1, Harm_U and Harm_I of element 1 are chosen.
    TrendReportData();
    // Before each export: no counted rows, every extreme reset; the choices stay.
    void Reset();

    std::array<TrendReportItem, kReportItems> normal;
    std::array<TrendReportHarmonic, kReportHarmonics> harmonic;
};

// The picture of each page that has one, by entry: 0 to 21 the normal items, 22 to 31 the harmonic items.
using TrendReportPictures = std::map<int, std::wstring>;

// <program folder>/Config/IEC61000/QW_offline_trend.dotx, the numeric report view's template.
std::wstring TrendReportTemplatePath();

// The caption (the page heading) and the key (the table's first cell) of item 0 to 31.
std::wstring PmReportItemCaption(int item);
std::wstring PmReportItemKey(int item);

// The first and last frame times and the frame count; false without frames. Leaves sequential reading
// at the start.
bool ReadTrendReportSpan(CPMCsvFileParaser& source, tabulon::ExportTimeSpan& span);

// One pass over every frame for normal entry (kind 0) or harmonic entry (kind 1) `entry`: each chosen
// element slot (or each order slot of the harmonic entry's element) keeps its largest and smallest usable
// value with its text (six decimals and the unit) and frame time. The instrument's state values are no
// values: they neither enter the extremes nor draw, so a slot without a usable value keeps "------".
// point (slot, value or NaN for none, frame index) feeds the chart. A normal entry counts its chosen
// slots as its table rows. False when cancelled; the reading is back at the start either way.
bool CollectTrendReportEntry(CPMCsvFileParaser& source, TrendReportData& data, int kind, int entry,
                             const std::atomic<bool>* cancel,
                             const std::function<void(int slot, double value, uint32_t frame)>& point = {});

// Writes and saves the document; true only when it was saved. A missing template or a report object that
// cannot be made is told in a box and writes nothing; a cancel (read between pages) saves nothing; a save
// that fails gives false. Every page takes its own entry's picture, or none. step runs after the cover
// and after each page.
bool ExportWordReport(const ReportCoverInfo& cover, const tabulon::ExportTimeSpan& span,
                      const std::wstring& outputPath, const std::wstring& templatePath,
                      const TrendReportData& data, const TrendReportPictures& pictures,
                      const std::atomic<bool>* cancel = nullptr, const std::function<void()>& step = {});

} // namespace pmtabulon
