/*
 * Runs the trend export of one recording: a click on export checks the selection and asks for a
 * path, then a worker reads the recording once per chosen row. Kind 1 covers the normal and
 * harmonic rows, kind 2 the IEC and sub-group rows. Each pass turns frames into points by slot and
 * has the row's picture taken on the user-interface thread before the next row starts. The
 * reader's position is shared by these passes, so it is rewound around each of them. The document
 * is written last, from the selection record, the pictures and the cover texts, and only if no
 * pass was stopped.
 */
#include "views/kit/report/TrendExportDialog.h"

#include "base/catalogue/ElementGroups.h"
#include "base/catalogue/FuncItem.h"
#include "base/records/QwInfo.h"
#include "chart/IChartform.h"
#include "chart/IWaveRow.h"
#include "chart/Plotsmith.h"
#include "views/kit/report/Dialogs.h"
#include "views/kit/report/ExportProgress.h"
#include "views/kit/report/ReportWaveform.h"
#include "views/kit/report/TrendExportFrame.h"
#include "views/kit/report/TrendFrameWalk.h"
#include "views/kit/report/core/FrameTableData.h"
#include "views/kit/report/core/MultiFileReader.h"
#include "views/kit/report/core/OfflineTrendRun.h"

#include <cstdlib>

namespace tabulon {

namespace {

// The factor of a unit's SI prefix; units themselves ("rpm", "Nm", "m/s") never scale a value.
double PrefixFactor(const std::wstring& prefix)
{
    // The comparison is case-sensitive: "M" multiplies by a million, "m" divides by a thousand. An
    // empty or unlisted prefix falls through to 1, so the number stays as shown.
    if (prefix == L"k")
        return 1e3;
    if (prefix == L"M")
        return 1e6;
    if (prefix == L"G")
        return 1e9;
    if (prefix == L"m")
        return 1e-3;
    return 1;
}

// The series caption: prefix, then the element ("1" ..) or group ("ΣA" ..), then "(order)".
std::wstring FormatSeriesName(const std::wstring& prefix, int slot, int order)
{
    // A slot or order of -1 leaves its part out. Prefix "U" with slot 0 and order 3 gives "U1(3)";
    // slot kExportElements + 1 with order -1 gives "UΣB". Order 0 is still written, as "(0)".
    std::wstring name = prefix;
    if (slot >= 0 && slot < kExportElements)
        name += std::to_wstring(slot + 1);
    else if (slot >= kExportElements && slot < kExportSlots)
        name += std::wstring(L"Σ") + static_cast<wchar_t>(L'A' + slot - kExportElements);
    if (order >= 0)
        name += L"(" + std::to_wstring(order) + L")";
    return name;
}

// Evaluates one frame's values for the export; the worker's own evaluator and element groups.
struct FrameEvaluator {
    // Borrowed: the info must outlive the evaluator, since each Read passes it on.
    const QwInfo* info = nullptr;
    UPDATE_DATA_EX groups;
    FuncItem item;

