/*
 * Draws the power spectrum and the IEC bar chart from the module's current frame, and supplies the
 * spectrum's ribbon handlers and the choice lists that edit what both charts show. The view's
 * settings record is the shared state: the ribbon and the choice lists change it, and OnData reads
 * it afresh on each pass. A ribbon change posts a refresh instead of drawing directly. Create has
 * to come before Show and OnData, which do nothing while there is no chart. OnData ignores the
 * item list it is given and builds its own data items from the settings.
 */
#include "views/Overtonelist/strategies/ChartViews.h"

#include "chart/IChartform.h"
#include "chart/IWaveRow.h"
#include "chart/Plotsmith.h"
#include "compat/ui/Ribbon.h"
#include "views/Overtonelist/HarmContainerView.h"
#include "views/Overtonelist/HarmonicModule.h"
#include "views/Overtonelist/Settings.h"
#include "views/Overtonelist/TaskQueue.h"
#include "views/Overtonelist/strategies/ChoiceList.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QWidget>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

namespace overtonelist {

namespace {

constexpr int kChartId = 11211;
constexpr unsigned kMaxSpectrumLines = 1024;
constexpr double kSpectrumStep = 5.0;
enum : int { kStyleCombo = 106, kFillCombo = 107, kScaleCombo = 108, kScaleValuesCheck = 109 };

compat::ui::RibbonControl* RibbonOf(QAction* control)
{
    return compat::ui::RibbonControl::FromAction(control);
}

} // namespace

// A chart from CreateChartform goes back through DeleteChartform, not through a plain delete.
void ChartformDeleter::operator()(chart::IChartform* chart) const
{
    DeleteChartform(chart);
}

// Gives four decimals while the text stays within 10 characters, and exponent form beyond that.
// 230.5 becomes "230.5000"; 100000 would take 11 characters and becomes "1.0000e+05". A value too
// long for the buffer is cut off by the first call, but its length still sends it to the exponent
// form.
QString SpectrumNumberText(double value, bool present)
{
    if (!present)
        return QStringLiteral("---");
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", value);
    if (std::char_traits<char>::length(text) > 10)
        std::snprintf(text, sizeof text, "%.4e", value);
    return QString::fromLatin1(text);
}

PowerSpectrum::PowerSpectrum(CHarmContainerView& view) : ILogic(view)
{
    toolbar = std::make_shared<SpecToolBar>();
}

PowerSpectrum::~PowerSpectrum() = default;

bool PowerSpectrum::Create(QWidget* parent)
{
    // Without a chart the method still reports success, so the other methods test the pointer
    // before they use it.
    m_chart.reset(CreateChartform());
    if (!m_chart)
        return true;
    QWidget* window = m_chart->Create(parent, kChartId, L"", 1);
    if (window)
        window->setObjectName(QStringLiteral("PowerSpectrum"));
    m_row = chart::ToWaveRow(CreateChartRow(L"FFT", window, 0, L"", 0.0, 0));
    if (m_row)
        m_chart->AddRow(m_row);
    m_chart->SetBackColor(0);
    m_chart->SetXLabelFormat(2);
    m_chart->SetAxisFlags(false, 2);
    return true;
}

void PowerSpectrum::Show(bool visible)
{
    if (m_chart && m_chart->GetHwnd())
        m_chart->GetHwnd()->setVisible(visible);
}

// Rebuilds the channels from the settings on every pass, so a changed item, colour or element
// needs no separate update path. With no frame data the channels are still made, but they stay
// empty and their captions show "---" for both extremes.
void PowerSpectrum::OnData(MetaList, bool)
{
    if (!m_chart || !m_row)
        return;
    HarmViewSettings& settings = m_view.Settings();
    m_row->RemoveAllChannels();
    // The chart library calls the joined curve style 1 and the points 0; the bars are its stems.
    m_row->SetDrawMode(settings.spectrumStyle);
    m_row->SetDrawStyle(settings.spectrumFill == 0 ? 1 : 0);
    m_row->SetMode(settings.spectrumScale);
    m_chart->SetAxisFlags(settings.showScaleValues, 1);
    const data::CQwIECHarmonicData* data = m_view.Module().IecData();
    unsigned widest = 0;
    for (SpectrumItem& item : settings.spectrumItems) {
        const int channel = m_row->AddChannel(item.name.c_str(), item.colour, 0.0, -1.0);
        item.channel = channel;
        auto meta = MakeDataItem(kKindPhases);
        meta->element = item.element;
        meta->itemId = item.itemId;
        // The extremes start reversed so that the first value sets both; any records whether they
        // hold real values yet.
        double low = DBL_MAX, high = -DBL_MAX;
        bool any = false;
        if (data) {
            // Capped at 1024 lines, the last sample lies at x = 5 * 1023 = 5115.
            const unsigned n = std::min(GetItemCount(data, meta), kMaxSpectrumLines);
            widest = std::max(widest, n);
            m_row->SetXStep(kSpectrumStep);
            for (unsigned k = 0; k < n; ++k) {
                double v = 0;
                GetItemValue(static_cast<int>(k), data, meta, &v);
                m_row->AddSample(channel, v, kSpectrumStep * k, true, false);
                low = std::min(low, v), high = std::max(high, v);
                any = true;
            }
        }
        const QString unit = FunctionUnit(item.itemId);
        // The caption reads name, function and 1-based element, then the lowest and the highest
        // value with their units. The three arg calls fill the place markers from the lowest
        // number up, so their order matters.
        const QString text =
            QStringLiteral("%1 %2%3 %4%5 %6%7")
                .arg(QString::fromStdWString(item.name), FunctionName(item.itemId))
                .arg(item.element + 1)
                .arg(SpectrumNumberText(low, any), unit, SpectrumNumberText(high, any), unit);
        m_row->SetChannelName(channel, text.toStdWString().c_str());
        // Without a value the range would be reversed: the channel keeps the one it was made with. A channel
        // of one value all along would span nothing and its line could not be placed: it gets room about
        // that value.
        if (any) {
            // Half the span is added on both sides, so the curve fills the middle half of the
            // range: values from 2 to 6 give 0 to 8. A constant 10 gives 5 to 15, and a constant 0
            // gives -1 to 1.
            double half = (high - low) / 2;
            if (!(half > 0))
                half = low != 0 ? std::fabs(low) / 2 : 1.0;
            m_row->SetChannelRange(channel, low - half, high + half);
        }
        // A disabled item is hidden rather than left out, so it keeps its channel and still counts
        // towards the width of the x axis.
        m_row->SetChannelVisible(channel, item.enabled ? 1 : 0);
    }
    // The x axis spans the lines drawn.
    if (widest > 1)
        m_chart->SetXRange(0.0, kSpectrumStep * (widest - 1));
    m_row->Redraw();
}

// Brings the ribbon controls into line with the settings. A control is written only when it
// differs, and a combo box whose list is open is left alone so that the user's choice is not
// moved. The result tells whether the id belongs to this toolbar, even when the control itself is
// absent.
bool IPowerSpecToolBar::OnUpdate(int id, QAction* control, IToolbarCallback*)
{
    HarmViewSettings& settings = m_view.Settings();
    compat::ui::RibbonControl* ribbon = RibbonOf(control);
    switch (id) {
    case kStyleCombo:
    case kFillCombo:
    case kScaleCombo: {
        const int value = id == kStyleCombo  ? settings.spectrumStyle
                          : id == kFillCombo ? settings.spectrumFill
                                             : settings.spectrumScale;
        QComboBox* combo = ribbon ? ribbon->ComboBox() : nullptr;
        if (combo && !IsChoosing(combo) && combo->currentIndex() != value)
            combo->setCurrentIndex(value);
        return true;
    }
    case kScaleValuesCheck: {
        QCheckBox* check = ribbon ? ribbon->CheckBox() : nullptr;
        if (check && check->isChecked() != settings.showScaleValues)
            check->setChecked(settings.showScaleValues);
        return true;
    }
    default:
        return false;
    }
}

bool IPowerSpecToolBar::OnCommand(int id, QAction* control, IToolbarCallback*)
{
    HarmViewSettings& settings = m_view.Settings();
    compat::ui::RibbonControl* ribbon = RibbonOf(control);
    switch (id) {
    case kStyleCombo:
    case kFillCombo:
    case kScaleCombo: {
        QComboBox* combo = ribbon ? ribbon->ComboBox() : nullptr;
        // An index of -1 means nothing is selected; the setting then keeps its value, since the
        // draw calls take it as it stands.
        if (combo && combo->currentIndex() >= 0) {
            int& setting = id == kStyleCombo  ? settings.spectrumStyle
                           : id == kFillCombo ? settings.spectrumFill
                                              : settings.spectrumScale;
            setting = combo->currentIndex();
        }
        break;
    }
    case kScaleValuesCheck:
        // The setting is flipped rather than read from the check box; OnUpdate then brings the box
        // into line with it.
        if (ribbon && ribbon->CheckBox())
            settings.showScaleValues = !settings.showScaleValues;
        break;
    default:
        return false;
    }
    // Reached for the handled ids only, so an id of another toolbar causes no redraw.
    m_view.Tasks().PostRefresh(false, false);
    return true;
}

IHarmDispLogic::IHarmDispLogic(CHarmContainerView& view) : ILogic(view) {}

IHarmDispLogic::~IHarmDispLogic() = default;

bool IHarmDispLogic::Create(QWidget* parent)
{
    m_chart.reset(CreateChartform());
    if (!m_chart)
        return true;
    QWidget* window = m_chart->Create(parent, kChartId, L"", 1);
    if (window)
        window->setObjectName(QStringLiteral("IecBars"));
    const HarmViewSettings& settings = m_view.Settings();
    // Row i of the chart belongs to barItems[i] here and in OnData. A row that could not be made
    // stays null and is skipped in both places.
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        m_rows[i] = chart::ToHistogramRow(CreateChartRow(L"Histogram", window, 1, L"", 0.0, 0));
        if (!m_rows[i])
            continue;
        for (int n = 1; n <= kOrders; ++n)
            m_rows[i]->AddBar(10, 12, settings.barItems[i].colour, std::to_wstring(n).c_str(), 2);
        m_chart->AddRow(m_rows[i]);
    }
    m_chart->SetBackColor(0);
    m_chart->SetAxisFlags(false, 1);
    return true;
}

