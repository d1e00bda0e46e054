#pragma once
// The wave row: channels of x/y samples plotted against the chart's shared x range, each channel with
// its own value range. Channels are addressed by id (stable while the channel exists).
#include "chart/IChartRow.h"
#include "chart/IWaveData.h"

namespace chart {

class ILabelManager;
class IStaticTextManager;

class IWaveRow : public IChartRow {
public:
    virtual int SetChannelRange(int id, double lo, double hi) = 0;
    virtual int GetChannelRange(int id, double* lo, double* hi) = 0;
    virtual double GetChannelDuration(int id) = 0;
    // The longest duration of the channels ids[0..count) that have a sample, taken in that order as
    // std::max(longest, duration) from none; none when no channel given has a sample. One call for what a
    // chart that follows its traces asks of every trace at every frame.
    virtual double GetLongestDuration(const int* ids, int count, double none) = 0;
    // A negative id gives the extent over every channel with samples.
    virtual double GetFirstX(int id) = 0;
    virtual double GetLastX(int id) = 0;
    virtual int AddSample(int id, double y, double x, bool valid, bool redraw) = 0;
    virtual int GetSample(int id, unsigned index, double* x, double* y) = 0;
    virtual int GetNearestSample(int id, double x, double* sx, double* sy) = 0;
    virtual int GetSampleCount(int id) = 0;
    // Returns the new channel's id, -1 while frozen.
    virtual int AddChannel(const wchar_t* name, COLORREF colour, double lo, double hi) = 0;
    virtual int RemoveChannel(int id) = 0;
    virtual void ShowHotPoint(int show) = 0;
    virtual int GetHotPoint(double* x, double* y) = 0;
    virtual int SetHotPointFormat(const wchar_t* format, int length) = 0;
    virtual int SetChannelVisible(int id, int visible) = 0;
    virtual void SetXStep(double step) = 0;
    virtual int GetXStep(double* step) = 0;
    virtual int SetChannelLineWidth(int id, int width) = 0;
    virtual int GetChannelLineWidth(int id, int* width) = 0;
    virtual int SetChannelSelected(int id, int selected) = 0;
    virtual int IsChannelSelected(int id) = 0;
    virtual int GetCursorKind(const MouseInfo* info) = 0;
    virtual ILabelManager* GetLabelManager() = 0;
    virtual int GetChannelId(int index) = 0;
    virtual int HasChannel(int id) = 0;
    virtual int SetChannelData(int id, WaveDataPtr data) = 0;
    virtual int ReplaceChannelData(int id, WaveDataPtr data) = 0;
    virtual int RecalcExtents(int id) = 0;
    virtual void SetSelectMode(unsigned mode) = 0;
    virtual unsigned GetSelectMode() = 0;
    virtual int GetSelectedChannels(int* ids, int max) = 0;
    // 0 every sample a dot, nonzero lines.
    virtual void SetDrawStyle(int style) = 0;
    virtual int GetDrawStyle() = 0;
    virtual int FitChannel(int id) = 0;
    virtual IStaticTextManager* GetStaticTextManager() = 0;
    virtual void SetChannelVisibleAt(unsigned index, int visible) = 0;
    virtual int IsChannelVisibleAt(unsigned index) = 0;
    virtual void SetTopChannel(int index) = 0;
    virtual void ClearTopChannel() = 0;
    // params points at the kind's member of LabelValues (see ILabelManager::AddLabel).
    virtual int AddLabel(int kind, const void* params) = 0;
    virtual int RemoveLabel(int kind, int id) = 0;
    virtual int GetChannelLabelX(int kind, int id, double* x) = 0;
    virtual void SetChannelLabelX(int kind, int id, double x) = 0;
    virtual int GetDrawMode() = 0;
    // 0 polylines, 1 stems.
    virtual void SetDrawMode(int mode) = 0;
    virtual int SetAxisChannel(int enable, int id) = 0;

protected:
    ~IWaveRow() = default;
};

// The row kinds share IChartRow; IsBarRow tells them apart, so the cast needs no run-time type data.
inline IWaveRow* ToWaveRow(IChartRow* row)
{
    return row && !row->IsBarRow() ? static_cast<IWaveRow*>(row) : nullptr;
}

inline IHistogramRow* ToHistogramRow(IChartRow* row)
{
    return row && row->IsBarRow() ? static_cast<IHistogramRow*>(row) : nullptr;
}

} // namespace chart
