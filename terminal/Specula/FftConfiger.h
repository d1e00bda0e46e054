#pragma once

// The FFT display's settings: four traces (source, graph, label, colour, zoom, number chart), the graph
// format, points and window, display range, vertical scale, drawing options, two cursors and, through the
// trigger it owns, the trigger settings. Loaded from and saved to the host's store, section "Specula", and
// the source of what the graphs derive from the settings and the measurement record (frequencies, full
// scales, units, source names). The module reads and changes settings only through IFftConfiger.
// User-interface thread.

#include "terminal/HardwareTrigger.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CQwInfoWrapper;
class DisplayConfiger;
struct DisplayHostTable;

// A trace's source: 0 none, 1 U, 2 I, 3 P, 4 Q (of element `element`), 5 speed, 6 torque, 7 ΣP, 8 ΣQ (of
// wiring group `element`).
struct FftSource {
    std::int32_t function = 1;
    std::uint32_t element = 0;
};

struct FftTrace {
    FftSource source;
    std::int32_t shown = 1;
    std::string label;
    std::int32_t graph = 0;
    std::uint32_t colour = 0; // 0x00BBGGRR
    double zoom = 0;
    std::int32_t chart = 0;
};

struct FftCursor {
    std::int32_t trace = 0;
    std::uint32_t position = 0; // spectral line
};

// Operations on a trace i return 0 and change nothing when i is not below the trace count.
class IFftConfiger {
public:
    static constexpr std::size_t kMaxLabel = 128; // characters

    virtual ~IFftConfiger() = default;
    virtual int SetStore(DisplayConfiger* store) = 0;
    virtual int Load() = 0;
    virtual int Save() = 0;
    virtual int GetElementCount() = 0;
    virtual int GetGroupCount() = 0;
    virtual int InitTraces(std::uint32_t n) = 0;
    virtual std::uint32_t GetTraceCount() = 0;
    virtual int ClearTraces() = 0;
    virtual bool IsTraceIndex(std::uint32_t i) = 0;
    virtual int SetTraceGraph(std::uint32_t i, std::int32_t graph) = 0;
    virtual int GetTraceGraph(std::uint32_t i, std::int32_t* graph) = 0;
    virtual int SetTraceShown(std::uint32_t i, std::int32_t shown) = 0;
    virtual int GetTraceShown(std::uint32_t i, std::int32_t* shown) = 0;
    virtual int SetTraceSource(std::uint32_t i, std::int32_t function, std::uint32_t element) = 0;
    virtual int SetTraceSourceIndex(std::uint32_t i, std::uint32_t index) = 0;
    virtual int GetTraceSource(std::uint32_t i, FftSource* source) = 0;
    virtual int GetTraceSourceIndex(std::uint32_t i, std::uint32_t* index) = 0;
    virtual int SetTraceLabel(std::uint32_t i, const std::string& label) = 0;
    virtual int SetTraceLabelText(std::uint32_t i, const char* label) = 0;
    virtual int GetTraceLabel(std::uint32_t i, std::string* label) = 0;
    virtual int GetTraceLabelText(std::uint32_t i, char* buffer, std::uint32_t* size) = 0;
    virtual int SetTraceColour(std::uint32_t i, std::uint32_t colour) = 0;
    virtual int GetTraceColour(std::uint32_t i, std::uint32_t* colour) = 0;
    virtual int SetTraceZoom(std::uint32_t i, double zoom) = 0;
    virtual int GetTraceZoom(std::uint32_t i, double* zoom) = 0;
    virtual int SetTraceChart(std::uint32_t i, std::int32_t chart) = 0;
    virtual int GetTraceChart(std::uint32_t i, std::int32_t* chart) = 0;
    virtual int GetTraceTop(std::uint32_t i, double* top) = 0;
    virtual int GetTraceBottom(std::uint32_t i, double* bottom) = 0;
    virtual int GetTraceUnit(std::uint32_t i, std::string* unit) = 0;
    virtual int GetAuxFlag() = 0;
    virtual int SetFormat(std::int32_t format) = 0;
    virtual std::int32_t GetFormat() = 0;
    virtual int TakeFormatChanged() = 0;
    virtual int SetPoints(std::int32_t points) = 0;
    virtual std::int32_t GetPoints() = 0;
    virtual int GetPointCount() = 0;
    virtual int SetWindow(std::int32_t window) = 0;
    virtual std::int32_t GetWindow() = 0;
    virtual int SetDisplayRange(std::uint32_t start, std::uint32_t end) = 0;
    virtual int GetDisplayRange(std::uint32_t* start, std::uint32_t* end) = 0;
    virtual int SetVerticalScale(std::int32_t scale) = 0;
    virtual std::int32_t GetVerticalScale() = 0;
    virtual double GetEndFrequency() = 0;
    virtual double GetStartFrequency() = 0;
    virtual int GetXUnit(std::string* unit) = 0;
    virtual int SetTriggerMode(std::int32_t mode) = 0;
    virtual std::int32_t GetTriggerMode() = 0;
    virtual int SetTriggerSource(std::int32_t source) = 0;
    virtual std::int32_t GetTriggerSource() = 0;
    virtual int SetTriggerSlope(std::int32_t slope) = 0;
    virtual std::int32_t GetTriggerSlope() = 0;
    virtual int SetTriggerLevel(float level) = 0;
    virtual float GetTriggerLevel() = 0;
    virtual int SetInterpolation(std::int32_t value) = 0;
    virtual std::int32_t GetInterpolation() = 0;
    virtual int SetGraticule(std::int32_t value) = 0;
    virtual std::int32_t GetGraticule() = 0;
    virtual int SetScaleValue(std::int32_t value) = 0;
    virtual std::int32_t GetScaleValue() = 0;
    virtual int SetSpectrumType(std::int32_t value) = 0;
    virtual std::int32_t GetSpectrumType() = 0;
    virtual int SetCursorShow(std::int32_t value) = 0;
    virtual std::int32_t GetCursorShow() = 0;
    virtual int SetCursorTrace(std::uint32_t cursor, std::int32_t trace) = 0;
    virtual int GetCursorTrace(std::uint32_t cursor, std::int32_t* trace) = 0;
    virtual int SetCursorPos(std::uint32_t cursor, std::uint32_t position) = 0;
    virtual int GetCursorPos(std::uint32_t cursor, std::uint32_t* position) = 0;
    virtual int CountShownInGraph(std::int32_t graph) = 0;
    virtual int FirstShownInGraph(std::int32_t graph) = 0;
    virtual int GetGraphChart(std::int32_t graph) = 0;
    virtual int GetEffectiveChart(std::uint32_t i) = 0;
    virtual CQwHardwareTrigger* GetTrigger() = 0;
};