void IHarmDispLogic::Show(bool visible)
{
    if (m_chart && m_chart->GetHwnd())
        m_chart->GetHwnd()->setVisible(visible);
}

void IHarmDispLogic::OnData(MetaList, bool)
{
    if (!m_chart)
        return;
    const HarmViewSettings& settings = m_view.Settings();
    const data::CQwIECHarmonicData* data = m_view.Module().IecData();
    auto meta = MakeDataItem(kKindBarSubGroups);
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        chart::IHistogramRow* row = m_rows[i];
        if (!row)
            continue;
        const BarItem& bar = settings.barItems[i];
        meta->itemId = bar.itemId;
        meta->element = bar.element;
        row->RemoveAllChannels();
        // The bars went with the channels, so they are made again before any value is set. A bar
        // the data does not reach keeps this colour; the loop below recolours the ones it fills.
        for (int n = 1; n <= kOrders; ++n)
            row->AddBar(10, 12, 0x0000FF, std::to_wstring(n).c_str(), 2);
        row->SetTitle(FunctionName(bar.itemId).toStdWString().c_str());
        if (data) {
            // Row 0 of the block is not drawn, so one row more than kOrders is allowed. Row j
            // fills bar j - 1 and is labelled j: four rows in the block fill bars 0 to 2, labelled
            // 1 to 3.
            const int n = static_cast<int>(std::min<unsigned>(GetItemCount(data, meta), kOrders + 1));
            double low = DBL_MAX, high = -DBL_MAX;
            bool any = false;
            for (int j = 1; j < n && row->IsVisible(); ++j) {
                double v = 0;
                GetItemValue(j, data, meta, &v);
                row->SetBarValues(static_cast<unsigned>(j - 1), v, 0.0, 0);
                row->SetChannelName(j - 1, std::to_wstring(j).c_str());
                row->SetChannelColor(j - 1, bar.colour);
                low = std::min(low, v), high = std::max(high, v);
                any = true;
            }
            // With no value read the row keeps the range it had: the extremes have not moved.
            if (any) {
                // The range is symmetric about zero with half as much again to spare: extremes of
                // -2 and 10 give -15 to 15. If all values are zero the range would be empty, so
                // the old one stays.
                const double a = 1.5 * std::max(std::fabs(low), std::fabs(high));
                if (a > 0)
                    row->SetXRange(-a, a);
            }
        }
        row->SetVisible(bar.enabled ? 1 : 0);
    }
    m_chart->Redraw();
}

