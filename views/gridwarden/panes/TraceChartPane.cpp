/*
 * Hosts a chart window with one row of traces inside a Qt widget and addresses each trace by its
 * position in the constructor's list. The constructor turns positions into channel ids, which
 * later calls look up after a range check. Adding a point draws nothing, so a subclass can add
 * many and then call UpdateAndRedraw once. Without a chart the id list stays empty and these calls
 * do nothing.
 */
#include "views/gridwarden/panes/TraceChartPane.h"

#include "chart/IChartform.h"
#include "chart/ILabelManager.h"
#include "chart/IWaveRow.h"
#include "chart/Plotsmith.h"

#include <QResizeEvent>

TraceChartPane::TraceChartPane(const std::wstring& unit, std::vector<Trace> traces, QWidget* parent)
    : QWidget(parent), m_traces(std::move(traces))
{
    m_chart = CreateChartform();
    if (!m_chart)
        return;
    m_chartWindow = m_chart->Create(this, kChartId, L"", 1);
    m_chart->SetBackColor(0);
    m_chart->SetReserveColor(RGB(128, 128, 128));
    m_chart->SetXRange(0, 20);
    m_chart->SetXLabelFormat(1);
    m_row = chart::ToWaveRow(CreateChartRow(L"", m_chartWindow, 0, unit.c_str(), 0.0, 1));
    m_labels.SetUnits(L"s", unit);
    if (m_row) {
        m_chart->AddRow(m_row);
        if (chart::ILabelManager* labels = m_row->GetLabelManager()) {
            labels->SetEventListener(&m_labels);
            labels->SetLabelsClosable(1);
            labels->SetMultipleDots(1);
        }
        // No fixed value range: each trace scales with its data.
        for (const Trace& t : m_traces)
            m_ids.push_back(m_row->AddChannel(t.name.c_str(), t.colour, 0.0, -1.0));
    }
    m_shown.assign(m_traces.size(), true);
    if (m_chartWindow) {
        m_chartWindow->setGeometry(rect());
        m_chartWindow->show();
    }
    m_chart->Redraw();
}

TraceChartPane::~TraceChartPane()
{
    // This body runs before the members are destroyed, so m_labels, whose address the row's label
    // manager holds, outlives the chart.
    if (m_chart)
        DeleteChartform(m_chart); // the chart releases its row
}

void TraceChartPane::ShowTrace(int index, bool shown)
{
    // m_ids is filled only when m_row exists, so this check also keeps a null m_row from being
    // used.
    if (index < 0 || index >= static_cast<int>(m_ids.size()))
        return;
    m_row->SetChannelVisible(m_ids[static_cast<std::size_t>(index)], shown ? 1 : 0);
    m_shown[static_cast<std::size_t>(index)] = shown;
}

bool TraceChartPane::traceShown(int index) const
{
    return index >= 0 && index < static_cast<int>(m_shown.size()) && m_shown[static_cast<std::size_t>(index)];
}

void TraceChartPane::ClearData()
{
    if (m_row)
        m_row->ClearAllData();
    if (m_chart)
        m_chart->Redraw();
}

int TraceChartPane::sampleCount(int index) const
{
    if (!m_row || index < 0 || index >= static_cast<int>(m_ids.size()))
        return 0;
    return m_row->GetSampleCount(m_ids[static_cast<std::size_t>(index)]);
}

void TraceChartPane::AddPoint(int index, double x, double y)
{
    // AddSample takes the y value first, then x.
    if (m_row && index >= 0 && index < static_cast<int>(m_ids.size()))
        m_row->AddSample(m_ids[static_cast<std::size_t>(index)], y, x, true, false);
}

void TraceChartPane::UpdateAndRedraw(bool rescale)
{
    if (!m_chart)
        return;
    if (rescale)
        m_chart->UpdateScale();
    m_chart->UpdateRows();
    m_chart->Redraw();
}

void TraceChartPane::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // rect() starts at (0, 0) and already has the new size here, so the chart fills the pane.
    if (m_chartWindow)
        m_chartWindow->setGeometry(rect());
}
