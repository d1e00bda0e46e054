/*
 * Draws measured points over the characteristic curve in a single chart with two traces. The view
 * observes the shared curve and rebuilds the characteristic trace on each update, leaving the test
 * trace alone. Measured points arrive one at a time through AddTestPoint, which uses the trace's
 * own sample count to tell whether a row is new. If the chart or its row cannot be created, the
 * drawing methods do nothing.
 */
#include "views/gridwarden/curve/CureCompareWaveView.h"

#include "chart/IChartform.h"
#include "chart/ILabelManager.h"
#include "chart/IStaticTextManager.h"
#include "chart/IWaveRow.h"
#include "chart/Plotsmith.h"
#include "compat/wintypes.h"
#include "views/gridwarden/core/CurveTestRecords.h"

#include <QResizeEvent>

#include <cwchar>

namespace {

// Used both when a trace is first made and when it is replaced, so a replacement looks the same.
constexpr COLORREF kTestColour = 0x00FF00;
constexpr COLORREF kCurveColour = 0xFF00FF;

} // namespace

CureCompareWaveView::CureCompareWaveView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CureCompareWaveView"));
    m_chart = CreateChartform();
    if (m_chart) {
        m_window = m_chart->Create(this, kChartId, L"", 1);
        m_chart->SetBackColor(0);
        m_chart->SetReserveColor(RGB(128, 128, 128));
        m_chart->SetXRange(0, 20);
        m_row = chart::ToWaveRow(CreateChartRow(L"Lamda", m_window, 0, L"", 0.0, 1));
        if (m_row) {
            m_chart->AddRow(m_row);
            if (chart::ILabelManager* manager = m_row->GetLabelManager()) {
                manager->SetEventListener(&m_labels);
                manager->SetLabelsClosable(1);
                manager->SetMultipleDots(1);
            }
            if (chart::IStaticTextManager* texts = m_row->GetStaticTextManager()) {
                // The x quantity, bottom right of the plot.
                chart::StaticTextLines caption;
                // The text has seven characters, so wcsncpy terminates it and fills the rest of
                // the 99 with zeros.
                std::wcsncpy(caption.lines[0], L"P/PEMax", 99);
                caption.lineCount = 1;
                texts->SetText(caption, 8);
                texts->SetColor(8, 0xFFFFFF);
                texts->SetAlignment(8, 2);
            }
        }
        m_chart->SetXLabelFormat(0);
        if (m_row)
            m_testId = m_row->AddChannel(L"测试曲线---", kTestColour, 0.0, -1.0);
        if (m_window) {
            m_window->setGeometry(rect());
            m_window->show();
        }
    }
    DrawCharacteristic();
    // Comes last, so a curve update can only reach a view whose chart and traces are set up.
    CharacterCurve::Instance().AddObserver(this);
}

CureCompareWaveView::~CureCompareWaveView()
{
    // Leaves the curve first: an update arriving after the chart is deleted would draw into a
    // freed row. The label listener is a member, so it too is detached while the row still exists.
    CharacterCurve::Instance().RemoveObserver(this);
    if (m_row)
        if (chart::ILabelManager* manager = m_row->GetLabelManager())
            manager->ClearEventListener();
    if (m_chart)
        DeleteChartform(m_chart); // the chart releases its row
}

void CureCompareWaveView::DrawCharacteristic()
{
    if (!m_row)
        return;
    // An id of -1 is refused by the row and changes nothing.
    m_row->RemoveChannel(m_characteristicId);
    // The replacement gets its own id, which must be stored so that the next update removes this
    // trace. An empty curve leaves an empty trace.
    m_characteristicId = m_row->AddChannel(L"特征曲线---", kCurveColour, 0.0, -1.0);
    for (const CurvePoint& p : CharacterCurve::Instance().points())
        m_row->AddSample(m_characteristicId, p.y, p.x, true, false);
    // No null check is needed: a row exists only if the chart does.
    m_chart->UpdateScale();
    m_chart->UpdateRows();
    m_chart->Redraw();
}

void CureCompareWaveView::AddTestPoint(const CurvePromptInfo* info, double maxPower)
{
    if (!info || !m_row || info->rowCount <= 0)
        return;
    // One sample stands for one finished row, so a record with 3 rows is ignored once the trace
    // holds 3 samples. Repeated notifications between rows therefore add nothing.
    if (info->rowCount == m_row->GetSampleCount(m_testId))
        return;
    const std::size_t i = static_cast<std::size_t>(info->rowCount - 1);
    if (i >= info->rows.size())
        return;
    const CurveTestRow& row = info->rows[i];
    // y comes first: lambda is the height and the power ratio the x, so 250 W of a maximum of 500
    // W lands at 0.5.
    m_row->AddSample(m_testId, row.lambda, row.P / maxPower, true, false);
    Redraw();
}

void CureCompareWaveView::ClearTestCurve()
{
    if (!m_row)
        return;
    // The fresh trace has no samples, which also restarts the count comparison in AddTestPoint, so
    // the first row of a new run is accepted.
    m_row->RemoveChannel(m_testId);
    m_testId = m_row->AddChannel(L"测试曲线---", kTestColour, 0.0, -1.0);
    Redraw();
}

void CureCompareWaveView::Redraw()
{
    if (!m_chart)
        return;
    // Lets a P/PEMax beyond the first x range move the range.
    m_chart->UpdateScale();
    m_chart->UpdateRows();
    m_chart->Redraw();
}

void CureCompareWaveView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The chart window is not in a layout and has to be fitted by hand on every resize.
    if (m_window)
        m_window->setGeometry(rect());
}
