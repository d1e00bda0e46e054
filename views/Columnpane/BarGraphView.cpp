/*
 * Draws the latest measurement frame as bars, one chart row per shown strip. A frame passes from
 * OnMeasureData through HandOver to a queued Refresh, which writes values into existing bars. A
 * setting that alters the rows themselves (orders, quantity, visibility) goes through BuildRows,
 * which recreates them and ends in Refresh, while element and colour changes keep the rows. The
 * order lists in the ribbon follow later: ChooseStart and ChooseEnd mark the opposite list stale,
 * and OnUpdate refills it.
 */
#include "views/Columnpane/BarGraphView.h"

#include "app/scpi/PmMeasureData.h"
#include "app/sdk/IDevice.h"
#include "app/sdk/IPMDevController.h"
#include "chart/IChartRow.h"
#include "chart/IChartform.h"
#include "chart/IWaveRow.h"
#include "chart/Plotsmith.h"
#include "compat/ui/Ribbon.h"
#include "views/Columnpane/BarGraphCtrl.h"
#include "views/Columnpane/BarGraphRibbon.h"
#include "views/host/ViewParts.h"
#include "views/host/PluginApp.h"

#include <QAction>
#include <QComboBox>
#include <QMetaObject>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace columnpane {

// The position in this array is the strip's quantity number and the combo box's index, while
// column addresses the harmonic table; the two differ for the angles (PhiI is entry 3, column 6).
// SetStripQuantity's limit of 5 must match the array's size.
const std::array<Quantity, 5>& Quantities()
{
    static const std::array<Quantity, 5> q = {{{L"U", L"U[V]", L"V", 0},
                                               {L"I", L"I[A]", L"A", 1},
                                               {L"P", L"P[W]", L"W", 2},
                                               {L"PhiI", L"PhiI[°]", L"°", 6},
                                               {L"PhiU", L"PhiU[°]", L"°", 5}}};
    return q;
}

bool IsSpecialValue(double v)
{
    // The tolerance is relative, about 1e31 here: wide enough for a mark rounded to single
    // precision, yet far below the 1e35 or more between neighbouring marks. NaN and infinity match
    // none of them, so Refresh tests for those separately.
    for (double mark : {9.91e37, 9.9e37, 9.89e37, 9.88e37, 9.87e37, 9.86e37})
        if (std::fabs(v - mark) <= 1e-7 * mark)
            return true;
    return false;
}

ColumnpaneImpl::ColumnpaneImpl()
{
    m_strips[0] = {1, 0, 0, 0, RGB(255, 0, 0)};
    m_strips[1] = {1, 1, 1, 1, RGB(255, 255, 0)};
    m_strips[2] = {1, 2, 2, 2, RGB(0, 255, 169)};
    SetUpChart();
    BuildRows();
}

ColumnpaneImpl::~ColumnpaneImpl()
{
    // The device keeps delivering to its views while it reads for another one: this pane leaves its list
    // (the host added the pane's view part through the view and never takes it off).
    m_run.Leave(static_cast<IAnalysis*>(this));
    if (m_chart)
        DeleteChartform(m_chart);
}

bool ColumnpaneImpl::QueryInterface(int id, void** out)
{
    // Each entry is cast to the base its id promises before the address leaves as a void*: with
    // several base classes the addresses can differ, and a caller cannot correct that afterwards.
    LivePane* self = this;
    return views::AnswerPart(id, out,
                             {{IID_SELF, self},
                              {IID_DEV_CONTROLLER, self},
                              {IID_PM_VIEW, static_cast<IPMView*>(this)},
                              {IID_VIEW, static_cast<IAnalysis*>(this)},
                              {IID_ANALYSIS, static_cast<IAnalysis*>(this)},
                              {IID_TOOLBAR, static_cast<IToolbar*>(this)}});
}

void ColumnpaneImpl::SetControlPane(QWidget* control)
{
    LivePane::SetControlPane(control);
    // Any other kind of widget leaves m_ctrl null, and the code that updates the pane then skips
    // it.
    m_ctrl = dynamic_cast<BarGraphCtrl*>(control);
}