    explicit FrameEvaluator(const QwInfo* i) : info(i)
    {
        const uint32_t e = info->get(qwinfo::channel);
        // Four lists of one flag per element, all clear at first. RunRows has them updated from
        // each frame before it reads normal or harmonic values.
        groups.u_range_under.assign(4, std::vector<uint8_t>(e, 0));
        groups.i_range_under.assign(4, std::vector<uint8_t>(e, 0));
        item.SetElementLayout(static_cast<int>(e), static_cast<int>(info->get(qwinfo::max_element_group)));
        UpdateElementGroup(*info, groups, e);
    }
    // The value as the report prints it and the number in the function's base unit.
    bool Read(const QW_FRAME& f, int function, int element, int order, std::wstring& text, double& scaled)
    {
        std::wstring name, value, unit, elementText, prefix, orderText;
        const int status = item.GetItemContents(f.hdr, f.data, f.ex, info, &groups, function, element, order,
                                                name, value, unit, elementText, prefix, orderText);
        text = value;
        scaled = 0;
        if (!FuncItem::ItemValueOK(status))
            return false;
        const std::string narrow = QString::fromStdWString(value).toStdString();
        // strtod leaves end at the start when it finds no number, which tells a text without
        // digits from a real 0.
        char* end = nullptr;
        const double shown = std::strtod(narrow.c_str(), &end);
        if (end == narrow.c_str())
            return false;
        text = value + prefix + unit;
        scaled = shown * PrefixFactor(prefix);
        return IsPlottableTrendValue(scaled);
    }
};

} // namespace

// 674 x 350 dialog units of an 8-point font.
CTrendExportOptionDlg::CTrendExportOptionDlg(QWidget* parent)
    : CTrendExportDlgBase(parent, QStringLiteral("4023"), {569, 543, 540})
{
}

// The reader is borrowed, not owned. Set it before the dialog is opened, because CreatePanes
// builds the panes from its file info.
void CTrendExportOptionDlg::SetDataSource(QW_multi_file_reader* reader)
{
    m_reader = reader;
}

int CTrendExportOptionDlg::DataKind() const
{
    // 0 without a reader. Worker walks rows for kinds 1 and 2 only.
    return m_reader ? ReportKindOf(m_reader->GetFileInfo()) : 0;
}

void CTrendExportOptionDlg::CreatePanes()
{
    const QwInfo* info = m_reader ? m_reader->GetFileInfo() : nullptr;
    // Panes are rebuilt only when the info pointer differs from the one they were made for, so
    // reopening on the same recording keeps them. Without a recording the existing panes stay as
    // they are.
    if (!info || (m_general && m_panesInfo == info))
        return;
    // A new recording: panes of its elements (the choices stay in the record).
    delete m_general;
    delete m_harmonic;
    m_panesInfo = info;
    const int kind = DataKind();
    // Both panes edit the same m_items, the record the export reads later, and are children of
    // this dialog.
    m_harmonic = new CHarmCfgDlg(this);
    m_harmonic->CreatePane(QRect(QPoint(460, 270), QPoint(1000, 530)), &m_items, info, kind);
    m_general = new CNoOrderCfgDlg(this);
    m_general->CreatePane(QRect(QPoint(460, 0), QPoint(1000, 260)), &m_items, info, kind);
}

void CTrendExportOptionDlg::OnExport()
{
    const int kind = DataKind();
    // The checks run in order, so the reader is used only after the first argument has shown that
    // it exists.
    const std::wstring path = AskTrendExportPath(
        m_chart && m_row && m_reader,
        [this]() {
            m_reader->Rewind();
            return m_reader->GetFrameCount();
        },
        [this, kind]() { return m_items.CountExported(kind); });
    if (path.empty())
        return;
    const uint32_t frames = m_reader->GetFrameCount();
    const QwInfo* info = m_reader->GetFileInfo();
    // Milliseconds per frame: fixed at 200 for kind 2, otherwise the recording's update rate.
    // BeginExport takes seconds, so 200 becomes 0.2.
    const double ms = kind == 2 ? 200.0 : static_cast<double>(info->get(qwinfo::update_rate));
    BeginExport(path, ms / 1000, TrendSpanSeconds(frames, ms));
    // The paths of an earlier export point into that export's picture folder, so they must not
    // reach the new document.
    m_rowPictures.clear();

    // Two flags because two stages can be running: m_cancel stops the frame walk, m_task.cancel
    // belongs to the document writer and also tells FinishTrendExport that the user cancelled.
    RunExport([this]() { Worker(); },
              [this]() {
                  m_cancel = true;
                  m_task.cancel = true;
              });
    // RunExport returns after the worker has been joined, so the reader and the pictures are free
    // again. The pictures must last until here because the writer takes them by path.
    m_reader->Rewind();
    m_pictures.End();
}

void CTrendExportOptionDlg::Worker()
{
    CExportProgress* progress = m_progress;
    m_reader->Rewind();
    const uint32_t n = m_reader->GetFrameCount();
    // The span keeps its default times when the recording has no frames; otherwise it holds the
    // times of the first and last frame.
    ExportTimeSpan span;
    span.frames = static_cast<int>(n);
    if (const QW_FRAME* f = n ? m_reader->GetFrame(0) : nullptr)
        span.first = f->frame_time;
    if (const QW_FRAME* f = n ? m_reader->GetFrame(n - 1) : nullptr)
        span.last = f->frame_time;
    m_reader->Rewind();
    const int kind = DataKind();
    const int rows = m_items.CountExported(kind);
    // RunRows posts one step per finished row, which leaves rows + 1 steps for the writer's
    // callback. Three rows make 7 steps: 3 for the walks, 4 for the document.
    PostProgressReset(2 * rows + 1);
    bool ran = true;
    // The record is reset before the walks, which write each row's extremes into it. A stopped
    // first pass skips the second one.
    if (kind == 1) {
        m_items.ResetNormal();
        ran = RunRows(kNormalItemRow) && RunRows(kHarmonicRow);
    } else if (kind == 2) {
        m_items.ResetIec();
        ran = RunRows(kIecItemRow) && RunRows(kSubGroupRow);
    }
    // A stopped walk leaves written false without starting the writer.
    const bool written =
        ran && ExportWordReport(m_items, m_coverInfo, m_task, m_outputPath, kind, span,
                                m_reader->GetFileInfo(), m_rowPictures, [this]() { PostProgressStep(); });
    m_outcome = FinishTrendExport(progress, ran, written, m_task.cancel, m_outputPath);
}

// Handles the exported rows of one kind, one full pass over the recording for each. False as soon
// as a walk stops early, which makes Worker skip the document.
bool CTrendExportOptionDlg::RunRows(int rowKind)
{
    const QwInfo* info = m_reader->GetFileInfo();
    const uint32_t n = m_reader->GetFrameCount();
    const int channels = static_cast<int>(info->get(qwinfo::channel));
    const int elements = ExportElementCount(info);
    const int groups = ExportGroupCount(info);
    FrameEvaluator eval(info);
    const int count = rowKind == kNormalItemRow ? kNormalExportRows
                      : rowKind == kIecItemRow  ? kIecExportRows
                                                : kHarmonicExportRows;
    for (int r = 0; r < count; ++r) {
        // The row kind decides which of item and harm is set; the other stays null. The code below
        // tests item to tell slot rows from order rows.
        ItemCfgRow* item = rowKind == kNormalItemRow ? m_items.NormalRow(r)
                           : rowKind == kIecItemRow  ? m_items.IecRow(r)
                                                     : nullptr;
        HarmCfgRow* harm = rowKind == kHarmonicRow   ? m_items.HarmonicRow(r)
                           : rowKind == kSubGroupRow ? m_items.SubGroupRow(r)
                                                     : nullptr;
        if ((item && !item->exported) || (harm && !harm->exported))
            continue;
        // Indexed by element and group slot for item rows, by position in the order list for
        // harmonic and sub-group rows.
        RowPoints points(item ? kExportSlots : kExportOrders);
        double time = 0;
        TrendFrameWalk walk;
        walk.frames = n;
        walk.cancel = &m_cancel;
        // Returns a reference into the row's own record, so the extremes the walk finds are
        // already where the writer looks for them.
        walk.extremes = [item, harm](int s) -> ExportExtreme& {
            return item ? item->extremes[static_cast<size_t>(s)] : harm->extremes[static_cast<size_t>(s)];
        };
        walk.draw = DrawInto(points);
        // Called by the walk for a frame at a time. False means the reader gave no frame; a frame
        // without usable values still returns true and simply adds no points.
        walk.read = [&](uint32_t, TrendFrameValues& out) {
            const QW_FRAME* f = m_reader->NextFrame();
            if (!f)
                return false;
            // Advanced before it is used, so the first frame lies one interval after zero: at 0.2
            // s per frame the points fall at 0.2, 0.4, 0.6.
            time += m_secondsPerFrame;
            out.x = time;
            out.time = f->frame_time;
            if (rowKind == kNormalItemRow) {
                // Must come before Read, which hands these range flags to GetItemContents together
                // with the frame.
                FuncItem::UpdateUIRangeUnder(f->hdr, f->ex, info, &eval.groups);
                const ReportItemEntry& entry = ReportItemTable()[static_cast<size_t>(item->item)];
                std::wstring text;
                double value = 0;
                // An item that belongs to no element gives one value, kept in slot 0 whatever
                // elements are ticked. CaptureRow relies on that slot.
                if (entry.elementKind == 0) {
                    if (eval.Read(*f, entry.function, eval.item.GetElement(), -1, text, value))
                        out.values.push_back({0, value, text});
                    return true;
                }
                for (int e = 0; e < elements; ++e)
                    if (item->elements[static_cast<size_t>(e)] && ExportElementPresent(info, e) &&
                        eval.Read(*f, entry.function, e, -1, text, value))
                        out.values.push_back({e, value, text});
                // Groups are numbered in two ways: the slot counts from kExportElements, the
                // element number passed to Read counts from the recording's own channels. With 4
                // channels the second group is slot kExportElements + 1 but element 5.
                for (int g = 0; g < groups; ++g) {
                    const int slot = kExportElements + g;
                    if (item->elements[static_cast<size_t>(slot)] &&
                        eval.Read(*f, entry.function, channels + g, -1, text, value))
                        out.values.push_back({slot, value, text});
                }
            } else if (rowKind == kHarmonicRow) {
                FuncItem::UpdateUIRangeUnder(f->hdr, f->ex, info, &eval.groups);
                if (harm->item < 0 || harm->item >= kHarmonicItems)
                    return true;
                const int function = HarmonicFunctionTable()[static_cast<size_t>(harm->item)].function;
                // k is the position in the row's order list and becomes the slot; the order itself
                // comes from harm->orders. CaptureRow looks it up by the same position.
                for (int k = 0; k < kExportOrders; ++k) {
                    std::wstring text;
                    double value = 0;
                    if (eval.Read(*f, function, harm->element, harm->orders[static_cast<size_t>(k)], text,
                                  value))
                        out.values.push_back({k, value, text});
                }
            } else if (rowKind == kIecItemRow) {
                // IEC rows read elements only, no groups. Their index is passed as 8 + item, while
                // sub-group rows pass the item unshifted: item 2 is asked for as 10 here and as 2
                // there.
                for (int e = 0; e < elements; ++e) {
                    double value = 0;
                    if (item->elements[static_cast<size_t>(e)] && ExportElementPresent(info, e) &&
                        ReadIecTrendValue(f->ex, e, 8 + item->item, -1, value))
                        out.values.push_back(
                            {e, value,
                             FixedFourText(value, IecIndexTable()[static_cast<size_t>(item->item)].unit)});
                }
            } else if (harm->item >= 0 && harm->item < kSubGroupItems) {
                for (int k = 0; k < kExportOrders; ++k) {
                    double value = 0;
                    if (ReadIecTrendValue(f->ex, harm->element, harm->item,
                                          harm->orders[static_cast<size_t>(k)], value))
                        out.values.push_back(
                            {k, value,
                             FixedFourText(value,
                                           SubGroupItemTable()[static_cast<size_t>(harm->item)].unit)});
                }
            }
            return true;
        };
        // No rewind on this way out; OnExport rewinds once the worker has ended.
        if (!WalkTrendFrames(walk))
            return false;
        PostProgressStep();
        // The worker waits here, so passing its local points by reference is sound, and the next
        // row cannot start drawing before this picture is done.
        const std::wstring picture = CaptureOnUiThread([&]() { return CaptureRow(rowKind, r, points); });
        // A row without a picture gets no entry in the map.
        if (!picture.empty())
            m_rowPictures[{rowKind, r}] = picture;
        if (item) {
            // Counts the ticked slots that ExportSlotCounts accepts for this recording, not those
            // that received points.
            item->seriesCount = 0;
            for (int s = 0; s < kExportSlots; ++s)
                item->seriesCount += item->elements[static_cast<size_t>(s)] &&
                                             ExportSlotCounts(info, s, rowKind == kIecItemRow)
                                         ? 1
                                         : 0;
        }
        // The next row reads with NextFrame from the first frame again.
        m_reader->Rewind();
    }
    return true;
}

std::wstring CTrendExportOptionDlg::CaptureRow(int rowKind, int number, const RowPoints& points)
{
    // Copied before the check for a chart row, so LastPoints answers even when nothing can be
    // drawn.
    m_lastPoints = points;
    if (!m_row)
        return {};
    const int channels = m_reader ? static_cast<int>(m_reader->GetFileInfo()->get(qwinfo::channel)) : 0;
    std::wstring prefix;
    const HarmCfgRow* harm = nullptr;
    // 0 marks an item that belongs to no element: its one series then carries the bare item name,
    // without a slot number.
    int single = -1;
    if (rowKind == kNormalItemRow) {
        const ReportItemEntry& e =
            ReportItemTable()[static_cast<size_t>(m_items.normalRows[static_cast<size_t>(number)].item)];
        prefix = e.name;
        single = e.elementKind == 0 ? 0 : -1;
    } else if (rowKind == kIecItemRow) {
        prefix = IecIndexTable()[static_cast<size_t>(m_items.iecRows[static_cast<size_t>(number)].item)].name;
    } else {
        harm = rowKind == kHarmonicRow ? m_items.HarmonicRow(number) : m_items.SubGroupRow(number);
        prefix = rowKind == kHarmonicRow ? HarmonicFunctionTable()[static_cast<size_t>(harm->item)].symbol
                                         : SubGroupItemTable()[static_cast<size_t>(harm->item)].name;
    }
    std::vector<TrendSeries> series;
    for (size_t s = 0; s < points.size(); ++s) {
        // Slots without points get neither a curve nor a legend entry.
        if (points[s].empty())
            continue;
        const int slot = static_cast<int>(s);
        COLORREF colour = TrendSeriesColour(slot);
        // Group colours follow directly on those of the recording's elements: with 4 channels the
        // first group takes colour 4, right after elements 0 to 3, however many slots
        // kExportElements reserves.
        if (single == 0)
            colour = 0x0000FF;
        else if (!harm && slot >= kExportElements)
            colour = TrendSeriesColour(slot - kExportElements + channels);
        // The series only points at the caller's vectors, which stay alive because the worker is
        // still waiting.
        series.push_back({colour,
                          harm ? FormatSeriesName(prefix, harm->element, harm->orders[s])
                               : FormatSeriesName(prefix, single == 0 ? -1 : slot, -1),
                          &points[s]});
    }
    const std::wstring picture = CaptureTrendSeries(m_chart, m_row, m_pictures, series);
    if (m_captured)
        m_captured(rowKind, number);
    return picture;
}

} // namespace tabulon
