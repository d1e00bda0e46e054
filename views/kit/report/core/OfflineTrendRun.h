#pragma once

// The offline trend's items and its analysis run: the 133 items of a normal recording (each a function of
// the measurement catalogue, some with harmonic orders) and the 25 of an IEC harmonic recording (read
// straight from the frame's IEC tables), how one frame gives each drawn trend its point, and the walk over
// every frame of a recording. The run touches no chart: it hands its points to a sink in batches, which
// the view applies to its rows on the user-interface thread. No Qt.

#include "views/kit/report/core/OfflineTrendSettings.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QwInfo;
class QW_DATA_EX;
struct QW_FRAME;

namespace tabulon {

class QW_multi_file_reader;

struct NormalTrendItem {
    const wchar_t* name; // "()" marks where the order goes
    int function;        // row of the measurement catalogue
    bool hasOrder;       // orders 0 to 128
};

struct IecTrendItem {
    const wchar_t* name;
    const wchar_t* unit;
    bool hasOrder; // orders 0 to 256
};

ORVIX_EXPORT const std::array<NormalTrendItem, kNormalTrendItems>& NormalTrendItems();
ORVIX_EXPORT const std::array<IecTrendItem, kIecTrendItems>& IecTrendItems();

// 1 normal (storage modes 0 to 11), 2 IEC harmonic (131), 0 otherwise or without information.
ORVIX_EXPORT int TrendDataKind(const QwInfo* info);

// Seconds each frame advances the trend: the frame interval, or 0.2 s for an IEC harmonic recording.
ORVIX_EXPORT double TrendSecondsPerFrame(const QwInfo* info);

// The x span of a run: five frames more than the recording holds.
ORVIX_EXPORT double TrendSpanSeconds(uint32_t frames, double msPerFrame);

// True for a finite value within +-9.999e12; otherwise v becomes 0 and the answer is false.
ORVIX_EXPORT bool IsPlottableTrendValue(double& v);

// The value of IEC item `item` of element e (order k where the item has orders) in the frame's IEC
// tables; false without the table or when the value cannot be drawn.
ORVIX_EXPORT bool ReadIecTrendValue(const QW_DATA_EX* ex, int e, int item, int k, double& value);

// What a trend needs from the model for a run.
struct TrendRunEntry {
    int trend = 0;
    int element = 0;
    int item = 0;
    int order = 0;
};

// The unit a normal recording's trend points are plotted in. Base: the item's base unit (the numeric
// report view). FirstPrefix: the SI prefix the item's text had at its first valid point, kept for every
// later point of that curve, so 1.500 kW plots 1.5 and a later 999 W 0.999 (the inverter test view, whose
// users read the curves in the unit the instrument showed). IEC harmonic values have no prefix.
enum class TrendUnits { Base, FirstPrefix };

struct TrendPoint {
    int trend;
    double y; // in the item's base unit, or in the first point's prefix of it (TrendUnits::FirstPrefix)
    double x; // s from the first frame
};

// The run's reports, in this order: Started once with the frame count, Frame after each frame, then
// Points with every batch (the last batch before Finished or Stopped), then Finished or Stopped.
class TrendRunSink {
public:
    virtual ~TrendRunSink() = default;
    virtual void Started(uint32_t frames) = 0;
    virtual void Frame() = 0;
    // units[trend]: the unit of the trend's points (set for the trends of the run; with
    // TrendUnits::FirstPrefix a trend's prefix is set with the batch of its first point).
    virtual void Points(std::vector<TrendPoint> points,
                        const std::array<std::wstring, kTrendCount>& units) = 0;
    virtual void Finished() = 0;
    virtual void Stopped() = 0;
};

// Frames per batch of points handed to the sink.
constexpr uint32_t kTrendBatchFrames = 200;

// A run's points on their way to its sink: Frame after every frame, the points gathered so far after every
// kTrendBatchFrames frames (nothing while there are none), the rest before the end, then Finished or
// Stopped. units is the run's, read at each hand-over.
class ORVIX_EXPORT TrendBatches {
public:
    TrendBatches(TrendRunSink& sink, const std::array<std::wstring, kTrendCount>& units)
        : m_sink(sink), m_units(units)
    {
    }
    void Add(const TrendPoint& point) { m_points.push_back(point); }
    // After frame n (0 for the first).
    void FrameDone(uint32_t n);
    // The points not handed over yet.
    void HandRest();
    // Finished or Stopped; returns finished.
    bool End(bool finished);

private:
    TrendRunSink& m_sink;
    const std::array<std::wstring, kTrendCount>& m_units;
    std::vector<TrendPoint> m_points;
};

// Walks every frame of the reader from the first (rewinding before and after) and gives each entry one
// point per frame at which its value is valid; a frame the reader cannot deliver gives no point and does
// not advance the time, a value that is not valid leaves a gap of one frame. Stops before the next frame
// once cancel is set. Returns true when every frame was walked.
ORVIX_EXPORT bool RunTrendAnalysis(QW_multi_file_reader& reader, const std::vector<TrendRunEntry>& entries,
                                   const std::atomic<bool>& cancel, TrendRunSink& sink,
                                   TrendUnits units = TrendUnits::Base);

} // namespace tabulon
