/*
 * Exports the trends of a recording as a report with one page for each exported row. OnExport asks
 * for the path and starts ExportThread, which first collects the data and then writes the
 * document. CollectSection walks the recording once for each exported row, leaving the extremes in
 * the row's configuration and the chart picture's path in m_rowPictures. WriteDocument reads both
 * back, so it has to run after the collection and with the choices unchanged. SetSource has to
 * come before CreatePanes and OnExport, as both work on the reader it stores.
 */
#include "views/Tabulon_Qw75/Qw75TrendExport.h"

#include "app/device/IQwInfo.h"
#include "base/bytes/Codec.h"
#include "chart/IChartform.h"
#include "chart/IWaveRow.h"
#include "chart/Plotsmith.h"
#include "data/CQwData.h"
#include "data/CQwDataContainer.h"
#include "data/Qw75Catalogue.h"
#include "data/Qw75ItemText.h"
#include "data/Qw75ItemValue.h"
#include "data/Qw75UpdateData.h"
#include "report/word_report/IReport.h"
#include "views/kit/report/Dialogs.h"
#include "views/kit/report/ExportProgress.h"
#include "views/kit/report/TrendExportFrame.h"
#include "views/kit/report/TrendFrameWalk.h"
#include "views/kit/report/core/OfflineTrendRun.h"
#include "views/kit/report/core/Qw75Reader.h"
#include "views/Tabulon_Qw75/Qw75ExportPanes.h"
#include "views/Tabulon_Qw75/Qw75TrendRun.h"

#include <cmath>
#include <filesystem>

