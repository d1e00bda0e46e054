#pragma once
// The four exported functions through which views create and destroy charts and rows. Every object is
// created and destroyed inside the library; views hold interface pointers only.
#include "chart/Export.h"

namespace chart {
struct RowLayout;
class IViewport;
class IChartform;
class IChartRow;
} // namespace chart

class QWidget;

extern "C" {
// A new chart without a window yet, or null when memory runs out.
PLOTSMITH_API chart::IChartform* CreateChartform();
// Kind 0 makes a wave row, kind 1 a bar row; any other kind gives null.
PLOTSMITH_API chart::IChartRow* CreateChartRow(const wchar_t* name, QWidget* chartWindow, int kind,
                                               const wchar_t* unit, double xStep, int flag);
// Both call the object's Release; null is ignored.
PLOTSMITH_API void DeleteChartform(chart::IViewport* object);
PLOTSMITH_API void DeleteChartRow(chart::IViewport* object);
// For scripted users (demos, tests) that act on a chart as a user would: the layout of the row titled
// `title` on a chart's window (made by IChartform::Create), in the window's coordinates, with the x range
// shown; 0 when the window is no chart's or has no such row.
PLOTSMITH_API int GetChartRowLayout(QWidget* chartWindow, const wchar_t* title, chart::RowLayout* layout);
}
