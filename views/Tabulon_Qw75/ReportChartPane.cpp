#include "views/Tabulon_Qw75/ReportChartPane.h"

#include "chart/IWaveRow.h"
#include "chart/Plotsmith.h"
#include "views/Tabulon_Qw75/ReportChartParts.h"
#include "views/Tabulon_Qw75/ReportCharts.h"

#include <QWidget>

#include <cwchar>

namespace tabulon75 {

namespace parts {

std::wstring Format(const wchar_t* format, double v)
{
    wchar_t text[128];
    std::swprintf(text, 128, format, v);
    return text;
}

void SetLine(chart::LabelText* text, int line, const std::wstring& value)
{
    std::wcsncpy(text->lines[line], value.c_str(), 99);
    text->lines[line][99] = 0;
}

bool GapAfter(const std::vector<int>& frames, size_t i)
{
    return !(i + 1 < frames.size() && frames[i + 1] == frames[i] + 1);
}

chart::IWaveRow* NewRow(const wchar_t* name, QWidget* window, double xStep, bool multiple,
                        chart::ILabelEventListener* listener, int option, const wchar_t* unit)
{
    chart::IWaveRow* row = chart::ToWaveRow(CreateChartRow(name, window, 0, unit, xStep, option));
    if (row) {
        if (chart::ILabelManager* labels = row->GetLabelManager()) {
            labels->SetAddMode(chart::LABEL_DOT);
            labels->SetMultipleDots(multiple ? 1 : 0);
            labels->SetEventListener(listener);
        }
        row->EnableCursors(0);
    }
    return row;
}

void ReleaseChart(chart::IChartform* chart, std::initializer_list<chart::IWaveRow*> rows)
{
    for (chart::IWaveRow* row : rows)
        if (row)
            if (chart::ILabelManager* labels = row->GetLabelManager())
                labels->ClearEventListener();
    if (chart)
        DeleteChartform(chart);
}

void SizeToParent(QWidget* window, QWidget* parent)
{
    if (window && parent) {
        window->setGeometry(parent->rect());
        window->show();
    }
}

void FitRange(chart::IWaveRow* row, int id, double maximum, double minimum)
{
    double lo = 0, hi = 0;
    if (!row || id < 0)
        return;
    if (!IsUsable(maximum) || !IsUsable(minimum) || !row->GetChannelRange(id, &lo, &hi)) {
        row->SetChannelRange(id, 0, 1);
        return;
    }
    const auto [a, b] = FitChannelRange(maximum, minimum, lo, hi);
    row->SetChannelRange(id, a, b);
}

std::wstring WaveLetter(int i, int j)
{
    if (i == 7)
        return j == 0 ? L"Speed" : L"Torque";
    return j == 0 ? L"U" : L"I";
}

std::wstring WaveUnit(int i, int j)
{
    if (i == 7)
        return j == 0 ? L"rpm" : L"Nm";
    return j == 0 ? L"V" : L"A";
}

} // namespace parts

ReportChartPane::~ReportChartPane()
{
    parts::ReleaseChart(m_chart, {m_row});
}

bool ReportChartPane::CreatePane(QWidget* parent, int controlId, int xLabelFormat, const wchar_t* rowName,
                                 const wchar_t* unit, double rowXStep, chart::ILabelEventListener* labels)
{
    if (m_chart || !parent)
        return false;
    m_chart = CreateChartform();
    if (!m_chart)
        return false;
    m_window = m_chart->Create(parent, controlId, L"", 1);
    m_chart->SetXLabelFormat(xLabelFormat);
    m_chart->SetBackColor(0);
    m_row = parts::NewRow(rowName, m_window, rowXStep, false, labels, 1, unit);
    if (m_row) {
        m_row->SetXStep(0);
        m_chart->AddRow(m_row);
    }
    return true;
}

void ReportChartPane::RemoveAllChannels()
{
    if (m_row) {
        m_row->RemoveAllChannels();
        m_row->Redraw();
    }
    m_source = nullptr;
}

void ReportChartPane::RenewChannels(std::span<FlickerChannel> channels)
{
    m_row->ClearAllData();
    if (chart::ILabelManager* labels = m_row->GetLabelManager())
        labels->RemoveAllLabels();
    for (FlickerChannel& c : channels) {
        if (c.id >= 0)
            m_row->RemoveChannel(c.id);
        c.id = -1;
        if (c.shown)
            c.id = m_row->AddChannel(c.caption.c_str(), c.colour, 0, -1);
    }
}

} // namespace tabulon75
