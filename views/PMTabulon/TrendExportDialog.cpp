/*
 * Exports the chosen trends of a recording as a Word report with one chart picture per entry.
 * SetSource has to come before the dialog is opened, because the chart and the panes are built
 * from the parser and colours it stores. The panes edit m_data, and OnExport asks for a path and
 * hands ExportThread to RunExport. For each chosen entry the worker gathers points in
 * CollectItems, then has OnItemDone draw them on the interface thread. The parser and m_data
 * belong to the worker while it runs, so the panes must not change them meanwhile.
 */
#include "views/PMTabulon/TrendExportDialog.h"

#include "chart/IChartform.h"
#include "chart/IWaveRow.h"
#include "chart/Plotsmith.h"
#include "views/PMTabulon/TrendExportPanes.h"
#include "views/PMTabulon/core/PmCsvParser.h"
#include "views/kit/report/Dialogs.h"
#include "views/kit/report/ExportProgress.h"
#include "views/kit/report/TrendExportFrame.h"

#include <cmath>

namespace pmtabulon {

namespace {

// "U1", "UΣA"; a harmonic entry "Harm_U1(3)".
std::wstring MakeSeriesCaption(const std::wstring& key, int slot, int order)
{
    // A negative order marks an element series. Order 0 is a real harmonic order and must reach
    // the second form: element 0 with order 0 ends in "1(0)".
    if (order < 0)
        return key + (slot < 3 ? std::to_wstring(slot + 1) : std::wstring(L"ΣA"));
    return key + std::to_wstring(slot + 1) + L"(" + std::to_wstring(order) + L")";
}

} // namespace

CTrendExportOptionDlg::CTrendExportOptionDlg(QWidget* parent)
    : CTrendExportDlgBase(parent, QStringLiteral("5005"), {569, 543, 540}),
      m_colours(DefaultTrendViewColours()), m_templatePath(TrendReportTemplatePath())
{
}

// Keeps only the pointer, so the parser has to outlive the dialog's use of it.
void CTrendExportOptionDlg::SetSource(CPMCsvFileParaser* parser, const TrendViewColours& colours)
{
    m_parser = parser;
    m_colours = colours;
}

void CTrendExportOptionDlg::CreateTrendChart()
{
    // Made again on every opening, in the colours the trend shows now.
    if (m_chart)
        DeleteChartform(m_chart);
    m_row = tabulon::CreateHiddenTrendChart(
        this, m_chart,
        [this](chart::IChartform* form) {
            form->SetBackColor(m_colours.background);
            form->SetAxisColor(m_colours.rulerTicks);
            form->SetGridColor(m_colours.grid);
            form->SetReserveColor(m_colours.rulerArea);
        },
        [this](chart::IWaveRow* row) {
            row->SetGridColor(m_colours.grid);
            row->SetAxisColor(m_colours.rulerTicks);
        });
}

void CTrendExportOptionDlg::CreatePanes()
{
    // Opened afresh on every opening: the parser is the view's one object whatever recording it holds now,
    // so the panes take the model's counts again (clearing the slots it lacks), and every harmonic entry
    // starts on the first element.
    delete m_items;
    delete m_harmonics;
    // Cleared before the parser check, so that a return without a parser leaves null panes rather
    // than pointers to deleted ones.
    m_items = nullptr;
    m_harmonics = nullptr;
    if (!m_parser)
        return;
    m_harmonics = new CHarmCfgDlg(this);
    // QRect takes both corners as inclusive: this pane is 541 wide and 271 high.
    m_harmonics->Open(&m_data, QRect(QPoint(460, 270), QPoint(1000, 540)), m_parser->GetElementCount());
    m_items = new CNoOrderCfgDlg(this);
    m_items->Open(&m_data, QRect(QPoint(460, 0), QPoint(1000, 260)), m_parser->GetElementCount(),
                  m_parser->GetSigmaCount());
}

// An entry counts once however many of its elements are ticked, since one walk through the
// recording serves all its slots.
int CTrendExportOptionDlg::CountSelectedItems() const
{
    int n = 0;
    for (const TrendReportItem& item : m_data.normal)
        n += item.chosen ? 1 : 0;
    for (const TrendReportHarmonic& entry : m_data.harmonic)
        n += entry.chosen ? 1 : 0;
    return n;
}

void CTrendExportOptionDlg::OnExport()
{
    const std::wstring path = tabulon::AskTrendExportPath(
        m_chart && m_row && m_parser,
        [this]() {
            m_parser->Rewind();
            return m_parser->GetFrameCount();
        },
        [this]() { return CountSelectedItems(); });
    if (path.empty())
        return;
    const uint32_t frames = m_parser->GetFrameCount();
    // The interval is divided down to seconds and the span gets five frames extra: 100 frames at
    // an interval of 500 give 0.5 and 105 * 0.5 = 52.5.
    const double secondsPerFrame = m_parser->FrameInterval() / 1000.0;
    BeginExport(path, secondsPerFrame, (frames + 5) * secondsPerFrame);
    // CollectItems only adds pictures, so one left from an earlier run would stay in the map for
    // an entry no longer chosen.
    m_entryPictures.clear();

    RunExport([this]() { ExportThread(); }, [this]() { m_cancel = true; });
    m_parser->Rewind();
    m_pictures.End();
}

void CTrendExportOptionDlg::ExportThread()
{
    tabulon::CExportProgress* progress = m_progress;
    tabulon::ExportTimeSpan span;
    ReadTrendReportSpan(*m_parser, span);
    const uint32_t frames = m_parser->GetFrameCount();
    // Each entry is allotted one step more than the recording has frames: 3 entries over 100
    // frames make 303.
    const int total = CountSelectedItems() * static_cast<int>(frames + 1);
    PostProgressReset(total);
    // CollectItems reads the chosen flags after this call, so Reset has to leave the user's
    // choices alone.
    m_data.Reset();
    // The items come before the harmonics, and the first walk that returns false ends the
    // collecting; the report is then not written.
    const bool collected = CollectItems(0) && CollectItems(1);
    const bool written = collected && ExportWordReport(m_coverInfo, span, m_outputPath, m_templatePath,
                                                       m_data, m_entryPictures, &m_cancel);
    m_outcome = tabulon::FinishTrendExport(progress, collected, written, m_cancel, m_outputPath);
}

bool CTrendExportOptionDlg::CollectItems(int kind)
{
    const int count = kind == 0 ? kReportItems : kReportHarmonics;
    for (int entry = 0; entry < count; ++entry) {
        if (!(kind == 0 ? m_data.normal[static_cast<size_t>(entry)].chosen
                        : m_data.harmonic[static_cast<size_t>(entry)].chosen))
            continue;
        EntryPoints points(kind == 0 ? kReportSlots : kReportOrders);
        // Signed and wider than the frame number, so that -1 differs from frame 0 and the first
        // frame posts its step too.
        int64_t lastFrame = -1;
        const auto point = [&](int slot, double value, uint32_t frame) {
            // Several slots can report the same frame, so a step is posted only when the frame
            // number changes: four calls for frame 7 make one step.
            if (static_cast<int64_t>(frame) != lastFrame) {
                lastFrame = frame;
                PostProgressStep();
            }
            // NaN values are left out of the drawn points, though their frame has already counted
            // as progress. At 0.5 seconds per frame, frame 20 lies at x = 10.
            if (!std::isnan(value) && slot >= 0 && static_cast<size_t>(slot) < points.size())
                points[static_cast<size_t>(slot)].emplace_back(frame * m_secondsPerFrame, value);
        };
        if (!CollectTrendReportEntry(*m_parser, m_data, kind, entry, &m_cancel, point))
            return false;
        // The picture is taken on the user-interface thread while the worker waits; it holds no lock.
        const std::wstring picture = CaptureOnUiThread([&]() { return OnItemDone(kind, entry, points); });
        // Harmonic entries are keyed after the 22 items, so harmonic entry 0 is stored under 22.
        // An entry without a picture gets no key.
        if (!picture.empty())
            m_entryPictures[kind == 0 ? entry : kReportItems + entry] = picture;
    }
    return true;
}

std::wstring CTrendExportOptionDlg::OnItemDone(int kind, int entry, const EntryPoints& points)
{
    if (!m_row)
        return {};
    const TrendReportHarmonic* harm = kind == 1 ? &m_data.harmonic[static_cast<size_t>(entry)] : nullptr;
    // The name follows the item selected in the entry, not the entry's position: itemIndex 3 reads
    // key 25. The clamp keeps the lookup within the harmonic names.
    const std::wstring key =
        PmReportItemKey(harm ? kReportItems + std::clamp(harm->itemIndex, 0, kReportHarmonics - 1) : entry);
    std::vector<tabulon::TrendSeries> series;
    for (size_t s = 0; s < points.size(); ++s) {
        // A harmonic entry draws all its orders. The test for it comes first because its slots
        // outnumber the element flags, which must not be indexed by them.
        const bool chosen = harm || m_data.normal[static_cast<size_t>(entry)].elementChosen[s];
        if (!chosen)
            continue;
        // Colour follows the slot, so leaving out element 1 does not shift the colours of the
        // others.
        const int slot = static_cast<int>(s);
        // The series points into the caller's vectors, which must stay alive and unchanged until
        // the capture returns.
        series.push_back(
            {tabulon::TrendSeriesColour(slot),
             harm ? MakeSeriesCaption(key, harm->element, harm->orders[s]) : MakeSeriesCaption(key, slot, -1),
             &points[s]});
    }
    const std::wstring picture = tabulon::CaptureTrendSeries(m_chart, m_row, m_pictures, series);
    if (m_captured)
        m_captured(kind, entry);
    return picture;
}

} // namespace pmtabulon
