/*
 * Reads a recording frame by frame for the largest and smallest values of each chosen entry and
 * writes them into a Word document, a page per entry. ReadTrendReportSpan supplies the time span,
 * CollectTrendReportEntry fills the extremes of one entry per call, and ExportWordReport turns
 * both into pages without touching the recording again, so collecting has to come first. The two
 * reading functions share the source's sequential position and rewind it after their reads.
 * Entries are numbered within their kind while collecting, but across both kinds, harmonic ones
 * from 22, for captions, units and pictures.
 */
#include "views/PMTabulon/TrendReport.h"

#include "base/ProgramFolder.h"
#include "base/TextConvert.h"
#include "report/word_report/IReport.h"
#include "views/PMTabulon/core/PmCsvParser.h"
#include "views/PMTabulon/core/PmTrend.h"
#include "views/kit/report/TrendFrameWalk.h"

#include <cmath>
#include <filesystem>

namespace pmtabulon {

namespace {

struct ItemText {
    const wchar_t* key;
    const wchar_t* caption;
};

// The row number is the item number used throughout: CollectTrendReportEntry looks up the unit in
// PmTrendItems() and the value through PmTrendValue with the same index, so the order here has to
// match theirs. Harmonic item 1, for example, is row 22 + 1 = 23, Harm_I. Note that Ipeak- stands
// before Ipeak+, unlike the U and P pairs. A row left out would still compile and leave null
// pointers at the end.
constexpr ItemText kItems[kReportItems + kReportHarmonics] = {
    {L"U", L"电压"},
    {L"I", L"电流"},
    {L"P", L"有功功率"},
    {L"S", L"视在功率"},
    {L"Q", L"无功功率"},
    {L"PF", L"功率因数"},
    {L"Angle", L"相位差"},
    {L"Ufreq", L"电压频率"},
    {L"Ifreq", L"电流频率"},
    {L"Upeak+", L"电压测量区间内最大值"},
    {L"Upeak-", L"电压测量区间内最小值"},
    {L"Ipeak-", L"电流测量区间内最小值"},
    {L"Ipeak+", L"电流测量区间内最大值"},
    {L"Ppeak+", L"功率测量区间内最大值"},
    {L"Ppeak-", L"功率测量区间内最小值"},
    {L"Math", L"Math"},
    {L"WP", L"正负瓦时之和"},
    {L"WP+", L"正瓦时"},
    {L"WP-", L"负瓦时"},
    {L"q", L"正负安时之和"},
    {L"q+", L"正安时"},
    {L"q-", L"负安时"},
    {L"Harm_U", L"谐波电压有效值"},
    {L"Harm_I", L"谐波电流有效值"},
    {L"Harm_P", L"谐波有功功率有效值"},
    {L"Harm_Lambda", L"谐波功率因数"},
    {L"Harm_Phi", L"电压和电流间的相位角"},
    {L"Harm_Phiu", L"谐波电压相位角"},
    {L"Harm_Phii", L"谐波电流相位角"},
    {L"Harm_Uhdf", L"谐波电压含有率"},
    {L"Harm_Ihdf", L"谐波电流含有率"},
    {L"Harm_Phdf", L"有功功率含有率"},
};

bool Cancelled(const std::atomic<bool>* cancel);

std::wstring SlotCaption(int slot)
{
    // Slots 0 to 2 become 单元1 to 单元3; every other slot is captioned as the group.
    return slot < 3 ? L"单元" + std::to_wstring(slot + 1) : std::wstring(L"ΣA");
}

bool Cancelled(const std::atomic<bool>* cancel)
{
    // A null flag means the caller offers no cancelling.
    return cancel && cancel->load();
}

// The value of a harmonic item at order k (0 the DC row) of an element position, the way the recording
// keeps it: orders 1 to 50 in rows 0 to 49, the DC row last.
bool HarmonicValue(const qw40::MeasureData& frame, int position, int item, int order, double& value)
{
    // The item is counted among the harmonic items, 0 to 9, not in the numbering over both kinds.
    // When refused, value keeps what the caller put there.
    if (position < 0 || static_cast<size_t>(position) >= frame.harmonics.size() || order < 0 || order > 50 ||
        item < 0 || item >= kReportHarmonics)
        return false;
    const qw40::HarmonicRecord& h = frame.harmonics[static_cast<size_t>(position)];
    value = h.table[static_cast<size_t>(order == 0 ? qw40::kHarmonicRows - 1 : order - 1)]
                   [static_cast<size_t>(item)];
    return true;
}

// The row of the frame that an element slot of the report reads: the panes' 单元k is the recording's k-th
// element (the way the trend list counts them), ΣA the group row after the elements; a slot the model
// lacks reads nothing (-1).
int SlotPosition(int elements, int groups, int slot)
{
    // With two elements and one group, slots 0 and 1 give rows 0 and 1, slot 2 gives -1 and slot 3
    // gives row 2. With further groups slot 3 still reads the first of them.
    if (slot >= 0 && slot < 3)
        return slot < elements ? slot : -1;
    return groups > 0 ? elements : -1;
}

} // namespace

TrendReportData::TrendReportData()
{
    // Each entry starts out on the item of its own position; itemIndex is kept apart from the
    // position so that an entry can be set to another item.
    for (int i = 0; i < kReportItems; ++i)
        normal[static_cast<size_t>(i)].itemIndex = i;
    normal[0].chosen = true;
    normal[0].elementChosen[0] = true;
    for (int i = 0; i < kReportHarmonics; ++i)
        harmonic[static_cast<size_t>(i)].itemIndex = i;
    harmonic[0].chosen = harmonic[1].chosen = true;
}

void TrendReportData::Reset()
{
    // CollectTrendReportEntry has no reset of its own, so this belongs before the first pass of an
    // export, not between the passes, where it would wipe the entries already collected.
    for (TrendReportItem& item : normal) {
        item.elementCount = 0;
        for (tabulon::ExportExtreme& x : item.extremes)
            x.Reset();
    }
    for (TrendReportHarmonic& h : harmonic)
        for (tabulon::ExportExtreme& x : h.extremes)
            x.Reset();
}

std::wstring TrendReportTemplatePath()
{
    return Utility::stringToWstring(
        Utility::JoinPath(Utility::GetProgramFolder(), "Config/IEC61000/QW_offline_trend.dotx"),
        Utility::lenientConversion);
}

std::wstring PmReportItemCaption(int item)
{
    // Takes the numbering over both kinds, so a harmonic item is passed as kReportItems + its
    // index. Outside 0 to 31 the result is an empty text instead of a read past the table.
    return item >= 0 && item < kReportItems + kReportHarmonics ? kItems[item].caption : L"";
}

std::wstring PmReportItemKey(int item)
{
    return item >= 0 && item < kReportItems + kReportHarmonics ? kItems[item].key : L"";
}

bool ReadTrendReportSpan(CPMCsvFileParaser& source, tabulon::ExportTimeSpan& span)
{
    const uint32_t frames = source.GetFrameCount();
    span = {};
    if (frames == 0)
        return false;
    // FrameTime is asked right after each GetFrameAt because it goes with the frame last read. If
    // the first frame fails, the last is not tried; span is filled in all the same, so the result
    // has to be checked before using it. With a single frame both reads are of frame 0 and the two
    // times agree.
    bool ok = static_cast<bool>(source.GetFrameAt(0));
    span.first = source.FrameTime();
    ok = ok && static_cast<bool>(source.GetFrameAt(frames - 1));
    span.last = source.FrameTime();
    span.frames = static_cast<int>(frames);
    source.Rewind();
    return ok;
}

bool CollectTrendReportEntry(CPMCsvFileParaser& source, TrendReportData& data, int kind, int entry,
                             const std::atomic<bool>* cancel,
                             const std::function<void(int slot, double value, uint32_t frame)>& point)
{
    const bool harmonic = kind == 1;
    // An entry that does not exist counts as finished, since false is the sign of a cancelled
    // pass.
    if (entry < 0 || entry >= (harmonic ? kReportHarmonics : kReportItems))
        return true;
    TrendReportItem* item = harmonic ? nullptr : &data.normal[static_cast<size_t>(entry)];
    TrendReportHarmonic* harm = harmonic ? &data.harmonic[static_cast<size_t>(entry)] : nullptr;
    // The index goes straight into the unit table below, so it is held within its kind's range
    // first.
    const int index = harmonic ? std::clamp(harm->itemIndex, 0, kReportHarmonics - 1)
                               : std::clamp(item->itemIndex, 0, kReportItems - 1);
    const std::wstring unit = Utility::stringToWstring(
        PmTrendItems()[static_cast<size_t>(harmonic ? kReportItems + index : index)].unit,
        Utility::lenientConversion);
    const int elements = source.GetElementCount();
    const int groups = source.GetSigmaCount();
    // The read callback takes frames with GetNextFrame, so the pass has to begin at the first one
    // wherever the source was left.
    source.Rewind();
    tabulon::TrendFrameWalk walk;
    walk.frames = source.GetFrameCount();
    walk.cancel = cancel;
    // Exactly one of item and harm is set, so slot s means an order of the harmonic entry or an
    // element slot of the normal one.
    walk.extremes = [item, harm](int s) -> tabulon::ExportExtreme& {
        return harm ? harm->extremes[static_cast<size_t>(s)] : item->extremes[static_cast<size_t>(s)];
    };
    // Without a point callback draw stays unset. The lambdas hold references to locals and
    // parameters, which is sound because the walk runs before this function returns.
    if (point)
        walk.draw = [&point](const tabulon::TrendSlotValue& v, double, uint32_t k) {
            point(v.slot, v.value, k);
        };
    walk.read = [&](uint32_t, tabulon::TrendFrameValues& out) {
        // The frame number passed in is ignored: the source's own position decides which frame
        // comes, so the callback relies on being called once per frame in order.
        const Utility::SmartPtr<qw40::MeasureData> frame = source.GetNextFrame();
        if (!frame)
            return false;
        out.time = source.FrameTime();
        const int slots = harmonic ? kReportOrders : kReportSlots;
        for (int s = 0; s < slots; ++s) {
            // An unchosen slot puts nothing in the list, unlike a chosen slot without a value,
            // which is listed as NaN.
            if (!harmonic && !item->elementChosen[static_cast<size_t>(s)])
                continue;
            double value = 0;
            bool found = false;
            if (harmonic)
                // The harmonic pane's element is already a position among the recording's elements.
                found =
                    harm->element < elements &&
                    HarmonicValue(*frame, harm->element, index, harm->orders[static_cast<size_t>(s)], value);
            else
                found = SlotPosition(elements, groups, s) >= 0 &&
                        PmTrendValue(*frame, SlotPosition(elements, groups, s), index, 0, value);
            // The checks run in this order on purpose: value means something after found, and text
            // after FormatValue has succeeded. A slot that fails is still pushed, so the chart
            // hears of the gap at this frame.
            std::string text;
            // A state value (over range, no data) is no value: the trend leaves it out, and so does the
            // table, instead of reading it as 0.
            if (!found || !CPMCsvFileParaser::FormatValue(value, text) || !std::isfinite(value))
                out.values.push_back({s, std::nan(""), {}});
            else
                out.values.push_back(
                    {s, value, Utility::stringToWstring(text, Utility::lenientConversion) + unit});
        }
        return true;
    };
    const bool finished = tabulon::WalkTrendFrames(walk);
    // The harmonic table has a fixed six rows, so a count is kept for normal entries alone; it is
    // taken from the choices, also after a cancelled pass.
    if (!harmonic) {
        item->elementCount = 0;
        for (const bool chosen : item->elementChosen)
            item->elementCount += chosen ? 1 : 0;
    }
    // Done for a cancelled pass too, so the next entry or reader starts at the first frame.
    source.Rewind();
    return finished;
}

bool ExportWordReport(const ReportCoverInfo& cover, const tabulon::ExportTimeSpan& span,
                      const std::wstring& outputPath, const std::wstring& templatePath,
                      const TrendReportData& data, const TrendReportPictures& pictures,
                      const std::atomic<bool>* cancel, const std::function<void()>& step)
{
    tabulon::TrendReportPtr r = tabulon::OpenTrendReport(templatePath);
    if (!r)
        return false;
    tabulon::WriteTrendReportCover(*r, L"功率计趋势图报告", cover);
    if (step)
        step();
    // A page's picture is its own entry's: with one missing the others stay under their own items.
    auto endPage = [&](int entry) {
        // Looked up by entry, not by itemIndex, since two entries may show the same item with
        // different elements.
        const auto found = pictures.find(entry);
        if (found != pictures.end()) {
            // The table's cells were written just before, so the insertion point is moved behind
            // them first.
            r->MoveToEnd();
            r->InsertPicture(found->second);
        }
        // Runs with or without a picture, so the number of steps is one for the cover plus one per
        // chosen entry.
        if (step)
            step();
    };
    for (int i = 0; i < kReportItems && !Cancelled(cancel); ++i) {
        const TrendReportItem& item = data.normal[static_cast<size_t>(i)];
        if (!item.chosen)
            continue;
        // Counted from the same flags the row loop below tests, so the table has exactly the rows
        // that loop fills.
        int rows = 0;
        for (const bool chosen : item.elementChosen)
            rows += chosen ? 1 : 0;
        const int index = item.itemIndex >= 0 && item.itemIndex < kReportItems ? item.itemIndex : i;
        report::ReportTable* table = tabulon::BeginTrendReportPage(*r, PmReportItemCaption(index), span,
                                                                   rows + 1, PmReportItemKey(index));
        // Row 1 holds the headings, so data starts at row 2 and the table has rows + 1 rows. With
        // slots 0 and 3 chosen, that is three rows, and the slots land in rows 2 and 3 without a
        // gap. Without a table the rows are skipped, but the page still gets its picture and its
        // step.
        for (int e = 0, row = 2; table && e < kReportSlots; ++e) {
            if (!item.elementChosen[static_cast<size_t>(e)])
                continue;
            r->SetCellText(table, row, 1, SlotCaption(e), false, true);
            tabulon::WriteTrendExtremeCells(*r, table, row, item.extremes[static_cast<size_t>(e)]);
            ++row;
        }
        endPage(i);
    }
    for (int i = 0; i < kReportHarmonics && !Cancelled(cancel); ++i) {
        const TrendReportHarmonic& h = data.harmonic[static_cast<size_t>(i)];
        if (!h.chosen)
            continue;
        const int index = h.itemIndex >= 0 && h.itemIndex < kReportHarmonics ? h.itemIndex : i;
        // Seven rows are the heading and the six orders. The first cell joins key and one-based
        // element: Harm_U of element 0 reads "Harm_U1()".
        report::ReportTable* table = tabulon::BeginTrendReportPage(
            *r, PmReportItemCaption(kReportItems + index), span, 7,
            PmReportItemKey(kReportItems + index) + std::to_wstring(h.element + 1) + L"()");
        // Order slots 0 to 5 fill rows 2 to 7. The caption is the order held in the slot, not the
        // slot number.
        for (int k = 0; table && k < kReportOrders; ++k) {
            r->SetCellText(table, k + 2, 1, std::to_wstring(h.orders[static_cast<size_t>(k)]) + L"次", false,
                           true);
            tabulon::WriteTrendExtremeCells(*r, table, k + 2, h.extremes[static_cast<size_t>(k)]);
        }
        endPage(kReportItems + i);
    }
    // Catches a cancel that came during the last page, after the loops' own checks, so nothing is
    // saved then either.
    if (Cancelled(cancel))
        return false;
    r->SaveAsDocument(outputPath);
    std::error_code ec;
    // Both tests are needed: a file from an earlier export could already stand at this path, so
    // its presence alone does not prove this save. The error_code form keeps a failing file query
    // from throwing and makes it count as not saved.
    return r->ErrorText().empty() &&
           std::filesystem::is_regular_file(Utility::wstringToString(outputPath, Utility::lenientConversion),
                                            ec);
}

} // namespace pmtabulon
