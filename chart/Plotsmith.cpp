#include "chart/Plotsmith.h"

extern "C" {

chart::IChartform* CreateChartform()
{
    return nullptr;
}

chart::IChartRow* CreateChartRow(const wchar_t*, QWidget*, int, const wchar_t*, double, int)
{
    return nullptr;
}

void DeleteChartform(chart::IViewport*) {}

void DeleteChartRow(chart::IViewport*) {}
}
