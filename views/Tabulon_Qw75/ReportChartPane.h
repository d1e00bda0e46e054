#pragma once

// What the report displays drawn on one wave row of their own share (the waveform, IEC power-spectrum, IFS
// and CPF charts): the chart, its window and row, the tables they draw from and the frames they load, the
// load of frames x jobs into the row's channels and the steps after a load. The chart goes with the pane,
// its row's label listener let go first.

#include "views/Tabulon_Qw75/ChartTables.h"

#include <functional>
#include <memory>
#include <span>
#include <utility>
#include <vector>

class QWidget;

namespace chart {
class IChartform;
class ILabelEventListener;
class IWaveRow;
} // namespace chart

namespace views {
class ProgressRun;
}

namespace tabulon75 {

namespace parts {
struct ParsedFrame;
struct Point;
} // namespace parts

class ReportChartPane {
public:
    ReportChartPane(const ReportChartPane&) = delete;
    ReportChartPane& operator=(const ReportChartPane&) = delete;

    chart::IChartform* Chart() const { return m_chart; }
    chart::IWaveRow* Row() const { return m_row; }
    QWidget* Window() const { return m_window; }

protected:
    explicit ReportChartPane(Qw75ChartTables& tables);
    virtual ~ReportChartPane();

    // A channel the points of a job go to: its id (none below 0: the points are dropped) and the extents
    // (maximum, minimum) its usable values widen.
    struct ChannelTarget {
        int id = -1;
        double* maximum = nullptr;
        double* minimum = nullptr;
    };
    // One load of frames x jobs of m_source. The worker parses each frame once; a frame that does not
    // carry the load's data is skipped; each job's points of a frame that does are made on the worker
    // (null: nothing for that job and frame) and appended on this thread to the channel target names.
    struct FrameLoad {
        std::vector<int> frames;
        size_t jobs = 0;
        std::function<bool(const parts::ParsedFrame&)> carries;
        std::function<std::shared_ptr<std::vector<parts::Point>>(const parts::ParsedFrame&, int frame,
                                                                 size_t job)>
            points;
        std::function<ChannelTarget(size_t job)> target;
    };
    // Runs load behind the modal analysis progress dialog over frames x jobs steps (one for each job's
    // points handed over); its cancel button stops a cancellable load between jobs. Returns when the worker
    // has been joined, everything it handed over appended.
    void LoadBehindDialog(const FrameLoad& load, bool cancellable);
    // Starts load on a worker of its own, without a dialog, after stopping a load still running; its
    // points are appended as they come, then loaded runs on this thread. A load stopped (StopLoad, a new
    // load, the pane gone) hands nothing more over.
    void LoadInBackground(const FrameLoad& load, std::function<void()> loaded);
    // Stops a background load and waits for its worker; what it handed over and was not yet appended is
    // dropped.
    void StopLoad();
    // Asks a background load to stop and waits for its worker; what it handed over before waits in the
    // window thread's queue.
    void JoinLoad();
    // The x span (lowest, highest) of the points the last load appended; lowest above highest when none.
    std::pair<double, double> LoadedXSpan() const { return m_loadedX; }

    // The steps after a load, each display's own: the y ranges, the x range over what was loaded, the
    // captions from the extents.
    virtual void ApplyYRanges() = 0;
    virtual void FitXRange() = 0;
    virtual void UpdateCaptions() = 0;
    // The channel a load leaves the axis on, and putting the axis on a channel; a display without an axis
    // channel of its own keeps these.
    virtual int FirstChannel() const { return -1; }
    virtual bool SelectAxisChannel(int) { return false; }
    // The tail of every load: y ranges, x range, captions; ShowLoad then puts the axis on the first
    // channel and redraws the chart.
    void ApplyLoad();
    void ShowLoad();

    // Makes the chart and its window (control id, x label format) as a child of parent, with one row of
    // rowName (y unit, x step 0) whose point labels labels words; false when there is a chart already or no
    // parent. The caller sizes the window to the parent once it has set its ranges.
    bool CreatePane(QWidget* parent, int controlId, int xLabelFormat, const wchar_t* rowName,
                    const wchar_t* unit, double rowXStep, chart::ILabelEventListener* labels);
    // The pane's reset: every channel of the row removed and drawn so, the source forgotten.
    void RemoveAllChannels();
    // The row's data and labels cleared, the channels removed and made again for those shown.
    void RenewChannels(std::span<FlickerChannel> channels);

    Qw75ChartTables& m_tables;
    chart::IChartform* m_chart = nullptr;
    chart::IWaveRow* m_row = nullptr;
    QWidget* m_window = nullptr;
    Qw75FrameSource* m_source = nullptr;
    std::vector<int> m_frames;

private:
    void Append(size_t job, const std::shared_ptr<std::vector<parts::Point>>& points, const FrameLoad& load);

    std::pair<double, double> m_loadedX;
    // The background load's run; its receiver is the pane's window.
    std::unique_ptr<views::ProgressRun> m_run;
};

} // namespace tabulon75
