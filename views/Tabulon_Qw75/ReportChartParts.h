#pragma once

// The pieces the report charts' sources share: label lines, points handed from a load's worker, a frame's
// decoded data objects, the rows' making and the channels' y ranges.

#include "chart/IChartform.h"
#include "chart/ILabelManager.h"
#include "data/CQwDataContainer.h"
#include "data/Qw75Catalogue.h"
#include "data/Qw75UpdateData.h"
#include "views/Tabulon_Qw75/ChartTables.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace chart {
class IWaveRow;
}

namespace tabulon75::parts {

// One value printed with a wide printf format.
std::wstring Format(const wchar_t* format, double v);
// Line `line` of a label's text, cut to its 99 characters.
void SetLine(chart::LabelText* text, int line, const std::wstring& value);

struct Point {
    double y, x;
    bool join;
};
using Points = std::shared_ptr<std::vector<Point>>;

// The frame's data objects, decoded from a copy the worker keeps while it reads them.
struct ParsedFrame {
    std::vector<uint8_t> bytes;
    data::CQwDataContainer container;
    bool ok = false;
    ParsedFrame(Qw75FrameSource& source, int index) : container(data::Qw75FrameLimitsFor(source.Info()))
    {
        bytes = source.Frame(index);
        ok = !bytes.empty() && container.Parse(bytes);
        if (!ok)
            container.Reset();
    }
    template <class T> const T* Get() const { return ok ? container.GetData<T>() : nullptr; }
};

// Whether frame i of the picked frames is not followed by the next frame of the recording.
bool GapAfter(const std::vector<int>& frames, size_t i);

// A report chart's wave row: a click sets a point label (every click a new one when multiple, else the one
// label moves to the clicked point) whose text the listener words; no cursor lines.
chart::IWaveRow* NewRow(const wchar_t* name, QWidget* window, double xStep, bool multiple,
                        chart::ILabelEventListener* listener, int option = 1, const wchar_t* unit = L"");
void ReleaseChart(chart::IChartform* chart, std::initializer_list<chart::IWaveRow*> rows);
void SizeToParent(QWidget* window, QWidget* parent);
// Channel id's y range from its extents (maximum, minimum); 0 .. 1 without usable ones.
void FitRange(chart::IWaveRow* row, int id, double maximum, double minimum);

inline const wchar_t* const kTimePrefixes[] = {L"", L"m", L"u", L"n"};
inline const wchar_t* const kIecLetters[4] = {L"P", L"Q", L"S", L"Phi"};
inline const wchar_t* const kIecUnits[4] = {L"W", L"Var", L"VA", L"°"};

// The waveform chart's quantity letter and unit of wave i (7 the motor), value j.
std::wstring WaveLetter(int i, int j);
std::wstring WaveUnit(int i, int j);

} // namespace tabulon75::parts