void ColumnpaneImpl::SetUpChart()
{
    m_chart = CreateChartform();
    if (!m_chart)
        return;
    QWidget* window = m_chart->Create(this, 123456, L"", 1);
    if (window)
        window->setObjectName(QStringLiteral("HarmonicBars"));
    m_chart->SetXLabelFormat(1);
    m_chart->SetBackColor(0);
    m_chart->SetAxisFlags(0, 1);
    m_chart->SetXRange(-100, 5000);
    m_chart->SetZoomFlags(0, 1);
}

void ColumnpaneImpl::AssignIndices()
{
    int next = 0;
    // Places are counted over the shown strips only: with the middle one hidden the indices become
    // 0, -1, 1.
    for (Strip& s : m_strips)
        s.index = s.shown ? next++ : -1;
}

// Recreates the rows from the settings. m_rows is indexed by strip, not by place on the chart, and
// a hidden strip or a row that could not be created leaves null there, which users of m_rows must
// test for.
void ColumnpaneImpl::BuildRows()
{
    if (!m_chart)
        return;
    // Rows taken off the chart are no longer the chart's to release.
    m_chart->RemoveAllRows();
    for (chart::IHistogramRow*& row : m_rows)
        if (row) {
            DeleteChartRow(row);
            row = nullptr;
        }
    for (int k = 0; k < 3; ++k) {
        const Strip& s = m_strips[k];
        if (!s.shown)
            continue;
        const Quantity& q = Quantities()[s.quantity];
        auto* row = chart::ToHistogramRow(CreateChartRow(q.label, m_chart->GetHwnd(), 1, L"", 0.0, 1));
        if (!row)
            continue;
        row->SetUnit(q.unit);
        // Both ends are included, so orders 1 to 50 give 50 bars, and bar j stands for order
        // m_start + j. Refresh and SetStripColour count on this, so a change of orders has to
        // rebuild the rows. The values here are placeholders.
        for (int n = m_start; n <= m_end; ++n)
            row->AddBar(10, 8, s.colour, std::to_wstring(n).c_str(), 2);
        row->SetXRange(-50, 50);
        m_chart->AddRow(row);
        m_rows[k] = row;
    }
    Refresh();
}

void ColumnpaneImpl::Refresh()
{
    Utility::SmartPtr<qw40::MeasureData> frame;
    {
        // Only the pointer is copied under the lock; drawing goes on without it, so the
        // acquisition thread does not wait for a redraw.
        std::lock_guard hold(m_frameLock);
        frame = m_frame;
    }
    if (!frame || !m_chart) {
        // Without a frame the chart is still redrawn, so that rows just rebuilt or removed show.
        if (m_chart)
            m_chart->Redraw();
        return;
    }
    for (int k = 0; k < 3; ++k) {
        const Strip& s = m_strips[k];
        chart::IHistogramRow* row = m_rows[k];
        if (!s.shown || !row)
            continue;
        const int bars = m_end - m_start + 1;
        // An element the device or the frame does not have draws zeros instead of keeping old
        // bars. On a one-element device this applies to strips set to element 1 or 2.
        if (s.element >= m_elements || s.element < 0 ||
            static_cast<size_t>(s.element) >= frame->harmonics.size()) {
            for (int j = 0; j < bars; ++j)
                row->SetBarValues(static_cast<unsigned>(j), 0, 0, 0);
            continue;
        }
        const auto& table = frame->harmonics[static_cast<size_t>(s.element)].table;
        const int column = Quantities()[s.quantity].column;
        double largest = 0, smallest = -0.0;
        for (int j = 0; j < bars; ++j) {
            const int n = m_start + j;
            // Order n is in table row n - 1; orders past the table's end draw as 0.
            double v = n - 1 < qw40::kHarmonicRows
                           ? table[static_cast<size_t>(n - 1)][static_cast<size_t>(column)]
                           : 0;
            // Cleared before the maximum is taken, since a single mark near 1e38 would flatten all
            // the real bars.
            if (IsSpecialValue(v) || !std::isfinite(v))
                v = 0;
            row->SetBarValues(static_cast<unsigned>(j), v, 0, 0);
            row->SetBarLabelPosition(static_cast<unsigned>(j), v >= 1e-6 ? 2 : 0);
            largest = std::max(largest, v);
            if (v < 0)
                smallest = std::min(smallest, v);
        }
        if (m_autoHeight) {
            double& top = m_range[k][0];
            double& bottom = m_range[k][1];
            // The top gets a margin of a tenth of the span and moves only when the new value
            // differs by more than a tenth of the old one, so the scale does not jitter. From 0, a
            // largest bar of 100 sets the top to 110 and the bottom to -11; a following 105 asks
            // for 115.5, only 5.5 away, and the top stays at 110.
            const double candidate = largest + (largest - smallest) / 10;
            if (std::fabs(candidate - top) > std::fabs(top) / 10)
                top = candidate;
            bottom = smallest - (top - smallest) / 10;
            // With all bars at zero, top and bottom coincide; a fixed range replaces the empty
            // one.
            if (std::fabs(top - bottom) < 1e-7)
                row->SetXRange(-50, 50);
            else
                row->SetXRange(bottom, top);
        }
    }
    m_chart->Redraw();
}

