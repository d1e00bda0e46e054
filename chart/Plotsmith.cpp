/*
 * Wraps construction, release and a layout query in functions with C linkage. The kind number
 * picks the concrete row class, while deletion needs only the IViewport interface and so works
 * alike for charts and rows. A layout query goes from the window to the chart behind it.
 */
#include "chart/Plotsmith.h"

#include "chart/ChartformWnd.h"
#include "chart/HistogramRow.h"
#include "chart/WaveRow.h"

#include <new>

// No exception leaves the library: running out of memory gives null.
extern "C" {

chart::IChartform* CreateChartform()
{
    try {
        return new chart::CChartformWnd;
    } catch (...) {
        return nullptr;
    }
}

chart::IChartRow* CreateChartRow(const wchar_t* name, QWidget* chartWindow, int kind, const wchar_t* unit,
                                 double xStep, int flag)
{
    try {
        if (kind == 0)
            return new chart::CWaveRow(name, chartWindow, unit, xStep, flag);
        // xStep is not passed on for this kind.
        if (kind == 1)
            return new chart::CHistogramRow(name, chartWindow, unit, flag);
        return nullptr;
    } catch (...) {
        return nullptr;
    }
}

void DeleteChartform(chart::IViewport* object)
{
    if (object)
        object->Release();
}

void DeleteChartRow(chart::IViewport* object)
{
    if (object)
        object->Release();
}

int GetChartRowLayout(QWidget* chartWindow, const wchar_t* title, chart::RowLayout* layout)
{
    // The cast gives null for a null window as well as for a widget of another class.
    auto* widget = dynamic_cast<chart::detail::ChartformWidget*>(chartWindow);
    if (!widget || !title || !layout)
        return 0;
    return widget->Chart().rowLayoutOf(title, *layout) ? 1 : 0;
}
}