// Graphs of a format: 1 gives 2, 2 and 3 give 4, any other value 1.
int GraphsOfFormat(std::int32_t format);
// "U1", "I3", "Speed", "Torque", "PΣA", "QΣB"; empty for function 0 or an unknown one.
std::string FftSourceName(const FftSource& source);
// The flat numbering of the source dialog over E elements and G groups: U, I, P, Q of element e are 4e to
// 4e + 3, speed 4E, torque 4E + 1, ΣP and ΣQ of group g 4E + 2 + 2g and 4E + 3 + 2g; an index at or above
// 4E + 2G + 2 is function 0.
FftSource FftSourceOfIndex(std::uint32_t index, std::uint32_t elements, std::uint32_t groups);
std::uint32_t FftIndexOfSource(const FftSource& source, std::uint32_t elements);

// One trace's stored text: shown, function, element, label, graph, colour, zoom, chart, one blank apart.
// A label holding a blank, a quote or a backslash (or an empty one) is written in double quotes with '"'
// and '\' escaped, so that it reads back whole; any other label is written as it stands, as texts written
// before were.
std::string FormatTraceText(const FftTrace& trace);
// Reads a stored text into trace: the fields in order, up to the first that is missing or unreadable (the
// rest keep their values). A label token that opens a quote without closing it is taken as it stands.
void ParseTraceText(const std::string& text, FftTrace& trace);

class CFftConfiger final : public IFftConfiger {
public:
    static constexpr std::uint32_t kDefaultColours[4] = {0x4195FC, 0x0DF2A8, 0xE3DE06, 0xFF68D1};

    // record may be null (no element or group counts, no full scales or units); host gives the trigger
    // its entries, clock its time (the system's tick count when empty).
    CFftConfiger(const CQwInfoWrapper* record, const DisplayHostTable* host,
                 CQwHardwareTrigger::Clock clock = {});

    // Copies format, traces, the counts and options from the trace count to cursor show, the cursors and
    // the auxiliary flag; neither the trigger settings nor the format-changed flag.
    static void CopyFrom(const CFftConfiger& source, CFftConfiger& destination);