void ColumnpaneImpl::resizeEvent(QResizeEvent* event)
{
    LivePane::resizeEvent(event);
    // The chart window is sized by hand here to cover the whole pane.
    if (m_chart && m_chart->GetHwnd())
        m_chart->GetHwnd()->setGeometry(rect());
}

void ColumnpaneImpl::LeaveDevice()
{
    m_run.Leave(nullptr);
}

void ColumnpaneImpl::SetSource(void* source)
{
    auto* device = static_cast<IDevice*>(source);
    m_controller = nullptr;
    // Attach comes before the null test, so the live run also learns that the source is gone.
    // Model and element count then keep their last values.
    m_run.Attach(device, {});
    if (!device)
        return;
    m_controller = sdk::QueryAs<IPMDevController>(device, IID_DEV_CONTROLLER);
    m_model = device->GetModel();
    m_elements =
        (m_model == L"QW45" || m_model == L"QW43" || m_model == L"QW46" || m_model == L"QW46H") ? 3 : 1;
    // Build reads the model and the element count, so both must be set first.
    if (m_ctrl)
        m_ctrl->Build();
    Refresh();
}

void ColumnpaneImpl::OnMeasureData(const Utility::SmartPtr<qw40::MeasureData>& data)
{
    if (data)
        m_run.Handle([&] { HandOver(data); });
}

void ColumnpaneImpl::HandOver(const Utility::SmartPtr<qw40::MeasureData>& data)
{
    {
        std::lock_guard hold(m_frameLock);
        // The frame is replaced, not queued: if two arrive before the window thread gets to them,
        // both posted refreshes draw the second.
        m_frame = data;
    }
    // Having this as the context object makes the call run on the pane's thread, and Qt drops
    // calls still pending when the pane is destroyed.
    QMetaObject::invokeMethod(
        this, [this] { Refresh(); }, Qt::QueuedConnection);
}

void ColumnpaneImpl::StartMeasure()
{
    m_run.Start();
}

void ColumnpaneImpl::StopView()
{
    m_run.StopView();
}

void ColumnpaneImpl::StopMeasure()
{
    m_run.StopMeasure();
}

// Keeps at least ten orders in view by pushing the end up when needed: with orders 1 to 20, start
// 15 moves the end to 24. The limit of 41 keeps the pushed end within 50. False means nothing
// changed.
bool ColumnpaneImpl::ChooseStart(int start)
{
    if (start == m_start)
        return true;
    if (start < 1 || start > 41)
        return false;
    if (m_end - start < 9 || m_end < start)
        m_end = std::max(start + 9, 10);
    m_start = start;
    m_endStale = true;
    BuildRows();
    return true;
}

// Unlike ChooseStart, this refuses an end too close to the start instead of moving the start: with
// start 15, end 23 is refused and 24 accepted.
bool ColumnpaneImpl::ChooseEnd(int end)
{
    if (end == m_end)
        return true;
    if (end < 10 || end > 50 || end - m_start < 9)
        return false;
    m_end = end;
    m_startStale = true;
    BuildRows();
    return true;
}

void ColumnpaneImpl::ShowStrip(int k, bool shown)
{
    m_strips[k].shown = shown ? 1 : 0;
    AssignIndices();
    BuildRows();
}

void ColumnpaneImpl::SetStripColour(int k, COLORREF colour)
{
    m_strips[k].colour = colour;
    // Recolours the existing bars, which keep their values; a rebuild would create them anew.
    for (int s = 0; s < 3; ++s)
        if (m_rows[s])
            for (int j = 0; j <= m_end - m_start; ++j)
                m_rows[s]->SetChannelColor(j, m_strips[s].colour);
    if (m_chart)
        m_chart->Redraw();
}

