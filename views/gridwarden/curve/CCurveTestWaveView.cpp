/*
 * Plots each prompt record as one sample per trace in two charts that share the elapsed time as x.
 * The constructor builds charts, rows and traces once, and their ids stay in use for the life of
 * the view. AddPoints appends the measured values, derives the tolerance band from the shared
 * characteristic curve, then rescales and repaints. A chart or row that could not be created stays
 * null and is skipped by the later steps, so the view then simply shows less.
 */
#include "views/gridwarden/curve/CCurveTestWaveView.h"

#include "chart/IChartform.h"
#include "chart/ILabelManager.h"
#include "chart/IWaveRow.h"
#include "chart/Plotsmith.h"
#include "compat/wintypes.h"
#include "views/gridwarden/core/CharacterCurve.h"
#include "views/gridwarden/core/CurveTestRecords.h"

#include <QResizeEvent>

namespace {

// A chart of the live panes in its pane window: black, grey second colour, 0 to 20 s to start with.
chart::IChartform* MakeChart(QWidget* pane, int id, const wchar_t* unit,
                             gridwarden::WaveLabelEventListener& labels, QWidget*& window,
                             chart::IWaveRow*& row)
{
    chart::IChartform* c = CreateChartform();
    if (!c)
        return nullptr;
    // The chart's window and row go back through the reference parameters; if no chart was made,
    // both keep the null they started with.
    window = c->Create(pane, id, L"", 1);
    c->SetBackColor(0);
    c->SetReserveColor(RGB(128, 128, 128));
    c->SetXRange(0, 20);
    c->SetXLabelFormat(1);
    row = chart::ToWaveRow(CreateChartRow(L"", window, 0, unit, 0.0, 1));
    if (row) {
        c->AddRow(row);
        if (chart::ILabelManager* manager = row->GetLabelManager()) {
            // The manager keeps calling this listener, so it must stay alive until the destructor
            // clears it.
            manager->SetEventListener(&labels);
            manager->SetLabelsClosable(1);
            manager->SetMultipleDots(1);
        }
    }
    if (window) {
        window->setGeometry(pane->rect());
        window->show();
    }
    return c;
}

// Without a row the id is -1, the same as the members' initial value.
int AddTrace(chart::IWaveRow* row, const wchar_t* name, COLORREF colour)
{
    // No range of its own: the row's rescaling sets the scale.
    return row ? row->AddChannel(name, colour, 0.0, -1.0) : -1;
}

// Takes x before y, but AddSample wants y first: a P of 500 at 12 s becomes AddSample(id, 500, 12,
// ...). Swapping them back would plot time upwards.
void Add(chart::IWaveRow* row, int id, double x, double y)
{
    if (row)
        row->AddSample(id, y, x, true, false);
}

} // namespace

CCurveTestWaveView::CCurveTestWaveView(QWidget* parent)
    : QWidget(parent), m_pane1(new QWidget(this)), m_pane2(new QWidget(this))
{
    setObjectName(QStringLiteral("CCurveTestWaveView"));
    m_pane1->setObjectName(QStringLiteral("pane1"));
    m_pane2->setObjectName(QStringLiteral("pane2"));
    CreateCharts();
}

// The order matters. The label listeners are members and die after this body, so the rows must let
// go of them while the rows still exist. The panes, as child widgets, are only deleted later by
// the QWidget base, after the charts.
CCurveTestWaveView::~CCurveTestWaveView()
{
    for (chart::IWaveRow* r : {m_powerRow, m_reactiveRow})
        if (r)
            if (chart::ILabelManager* manager = r->GetLabelManager())
                manager->ClearEventListener();
    // Each chart releases its row.
    if (m_powerChart)
        DeleteChartform(m_powerChart);
    if (m_reactiveChart)
        DeleteChartform(m_reactiveChart);
}

void CCurveTestWaveView::CreateCharts()
{
    // No y unit on this side, because the row mixes W, VA and the dimensionless lambda.
    m_powerLabels.SetUnits(L"s", L"");
    m_powerChart = MakeChart(m_pane1, kPowerChartId, L"", m_powerLabels, m_powerWindow, m_powerRow);
    m_pId = AddTrace(m_powerRow, L" P[W]---", 0x00FF00);
    m_sId = AddTrace(m_powerRow, L" S[VA]---", 0xFF00FF);
    // COLORREF keeps red in the low byte, so 0x00FFFF is yellow.
    m_lambdaId = AddTrace(m_powerRow, L" Lamda---", 0x00FFFF);

    m_reactiveLabels.SetUnits(L"s", L"var");
    m_reactiveChart =
        MakeChart(m_pane2, kReactiveChartId, L"var", m_reactiveLabels, m_reactiveWindow, m_reactiveRow);
    m_qCharId = AddTrace(m_reactiveRow, L"Q--特征线", 0xFF00FF);
    m_qUpperId = AddTrace(m_reactiveRow, L"Q--上限", 0xFFFF00);
    m_qLowerId = AddTrace(m_reactiveRow, L"Q--下限", 0x780FFF);
    m_qId = AddTrace(m_reactiveRow, L"Q--测量值", 0x00FF00);
}

void CCurveTestWaveView::AddPoints(const CurvePromptInfo& info, const CurveTestSettings& settings)
{
    const double x = info.elapsedSeconds;
    Add(m_powerRow, m_pId, x, info.P);
    Add(m_powerRow, m_sId, x, info.S);
    Add(m_powerRow, m_lambdaId, x, info.lambda);
    Add(m_reactiveRow, m_qId, x, info.Q);
    double qChar = 0;
    double lambdaChar = 0;
    // The lookup also yields the characteristic lambda, which is not drawn here. With a
    // characteristic Q of 100 and a deviation of 20 the band runs from 80 to 120. Where the lookup
    // fails, the three traces get no sample at this x, while the measured Q is already added.
    if (CharacterCurve::Instance().Lookup(settings.maxPower, info.P, qChar, lambdaChar)) {
        Add(m_reactiveRow, m_qCharId, x, qChar);
        Add(m_reactiveRow, m_qUpperId, x, qChar + settings.qDeviation);
        Add(m_reactiveRow, m_qLowerId, x, qChar - settings.qDeviation);
    }
    Redraw();
}

void CCurveTestWaveView::Redraw()
{
    for (chart::IChartform* c : {m_powerChart, m_reactiveChart}) {
        if (!c)
            continue;
        c->UpdateRows();
        c->UpdateScale();
        c->Redraw();
    }
}

// Empties the rows but keeps the traces, so the stored ids remain valid for the next AddPoints,
// which also does the rescaling.
void CCurveTestWaveView::ClearData()
{
    for (chart::IWaveRow* r : {m_powerRow, m_reactiveRow})
        if (r)
            r->ClearAllData();
    for (chart::IChartform* c : {m_powerChart, m_reactiveChart})
        if (c)
            c->Redraw();
}

void CCurveTestWaveView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Integer division: a width of 801 gives two panes of 400 and leaves one pixel column free.
    // The panes must be placed before their rect() is read for the chart windows.
    const int half = event->size().width() / 2;
    const int h = event->size().height();
    m_pane1->setGeometry(0, 0, half, h);
    m_pane2->setGeometry(half, 0, half, h);
    if (m_powerWindow)
        m_powerWindow->setGeometry(m_pane1->rect());
    if (m_reactiveWindow)
        m_reactiveWindow->setGeometry(m_pane2->rect());
}