    int SetStore(DisplayConfiger* store) override;
    int Load() override;
    int Save() override;
    int GetElementCount() override;
    int GetGroupCount() override;
    int InitTraces(std::uint32_t n) override;
    std::uint32_t GetTraceCount() override { return m_traceCount; }
    int ClearTraces() override;
    bool IsTraceIndex(std::uint32_t i) override { return i < m_traceCount && i < m_traces.size(); }
    int SetTraceGraph(std::uint32_t i, std::int32_t graph) override;
    int GetTraceGraph(std::uint32_t i, std::int32_t* graph) override;
    int SetTraceShown(std::uint32_t i, std::int32_t shown) override;
    int GetTraceShown(std::uint32_t i, std::int32_t* shown) override;
    int SetTraceSource(std::uint32_t i, std::int32_t function, std::uint32_t element) override;
    int SetTraceSourceIndex(std::uint32_t i, std::uint32_t index) override;
    int GetTraceSource(std::uint32_t i, FftSource* source) override;
    int GetTraceSourceIndex(std::uint32_t i, std::uint32_t* index) override;
    int SetTraceLabel(std::uint32_t i, const std::string& label) override;
    int SetTraceLabelText(std::uint32_t i, const char* label) override;
    int GetTraceLabel(std::uint32_t i, std::string* label) override;
    int GetTraceLabelText(std::uint32_t i, char* buffer, std::uint32_t* size) override;
    int SetTraceColour(std::uint32_t i, std::uint32_t colour) override;
    int GetTraceColour(std::uint32_t i, std::uint32_t* colour) override;
    int SetTraceZoom(std::uint32_t i, double zoom) override;
    int GetTraceZoom(std::uint32_t i, double* zoom) override;
    int SetTraceChart(std::uint32_t i, std::int32_t chart) override;
    int GetTraceChart(std::uint32_t i, std::int32_t* chart) override;
    int GetTraceTop(std::uint32_t i, double* top) override;
    int GetTraceBottom(std::uint32_t i, double* bottom) override;
    int GetTraceUnit(std::uint32_t i, std::string* unit) override;
    int GetAuxFlag() override { return m_aux; }
    int SetFormat(std::int32_t format) override;
    std::int32_t GetFormat() override { return m_format; }
    int TakeFormatChanged() override;
    int SetPoints(std::int32_t points) override;
    std::int32_t GetPoints() override { return m_points; }
    int GetPointCount() override { return m_points == 1 ? 100000 : 10000; }
    int SetWindow(std::int32_t window) override;
    std::int32_t GetWindow() override { return m_window; }
    int SetDisplayRange(std::uint32_t start, std::uint32_t end) override;
    int GetDisplayRange(std::uint32_t* start, std::uint32_t* end) override;
    int SetVerticalScale(std::int32_t scale) override { return m_vertical = scale, 1; }
    std::int32_t GetVerticalScale() override { return m_vertical; }
    double GetEndFrequency() override { return m_rangeEnd * 100000.0 / GetPointCount(); }
    double GetStartFrequency() override { return m_rangeStart * 100000.0 / GetPointCount(); }
    int GetXUnit(std::string* unit) override;
    int SetTriggerMode(std::int32_t mode) override;
    std::int32_t GetTriggerMode() override;
    int SetTriggerSource(std::int32_t source) override;
    std::int32_t GetTriggerSource() override;
    int SetTriggerSlope(std::int32_t slope) override;
    std::int32_t GetTriggerSlope() override;
    int SetTriggerLevel(float level) override;
    float GetTriggerLevel() override;
    int SetInterpolation(std::int32_t value) override { return m_interpolation = value, 1; }
    std::int32_t GetInterpolation() override { return m_interpolation; }
    int SetGraticule(std::int32_t value) override;
    std::int32_t GetGraticule() override { return m_graticule; }
    int SetScaleValue(std::int32_t value) override { return m_scaleValue = value, 1; }
    std::int32_t GetScaleValue() override { return m_scaleValue; }
    int SetSpectrumType(std::int32_t value) override;
    std::int32_t GetSpectrumType() override { return m_spectrumType; }
    int SetCursorShow(std::int32_t value) override { return m_cursorShow = value, 1; }
    std::int32_t GetCursorShow() override { return m_cursorShow; }
    int SetCursorTrace(std::uint32_t cursor, std::int32_t trace) override;
    int GetCursorTrace(std::uint32_t cursor, std::int32_t* trace) override;
    int SetCursorPos(std::uint32_t cursor, std::uint32_t position) override;
    int GetCursorPos(std::uint32_t cursor, std::uint32_t* position) override;
    int CountShownInGraph(std::int32_t graph) override;
    int FirstShownInGraph(std::int32_t graph) override;
    int GetGraphChart(std::int32_t graph) override;
    int GetEffectiveChart(std::uint32_t i) override;
    CQwHardwareTrigger* GetTrigger() override { return m_trigger.get(); }

private:
    double fullScale(const FftSource& source) const;

    const CQwInfoWrapper* m_record;
    std::shared_ptr<CQwHardwareTrigger> m_trigger;
    DisplayConfiger* m_store = nullptr;
    std::int32_t m_format = 0;
    std::vector<FftTrace> m_traces;
    std::uint32_t m_traceCount = 0;
    std::int32_t m_points = 0;
    std::int32_t m_window = 0;
    std::uint32_t m_rangeStart = 0;
    std::uint32_t m_rangeEnd = 10000;
    std::int32_t m_vertical = 0;
    std::int32_t m_interpolation = 0;
    std::int32_t m_graticule = 0;
    std::int32_t m_scaleValue = 1;
    std::int32_t m_spectrumType = 0;
    std::int32_t m_cursorShow = 0;
    std::vector<FftCursor> m_cursors = std::vector<FftCursor>(2);
    std::int32_t m_aux = 1;
    std::int32_t m_formatChanged = 0;
};

// What a cursor read-out shows for a value v the trace gives at the cursor: v itself on a linear scale or
// without settings; on a logarithmic one v is a linear position between the bottom Y and the top X of the
// trace that cursor C1 follows (both cursors use it), shown as Y x (X / Y)^((v - Y) / (X - Y)). Without
// that trace's range (no record) v itself.
double LogCursorValue(IFftConfiger* settings, double v);