void ColumnpaneImpl::SetStripQuantity(int k, int quantity)
{
    if (quantity < 0 || quantity >= 5 || quantity == m_strips[k].quantity)
        return;
    m_strips[k].quantity = quantity;
    // Label and unit are given when a row is created, so a new quantity needs a rebuild. A hidden
    // strip just remembers it until ShowStrip builds its row.
    if (m_strips[k].shown)
        BuildRows();
}

void ColumnpaneImpl::SetStripElement(int k, int element)
{
    m_strips[k].element = element;
    // The element only selects which table is read, so the rows can stay.
    Refresh();
}

void ColumnpaneImpl::OnCommand(int id, void*, IToolbarCallback* bars)
{
    QAction* control = bars ? bars->FindControl(id) : nullptr;
    switch (id) {
    case kStart:
        StartMeasure();
        break;
    case kStop:
        StopView();
        break;
    case kStartOrder:
        // The start list begins at 1, so the order is the index plus one. A refused choice puts
        // the list back on the current start.
        if (QComboBox* list = views::RibbonComboBox(control); list && !ChooseStart(list->currentIndex() + 1))
            list->setCurrentIndex(m_start - 1);
        break;
    case kEndOrder:
        if (QComboBox* list = views::RibbonComboBox(control)) {
            // The end list's first entry varies but its last is 50, so the order is counted from
            // the end: with 14 to 50 listed (37 entries), index 0 gives 0 + 51 - 37 = 14.
            const int end = list->currentIndex() + 51 - list->count();
            if (!ChooseEnd(end))
                list->setCurrentIndex(list->findText(QString::number(m_end)));
        }
        break;
    case kAutoHeight:
        // Takes effect at the next Refresh; once off, a row keeps the range it last had.
        m_autoHeight = m_autoHeight ? 0 : 1;
        break;
    default:
        // A strip's colour gallery: the picked cell's value is the colour itself.
        if (id >= kFirstGallery && id < kFirstGallery + kGalleries) {
            const auto* gallery = compat::ui::RibbonControl::FromAction(control);
            if (!gallery || gallery->SelectedGalleryItem() < 0)
                break;
            const int k = id - kFirstGallery;
            SetStripColour(k, static_cast<COLORREF>(gallery->SelectedGalleryItem()));
            if (m_ctrl)
                m_ctrl->ShowColour(k);
        }
        break;
    }
}

void ColumnpaneImpl::OnUpdate(shell::CommandUpdate* update, IToolbarCallback* bars)
{
    if (!update)
        return;
    QAction* control = bars ? bars->FindControl(update->id) : nullptr;
    if (views::UpdateStartStop(*update, IsRunning()))
        return;
    switch (update->id) {
    case kAutoHeight:
        update->SetCheck(m_autoHeight);
        break;
    case kStartOrder:
        // Refilled only on the first update or after the end order changed, not at each update.
        // The first fill offers all of 1 to 41; later ones stop nine below the end, so end 20
        // offers 1 to 11.
        if (QComboBox* list = views::RibbonComboBox(control); list && (!m_startFilled || m_startStale)) {
            list->clear();
            const int last = m_startFilled ? std::min(m_end - 9, 41) : 41;
            for (int n = 1; n <= last; ++n)
                list->addItem(QString::number(n));
            list->setCurrentIndex(m_start - 1);
            m_startFilled = true;
            m_startStale = false;
        }
        break;
    case kEndOrder:
        if (QComboBox* list = views::RibbonComboBox(control); list && (!m_endFilled || m_endStale)) {
            list->clear();
            // Mirrors the start list: after the first fill it begins nine above the start, so the
            // entries offered are ones ChooseEnd accepts.
            const int first = m_endFilled ? std::max(m_start + 9, 10) : 10;
            for (int n = first; n <= 50; ++n)
                list->addItem(QString::number(n));
            const int at = list->findText(QString::number(m_end));
            list->setCurrentIndex(at < 0 ? 0 : at);
            m_endFilled = true;
            m_endStale = false;
        }
        break;
    default:
        break;
    }
}

} // namespace columnpane
