/*
 * Holds the trend settings of a QW750 recording and answers the item list, the captions and the
 * run from them. BindQw75Source sets the reader and the data kind, on which nearly everything else
 * depends; without a reader there are no element choices and no run plan. Edits from the list
 * enter through ApplyTrendListEdit and end in the base's SetTrendProperty, while
 * FillTrendElementCombo and RefreshTrendListCell carry values back into the combos. PlanTrendRun
 * packs the reader and kind into a call of RunQw75TrendAnalysis. Settings are loaded on
 * construction and saved on destruction.
 */
#include "views/Tabulon_Qw75/Qw75TrendModel.h"

#include "app/device/IQwInfo.h"
#include "compat/ui/CPropertyItemCombo.h"
#include "views/Tabulon_Qw75/FileInfo.h"
#include "views/Tabulon_Qw75/Qw75Table.h"
#include "views/Tabulon_Qw75/Qw75TrendRun.h"

#include <QString>

#include <cmath>

namespace tabulon75 {

using tabulon::kTrendCount;

// The path is copied into the delegated call, not moved: the load in the same argument list reads
// it too, and the order in which arguments are evaluated is not fixed.
CQw75Driftline::CQw75Driftline(std::string settingsPath)
    : CQw75Driftline(settingsPath, LoadQw75TrendSettings(settingsPath))
{
}

CQw75Driftline::CQw75Driftline(std::string settingsPath, const Qw75TrendSettings& loaded)
    : CPMDriftline(std::string(), loaded.base), m_qw75Path(std::move(settingsPath)), m_cycle(loaded.cycle),
      m_flicker(loaded.flicker)
{
}

CQw75Driftline::~CQw75Driftline()
{
    // The screens go here rather than in the base's destructor, where virtual calls would no
    // longer reach this class's overrides and its members would be gone.
    for (int n = 0; n < tabulon::kMaxTrendScreens; ++n)
        RemoveTrendScreen(n);
    // A file that cannot be written keeps the earlier one whole.
    SaveQw75TrendSettings(m_qw75Path, Qw75Settings());
}

Qw75TrendSettings CQw75Driftline::Qw75Settings() const
{
    Qw75TrendSettings s;
    s.base = Settings();
    s.cycle = m_cycle;
    s.flicker = m_flicker;
    return s;
}

void CQw75Driftline::BindQw75Source(tabulon::QW75_multi_file_reader* reader)
{
    // A null reader unbinds: the kind falls to 0, and HasTrendRecording turns false with the empty
    // reference.
    m_reader = tabulon::Qw75ReaderRef(reader);
    // The trend data kind is the report kind: 1 normal, 2 IEC harmonic, 3 cycle, 4 FFT (no trend), 5 flicker.
    m_kind = reader ? ReportKindOf(StorageModeOf(reader->FileInfo())) : 0;
}

const std::array<tabulon::OfflineTrendEntry, kTrendCount>* CQw75Driftline::EntriesOf(int kind) const
{
    // Cycle and flicker entries live in this class, the other kinds' in the base. The caller gets
    // a pointer into the live array, not a copy, so it must not outlive the model.
    if (kind == 3)
        return &m_cycle;
    if (kind == 5)
        return &m_flicker;
    return CPMDriftline::EntriesOf(kind);
}

int CQw75Driftline::TrendItemCount(int kind) const
{
    // Only the flicker table's seven rows name an item: a larger one could not be named in the caption.
    return Qw75TrendItemCount(kind);
}

int CQw75Driftline::TrendMaxOrder(int kind) const
{
    return kind == 1 || kind == 2 ? kQw75MaxTrendOrder : 0;
}

bool CQw75Driftline::ItemHasOrders(int kind, int item) const
{
    // For the normal kind the row table decides. For IEC the first eight items have orders, the
    // same ones for which IecValue in the run uses the order.
    if (kind == 1)
        return item >= 0 && item < static_cast<int>(Qw75NormalTrendRows().size()) &&
               Qw75NormalTrendRows()[static_cast<size_t>(item)].hasOrder;
    return kind == 2 && item >= 0 && item < 8;
}

int CQw75Driftline::Channels() const
{
    return m_reader ? static_cast<int>(ShapeOf(m_reader->FileInfo()).elements) : 0;
}

std::wstring CQw75Driftline::ElementText(int index) const
{
    const auto* entries = EntriesOf(m_kind);
    if (!entries)
        return {};
    // The index is not checked here; callers must pass a trend from 0 to kTrendCount - 1.
    const tabulon::OfflineTrendEntry& e = (*entries)[index];
    bool groups = m_kind == 1;
    if (m_kind == 1 && e.item >= 0 && e.item < static_cast<int>(Qw75NormalTrendRows().size()))
        groups = !Qw75NormalTrendRows()[static_cast<size_t>(e.item)].motor;
    if (m_kind == 3)
        groups = Qw75CycleItemType(e.item) == 1;
    // Element numbers from the channel count upwards mean groups, but only for items that have
    // groups. With 4 channels, element 5 reads ΣB, since 5 - 4 = 1. With 1 channel, element 1 of a
    // motor item still reads 2, because it counts motors.
    const int channels = Channels();
    if (!groups || e.element < channels)
        return std::to_wstring(e.element + 1);
    return std::wstring(L"Σ") + static_cast<wchar_t>(L'A' + (e.element - channels));
}

std::wstring CQw75Driftline::ItemText(int index) const
{
    const auto* entries = EntriesOf(m_kind);
    const std::vector<std::wstring> names = Qw75TrendItemNames(m_kind);
    if (!entries || (*entries)[index].item < 0 || (*entries)[index].item >= static_cast<int>(names.size()))
        return {};
    std::wstring name = names[static_cast<size_t>((*entries)[index].item)];
    // OrderText brings its own parentheses, so the empty pair in the name is cut: λ() becomes λ.
    if (const size_t at = name.find(L"()"); at != std::wstring::npos)
        name.erase(at, 2);
    return name;
}

std::wstring CQw75Driftline::OrderText(int index) const
{
    const auto* entries = EntriesOf(m_kind);
    if (!entries || !ItemHasOrders(m_kind, (*entries)[index].item))
        return {};
    return L"(" + std::to_wstring((*entries)[index].order) + L")";
}

std::wstring CQw75Driftline::NoPointCaption() const
{
    // The cycle caption has always read so.
    return m_kind == 3 ? L" min:--- max;---" : L" min:--- max:---";
}

bool CQw75Driftline::PlanTrendRun(tabulon::TrendRunPlan& plan) const
{
    if (!m_reader)
        return false;
    plan.frames = m_reader->GetFrameCount();
    plan.secondsPerFrame = Qw75TrendSecondsPerFrame(m_reader->FileInfo(), m_kind);
    // Every kind's closing report waits until the dialog has taken it.
    plan.sendLast = true;
    // The reader reference and the kind are captured by value, so binding another recording later
    // does not switch a plan already handed out.
    plan.run = [reader = m_reader, kind = m_kind](const std::vector<tabulon::TrendRunEntry>& entries,
                                                  const std::atomic<bool>& cancel,
                                                  tabulon::TrendRunSink& sink) {
        return RunQw75TrendAnalysis(*reader, kind, entries, cancel, sink);
    };
    return true;
}

uint32_t CQw75Driftline::GetTrendProperty(int property, int trend) const
{
    // Integers travel as unsigned values (a screen of -1 as 0xFFFFFFFF).
    const double v = CPMDriftline::GetTrendProperty(property, trend);
    // The step through int64_t matters: converting a negative double straight to an unsigned type
    // is undefined, while -1 as int64_t wraps to 0xFFFFFFFF.
    return static_cast<uint32_t>(static_cast<int64_t>(v));
}

void CQw75Driftline::ApplyTrendListEdit(int source, int kind, int trend, int value)
{
    // The group check covers all trends at once, so the row it came from is ignored; any value but
    // 1 deselects.
    if (source == kTrendFromCheck && kind == compat::ui::kGroupCheckKind) {
        SetTrendProperty(value == 1 ? tabulon::kTrendSelectAll : tabulon::kTrendSelectNone, 0, 1);
        return;
    }
    int property = 0;
    switch (kind) {
    case kTrendShownCell:
        property = tabulon::kTrendShown;
        break;
    case kTrendColourCell:
        property = tabulon::kTrendColour;
        break;
    case kTrendItemCell:
        property = tabulon::kTrendItem;
        break;
    case kTrendElementCell:
        property = tabulon::kTrendElement;
        break;
    case kTrendOrderCell:
        property = tabulon::kTrendOrder;
        break;
    case kTrendScreenCell:
        property = tabulon::kTrendScreen;
        break;
    default:
        return;
    }
    SetTrendProperty(property, trend,
                     property == tabulon::kTrendColour ? static_cast<uint32_t>(value) : value);
}

std::vector<std::pair<std::wstring, int>> CQw75Driftline::ElementChoices(int item) const
{
    std::vector<std::pair<std::wstring, int>> choices;
    if (!m_reader)
        return choices;
    const tabulon::RecordingShape shape = ShapeOf(m_reader->FileInfo());
    // Both flags stay false for IEC, flicker and cycle items of type 0, which therefore offer
    // single elements only.
    bool motors = false, groups = false;
    if (m_kind == 1 && item >= 0 && item < static_cast<int>(Qw75NormalTrendRows().size())) {
        motors = Qw75NormalTrendRows()[static_cast<size_t>(item)].motor;
        groups = !motors;
    } else if (m_kind == 3) {
        motors = Qw75CycleItemType(item) == 2;
        groups = Qw75CycleItemType(item) == 1;
    }
    if (motors) {
        for (uint32_t k = 0; k < shape.motors; ++k)
            choices.emplace_back(L"电机" + std::to_wstring(k + 1), static_cast<int>(k));
        // A motor item on a recording without motors still gets one entry with value 0, so its
        // combo is not left empty.
        if (choices.empty())
            choices.emplace_back(L"无", 0);
        return choices;
    }
    // Absent elements are skipped but the others keep their numbers: with the second of four
    // missing, the values are 0, 2 and 3.
    for (uint32_t i = 0; i < shape.elements; ++i)
        if (i < shape.present.size() && shape.present[i])
            choices.emplace_back(L"单元" + std::to_wstring(i + 1), static_cast<int>(i));
    // Groups are numbered after all elements, present or not: with four elements ΣA is 4 and ΣB is
    // 5, which ElementText turns back into letters.
    if (groups)
        for (uint32_t g = 0; g < shape.groups; ++g)
            choices.emplace_back(std::wstring(L"Σ") + static_cast<wchar_t>(L'A' + g),
                                 static_cast<int>(shape.elements + g));
    return choices;
}

void CQw75Driftline::FillTrendElementCombo(int trend, compat::ui::CPropertyItemCombo* element,
                                           const compat::ui::CPropertyItemCombo* item)
{
    if (!element || !item || !m_reader || trend < 0 || trend >= kTrendCount)
        return;
    element->ClearComboItems();
    // The choices follow the item selected in the combo, so the caller must have set that combo
    // before this call.
    const auto choices = ElementChoices(item->GetSelectedValue());
    for (const auto& [text, value] : choices)
        element->AddComboItem(QString::fromStdWString(text), value);
    // The first choice becomes the trend's element.
    if (!choices.empty()) {
        // Model and combo are set together so that they agree. An element number kept from another
        // item could mean a motor instead of an element, or not be offered at all.
        SetTrendProperty(tabulon::kTrendElement, trend, choices.front().second);
        element->SetSelectedValue(choices.front().second);
    }
    element->ShowComboButton();
}

void CQw75Driftline::RefreshTrendListCell(int trend, int cell, compat::ui::CPropertyItemCombo* combo)
{
    if (!combo || trend < 0 || trend >= kTrendCount)
        return;
    switch (cell) {
    case kTrendItemCell:
        combo->SetSelectedValue(static_cast<int>(GetTrendProperty(tabulon::kTrendItem, trend)));
        return;
    case kTrendScreenCell: {
        int screen = static_cast<int>(GetTrendProperty(tabulon::kTrendScreen, trend));
        // A trend without a screen is spread over the existing ones and the result is stored: with
        // 4 screens, trend 6 goes to screen 6 % 4 = 2.
        if (screen < 0) {
            screen = trend % ScreenCount();
            SetTrendProperty(tabulon::kTrendScreen, trend, screen);
        }
        combo->SetSelectedValue(screen);
        return;
    }
    case kTrendOrderCell: {
        combo->ClearComboItems();
        // The list hands an item edit to the model before it refreshes this cell.
        const bool orders =
            ItemHasOrders(m_kind, static_cast<int>(GetTrendProperty(tabulon::kTrendItem, trend)));
        // An item without orders leaves the list empty and the combo not editable; otherwise order
        // 0 is offered as well.
        if (orders)
            for (int o = 0; o <= kQw75MaxTrendOrder; ++o)
                combo->AddComboItem(QString::number(o), o);
        combo->SetEditable(orders);
        combo->SetSelectedValue(static_cast<int>(GetTrendProperty(tabulon::kTrendOrder, trend)));
        combo->ShowComboButton();
        return;
    }
    default:
        return;
    }
}

} // namespace tabulon75