LogicPtr MakePowerControlLogic(CHarmContainerView& view)
{
    ChoiceListShape shape;
    shape.treeCaption = QStringLiteral("项");
    shape.rowCaption = QStringLiteral("测量项%1");
    shape.rows = 6;
    shape.testItems = {{QStringLiteral("P"), 16},
                       {QStringLiteral("Q"), 18},
                       {QStringLiteral("S"), 17},
                       {QStringLiteral("φ"), 20}};
    // The binding points straight into the settings record, so an edit through it changes what the
    // spectrum draws on its next pass. The row is not checked against the array, so the row count
    // above must not exceed the six spectrum items.
    shape.bind = [](HarmViewSettings& s, int row) {
        SpectrumItem& t = s.spectrumItems[static_cast<std::size_t>(row)];
        return ChoiceBinding{&t.itemId, &t.element, &t.enabled};
    };
    return std::make_shared<ChoiceList>(view, std::move(shape));
}

LogicPtr MakeHarmControlLogic(CHarmContainerView& view)
{
    ChoiceListShape shape;
    shape.treeCaption = QStringLiteral("柱状图");
    shape.rows = 3;
    shape.testItems = {{QStringLiteral("U"), 14}, {QStringLiteral("I"), 15}};
    // Same arrangement for the bar chart: three rows for the three bar items, with voltage and
    // current as the only choices.
    shape.bind = [](HarmViewSettings& s, int row) {
        BarItem& t = s.barItems[static_cast<std::size_t>(row)];
        return ChoiceBinding{&t.itemId, &t.element, &t.enabled};
    };
    return std::make_shared<ChoiceList>(view, std::move(shape));
}

} // namespace overtonelist
