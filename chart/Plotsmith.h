#pragma once
// The four exported functions through which views create and destroy charts and rows. Every object is
// created and destroyed inside the library; views hold interface pointers only.
#include "chart/Export.h"

namespace chart {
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
}