namespace tabulon75 {

namespace {

bool IsMotorSection(int section)
{
    return section == kSectionMotor || section == kSectionCycleMotor;
}

// The index counts doubles, so index 3 is read at byte 24. A negative index, which the cycle sums
// can produce, or a read that yields nothing gives NAN, and the caller's plottable test decides
// what is kept.
double ValueAt(bytes::Bytes values, int64_t index)
{
    if (index < 0)
        return NAN;
    return bytes::readAt<double>(values, 8 * static_cast<size_t>(index)).value_or(NAN);
}

// "1" .. "7" for wanted 0 to 6, "ΣA" .. "ΣC" for 7 to 9.
std::wstring SlotText(int slot)
{
    // Slot 2 gives "3" and slot 8 gives "ΣB"; the 7 has to stay equal to kExportElements.
    return slot < tabulon::kExportElements ? std::to_wstring(slot + 1)
                                           : std::wstring(L"Σ") + static_cast<wchar_t>(L'A' + slot - 7);
}

// The table row caption of a slot: "电机%d" in the motor sections, "单元%d" or "Σ%c" elsewhere.
std::wstring SlotCaption(int section, int slot)
{
    // Motor slots count motors, not elements, so this test comes before the split into elements
    // and sums.
    if (IsMotorSection(section))
        return L"电机" + std::to_wstring(slot + 1);
    return slot < tabulon::kExportElements ? L"单元" + std::to_wstring(slot + 1)
                                           : std::wstring(L"Σ") + static_cast<wchar_t>(L'A' + slot - 7);
}

// The entry that names a row: its item's (harmonic and sub-group rows choose theirs).
const Qw75ItemEntry* EntryOfRow(const Qw75ExportItemConfig& items, int section, int r)
{
    // The harmonic row is tried first because its entry follows the item chosen in it. Null means
    // the row has no configuration or no catalogue entry, and both collecting and writing then
    // pass over it.
    if (const tabulon::HarmCfgRow* h = items.HarmRow(section, r))
        return Qw75ExportEntry(section, h->item);
    const tabulon::ItemCfgRow* row = items.ItemRow(section, r);
    return row ? Qw75ExportEntry(section, row->item) : nullptr;
}

} // namespace

// 674 x 364 dialog units of an 8-point font.
CTrendExportOptionDlg::CTrendExportOptionDlg(QWidget* parent)
    : CTrendExportDlgBase(parent, QStringLiteral("6008"), {592, 546, 561, QPoint(20, 25)}),
      m_templatePath(tabulon::WordReportTask().templatePath)
{
}

// Panes already built keep the former kind and layout until CreatePanes runs again.
void CTrendExportOptionDlg::SetSource(tabulon::QW75_multi_file_reader* reader, int kind)
{
    m_reader = reader;
    m_kind = kind;
}

void CTrendExportOptionDlg::CreatePanes()
{
    // Opened afresh on every opening, of the kind and elements of the recording handed in now (the
    // choices stay in the record): a recording loaded since may even sit where the last one's reader was.
    for (Qw75ExportPane* pane : m_panes)
        delete pane;
    // Cleared before the reader test, so that a dialog without a reader keeps no pointers to the
    // deleted panes.
    m_panes.clear();
    if (!m_reader)
        return;
    // Taken before the loop, as the panes are handed this layout.
    m_layout = ExportLayoutOf(&m_reader->FileInfo());
    for (const Qw75PanePlace& place : Qw75PanesOfKind(m_kind)) {
        auto* pane = new Qw75ExportPane(this);
        if (pane->CreatePane(place.which, place.rect, &m_items, m_layout, m_kind, place.rows))
            m_panes.push_back(pane);
        else
            delete pane;
    }
}

void CTrendExportOptionDlg::OnExport()
{
    // The code below uses m_reader without a further test, so it relies on an empty path coming
    // back when the chart, its row or the reader is missing.
    const std::wstring path = tabulon::AskTrendExportPath(
        m_chart && m_row && m_reader,
        [this]() {
            m_reader->Records().Rewind();
            return m_reader->GetFrameCount();
        },
        [this]() { return m_items.CountExported(m_kind); });
    if (path.empty())
        return;
    const uint32_t frames = m_reader->GetFrameCount();
    // SlotsOfRow bounds its slots by this layout during both collecting and writing, so it must
    // match the recording being exported.
    m_layout = ExportLayoutOf(&m_reader->FileInfo());
    const double secondsPerFrame = Qw75TrendSecondsPerFrame(m_reader->FileInfo(), m_kind);
    // The last argument is five frames longer than the recording: 100 frames of 0.5 s give 52.5 s.
    BeginExport(path, secondsPerFrame, (frames + 5) * secondsPerFrame);
    // The pictures are found by section and row, so one left from an earlier export would
    // otherwise land on a page that has none now.
    m_rowPictures.clear();

    // The two lines after this need the work to be finished: the worker reads through the same
    // records, and WriteDocument still inserts the captured pictures.
    RunExport([this]() { ExportThread(); }, [this]() { m_cancel = true; });
    m_reader->Records().Rewind();
    m_pictures.End();
}

void CTrendExportOptionDlg::ExportThread()
{
    tabulon::CExportProgress* progress = m_progress;
    data::QW75_multi_file_reader& records = m_reader->Records();
    const uint32_t n = m_reader->GetFrameCount();
    tabulon::ExportTimeSpan span;
    span.frames = static_cast<int>(n);
    const auto timeOf = [](const data::Qw75RecordRef* r) {
        const data::Qw75RecordTime& t = r->time;
        return QwFrameTime{t.year, t.month, t.dayOfWeek, t.day, t.hour, t.minute, t.second, t.milliseconds};
    };
    // An empty recording skips both lookups and leaves the span's times as they were constructed;
    // with n frames the last record is n - 1.
    if (const data::Qw75RecordRef* r = n ? records.GetRecordAt(0) : nullptr)
        span.first = timeOf(r);
    if (const data::Qw75RecordRef* r = n ? records.GetRecordAt(static_cast<int>(n) - 1) : nullptr)
        span.last = timeOf(r);
    records.Rewind();
    const int rows = m_items.CountExported(m_kind);
    // One step for each row collected, one for the cover and one for each row written: 3 rows make
    // 7 steps.
    PostProgressReset(2 * rows + 1);
    // Has to come before the first walk, since the walks write their extremes into these same
    // rows.
    m_items.Reset(m_kind);
    bool collected = true;
    for (const int section : SectionsOfKind(m_kind))
        if (!CollectSection(section)) {
            collected = false;
            break;
        }
    // A section that fails or is cancelled ends the collection, and the document is then not
    // started.
    const bool written = collected && WriteDocument(span);
    m_outcome = tabulon::FinishTrendExport(progress, collected, written, m_cancel, m_outputPath);
}

// Returns false as soon as one row's walk does, leaving the rest of the section uncollected. Rows
// are read one at a time, so 10 exported rows mean 10 passes over the recording.
bool CTrendExportOptionDlg::CollectSection(int section)
{
    const IQwInfo* info = &m_reader->FileInfo();
    data::QW75_multi_file_reader& records = m_reader->Records();
    const uint32_t n = m_reader->GetFrameCount();
    const int channels = m_layout.channels;
    for (int r = 0; r < Qw75ExportItemConfig::RowCount(section); ++r) {
        tabulon::ItemCfgRow* item = m_items.ItemRow(section, r);
        tabulon::HarmCfgRow* harm = m_items.HarmRow(section, r);
        const Qw75ItemEntry* entry = EntryOfRow(m_items, section, r);
        // Past this test at least one of item and harm is set, because an entry comes from one of
        // them; the code below uses item wherever harm is null.
        if ((item && !item->exported) || (harm && !harm->exported) || !entry)
            continue;
        const std::vector<int> wanted = SlotsOfRow(section, r);
        // Harmonic rows index their points by the position of the order, the other rows by slot.
        Qw75RowPoints points(harm ? tabulon::kExportOrders : tabulon::kExportSlots);
        data::CQwDataContainer container;
        // Made anew for each row and then passed by address for every frame, so what it gathers
        // over the frames of one row does not reach the next.
        data::Qw75UpdateData update = Qw75NormalUpdateData(*info, channels);
        double time = 0;
        // NextRecord goes on from the current position, which the previous row's walk has moved.
        records.Rewind();
        tabulon::TrendFrameWalk walk;
        walk.frames = n;
        walk.cancel = &m_cancel;
        // Returns a reference into the configuration row, not a copy, so the extremes found are
        // still there when WriteDocument fills the table.
        walk.extremes = [item, harm](int s) -> tabulon::ExportExtreme& {
            return harm ? harm->extremes[static_cast<size_t>(s)] : item->extremes[static_cast<size_t>(s)];
        };
        walk.draw = tabulon::DrawInto(points);
        walk.read = [&](uint32_t, tabulon::TrendFrameValues& out) {
            const data::Qw75RecordRef* record = records.NextRecord();
            // A flicker frame takes its place on the time axis even when it cannot be read.
            if (section == kSectionFlicker)
                time += m_secondsPerFrame;
            container.Reset();
            // Outside the flicker section an unreadable frame takes no time: with 0.5 s frames and
            // the second of three unreadable, the third stands at 1.0 s, where a flicker frame
            // would stand at 1.5 s.
            if (!record || !container.Parse(record->data))
                return false;
            if (section != kSectionFlicker)
                time += m_secondsPerFrame;
            const data::Qw75RecordTime& t = record->time;
            out.x = time;
            out.time =
                QwFrameTime{t.year, t.month, t.dayOfWeek, t.day, t.hour, t.minute, t.second, t.milliseconds};
            std::vector<tabulon::TrendSlotValue>& values = out.values;
            // These three sections compute their values through the item catalogue; the others
            // read stored values straight from a data block.
            if (section == kSectionNormal || section == kSectionMotor || section == kSectionHarmonic) {
                data::Qw75ItemRecord probe;
                // Done once per frame and before the slot loop, because update goes into each
                // value call there.
                data::UpdateLowSignalMasks(container, probe, info, &update);
                const data::Qw75FrameContext frame = data::MakeQw75FrameContext(container, info);
                for (const int s : wanted) {
                    data::Qw75ItemRecord one;
                    data::InitQw75Item(entry->function, one);
                    one.ranges.elementCount = channels;
                    one.ranges.groupCount = 3;
                    // The sums follow the recording's own channels, not the seven element slots:
                    // with 6 channels slot 8 (ΣB) becomes index 7. A harmonic row keeps its one
                    // element, and its slots choose the order below.
                    one.index = harm ? harm->element : s < tabulon::kExportElements ? s : channels + s - 7;
                    if (section == kSectionNormal && entry->elementKind == 0)
                        one.index = 0;
                    one.order = harm ? harm->orders[static_cast<size_t>(s)] : -1;
                    std::wstring text, unit;
                    std::optional<double> number;
                    const data::Qw75ValueStatus status =
                        data::GetQw75ItemValueText(frame, update, one, text, unit, number);
                    // An over-range reading is kept as well, provided it comes with a number that
                    // can be plotted.
                    if ((status == data::kQw75Value || status == data::kQw75OverRange) && number &&
                        tabulon::IsPlottableTrendValue(*number))
                        values.push_back({s, *number, text + unit});
                }
            } else {
                // Class 7 serves flicker, 6 both cycle sections and 5 both IEC sections; the casts
                // below depend on this pairing.
                const int dataClass = section == kSectionFlicker                                  ? 7
                                      : section == kSectionCycle || section == kSectionCycleMotor ? 6
                                                                                                  : 5;
                const data::CQwData* block = container.GetData(dataClass);
                // The time has already moved on here, so a frame that parses but lacks the block
                // still takes its place on the axis.
                if (!block)
                    return false;
                for (const int s : wanted) {
                    double v = NAN;
                    const int row = harm ? harm->item : item->item;
                    if (section == kSectionFlicker) {
                        // The stored flicker values lie one ahead of the items: item 0 is read at
                        // index 1.
                        v = ValueAt(static_cast<const data::CQwFlickerData*>(block)->GetFlickerValues(
                                        static_cast<uint32_t>(s)),
                                    row + 1);
                    } else if (section == kSectionCycle) {
                        const auto* cycle = static_cast<const data::CQwCycleData*>(block);
                        // The sum values start at item 4: slot 8 with item 4 reads index 0 of
                        // group 1. Items 0 to 3 give a negative index for a sum, and so NAN.
                        v = s < tabulon::kExportElements
                                ? ValueAt(cycle->GetCycleValues(static_cast<uint32_t>(s)), row)
                                : ValueAt(cycle->GetCycleValuesEx(static_cast<uint32_t>(s - 7)), row - 4);
                    } else if (section == kSectionCycleMotor) {
                        v = ValueAt(static_cast<const data::CQwCycleData*>(block)->GetCycleMotorValues(
                                        static_cast<uint32_t>(s)),
                                    row);
                    } else if (section == kSectionIec) {
                        const auto* iec = static_cast<const data::CQwIECHarmonicData*>(block);
                        // Items 0 to 8 come from the first block and later ones from the second,
                        // where item 9 is index 0.
                        v = row < 9 ? ValueAt(iec->GetStatValues(static_cast<uint32_t>(s)), row)
                                    : ValueAt(iec->GetInterStatValues(static_cast<uint32_t>(s)), row - 9);
                    } else if (section == kSectionSubGroup) {
                        const auto* iec = static_cast<const data::CQwIECHarmonicData*>(block);
                        const auto e = static_cast<uint32_t>(harm->element);
                        const int order = harm->orders[static_cast<size_t>(s)];
                        // Four values are stored for each order: order 3 with item 2 is index 14
                        // of the first block, and item 6 is index 14 of the second.
                        v = row < 4 ? ValueAt(iec->GetSubGroupValues(e), 4 * int64_t{order} + row)
                                    : ValueAt(iec->GetISubGroupValues(e), 4 * int64_t{order} + row - 4);
                    }
                    if (tabulon::IsPlottableTrendValue(v))
                        values.push_back({s, v, tabulon::FixedFourText(v, entry->unit)});
                }
            }
            return true;
        };
        if (!tabulon::WalkTrendFrames(walk))
            return false;
        container.Reset();
        records.Rewind();
        PostProgressStep();
        // The export runs on a worker while the chart belongs to the user-interface thread. The
        // lambda holds this row's points by reference, so the call has to be finished before they
        // go out of scope.
        const std::wstring picture = CaptureOnUiThread([&]() { return OnCaptureItem(section, r, points); });
        if (!picture.empty())
            m_rowPictures[{section, r}] = picture;
        // WriteDocument sizes the table from this count but lists the slots through SlotsOfRow
        // again, so both must see the same choices.
        if (item)
            item->seriesCount = static_cast<int>(wanted.size());
    }
    return true;
}

std::vector<int> CTrendExportOptionDlg::SlotsOfRow(int section, int r) const
{
    // The slots the row reads and reports, bounded by what a row holds and the recording has.
    const tabulon::ItemCfgRow* item = m_items.ItemRow(section, r);
    const tabulon::HarmCfgRow* harm = m_items.HarmRow(section, r);
    const Qw75ItemEntry* entry = EntryOfRow(m_items, section, r);
    const int channels = m_layout.channels;
    std::vector<int> wanted;
    if (!entry || (!item && !harm))
        return wanted;
    // A harmonic row takes all its order positions, whatever the layout.
    if (harm) {
        for (int k = 0; k < tabulon::kExportOrders; ++k)
            wanted.push_back(k);
    } else if (IsMotorSection(section)) {
        for (int m = 0; m < m_layout.motors; ++m)
            if (item->elements[static_cast<size_t>(m)])
                wanted.push_back(m);
    } else if (section == kSectionNormal && entry->elementKind == 0) {
        // Items of element kind 0 have a single value, so slot 0 stands for them whichever
        // elements are ticked.
        wanted.push_back(0);
    } else {
        // An element has to be both ticked and present in the recording.
        for (int e = 0; e < channels; ++e)
            if (item->elements[static_cast<size_t>(e)] && m_layout.present[static_cast<size_t>(e)])
                wanted.push_back(e);
        // Sums are offered for normal items and for cycle items of element kind 1; with two groups
        // their slots are 7 and 8.
        const bool groups =
            section == kSectionNormal || (section == kSectionCycle && entry->elementKind == 1);
        for (int g = 0; groups && g < m_layout.groups; ++g)
            if (item->elements[static_cast<size_t>(tabulon::kExportElements + g)])
                wanted.push_back(tabulon::kExportElements + g);
    }
    return wanted;
}

std::wstring CTrendExportOptionDlg::OnCaptureItem(int section, int r, const Qw75RowPoints& points)
{
    if (!m_row)
        return {};
    const Qw75ItemEntry* entry = EntryOfRow(m_items, section, r);
    const tabulon::HarmCfgRow* harm = m_items.HarmRow(section, r);
    std::vector<tabulon::TrendSeries> series;
    for (size_t s = 0; s < points.size(); ++s) {
        // A slot without points gets no series, so neither its name nor its colour reaches the
        // picture.
        if (points[s].empty())
            continue;
        const int slot = static_cast<int>(s);
        // The sums take the colours right after the recording's channels: with 6 channels ΣA (slot
        // 7) gets colour 6, which no element uses.
        const COLORREF colour =
            !harm && slot >= tabulon::kExportElements
                ? tabulon::TrendSeriesColour(m_layout.channels + slot - tabulon::kExportElements)
                : tabulon::TrendSeriesColour(slot);
        std::wstring name = entry ? entry->name : L"";
        // Element 2 with order 5 adds "3(5)" to the item name.
        name +=
            harm ? SlotText(harm->element) + L"(" + std::to_wstring(harm->orders[s]) + L")" : SlotText(slot);
        // The series points into the caller's vector, which must stay unchanged until the capture
        // returns.
        series.push_back({colour, std::move(name), &points[s]});
    }
    const std::wstring picture = tabulon::CaptureTrendSeries(m_chart, m_row, m_pictures, series);
    // Called even when the capture gave no picture.
    if (m_captured)
        m_captured(section, r);
    return picture;
}

bool CTrendExportOptionDlg::WriteDocument(const tabulon::ExportTimeSpan& span)
{
    tabulon::TrendReportPtr r = tabulon::OpenTrendReport(m_templatePath);
    if (!r)
        return false;
    tabulon::WriteTrendReportCover(*r, Qw75ReportKindTitle(m_kind), m_coverInfo);
    const auto step = [this]() { PostProgressStep(); };
    step();
    for (const int section : SectionsOfKind(m_kind)) {
        // Cancelling is noticed between rows, so a page already begun is completed.
        for (int row = 0; row < Qw75ExportItemConfig::RowCount(section) && !m_cancel; ++row) {
            const tabulon::ItemCfgRow* item = m_items.ItemRow(section, row);
            const tabulon::HarmCfgRow* harm = m_items.HarmRow(section, row);
            const Qw75ItemEntry* entry = EntryOfRow(m_items, section, row);
            // The same test as in CollectSection, so the pages match the rows collected.
            if ((item && !item->exported) || (harm && !harm->exported) || !entry)
                continue;
            std::wstring symbol = entry->name;
            if (section == kSectionHarmonic)
                symbol += std::to_wstring(harm->element + 1) + L"()";
            else if (section == kSectionSubGroup)
                symbol += std::to_wstring(harm->element + 1);
            const int rows = harm ? tabulon::kExportOrders : item->seriesCount;
            report::ReportTable* table =
                tabulon::BeginTrendReportPage(*r, entry->caption, span, rows + 1, symbol);
            int line = 2;
            if (harm)
                for (int k = 0; table && k < tabulon::kExportOrders; ++k) {
                    r->SetCellText(table, line, 1,
                                   std::to_wstring(harm->orders[static_cast<size_t>(k)]) + L"次", false,
                                   true);
                    tabulon::WriteTrendExtremeCells(*r, table, line++,
                                                    harm->extremes[static_cast<size_t>(k)]);
                }
            else
                for (const int s : SlotsOfRow(section, row)) {
                    // Without a table the cells are left out, but the picture and the progress
                    // step still follow.
                    if (!table)
                        break;
                    r->SetCellText(table, line, 1, SlotCaption(section, s), IsMotorSection(section), true);
                    tabulon::WriteTrendExtremeCells(*r, table, line++,
                                                    item->extremes[static_cast<size_t>(s)]);
                }
            const auto found = m_rowPictures.find({section, row});
            if (found != m_rowPictures.end()) {
                // Moves out of the table just filled, so that the picture follows it.
                r->MoveToEnd();
                r->InsertPicture(found->second);
            }
            step();
        }
    }
    // A cancelled export leaves before saving, so this run writes no partial document to the
    // chosen path.
    if (m_cancel)
        return false;
    r->SaveAsDocument(m_outputPath);
    std::error_code ec;
    // Success needs both an empty error text and a file at the path; the error code keeps the file
    // test from throwing.
    return r->ErrorText().empty() &&
           std::filesystem::is_regular_file(QString::fromStdWString(m_outputPath).toStdString(), ec);
}

} // namespace tabulon75
