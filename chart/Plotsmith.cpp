#include "chart/Plotsmith.h"

#include "chart/ChartformWnd.h"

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

chart::IChartRow* CreateChartRow(const wchar_t*, QWidget*, int, const wchar_t*, double, int)
{
    return nullptr;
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
}
