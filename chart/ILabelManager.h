#pragma once
// Labels a user pins onto a wave row's plot, the manager that owns them and the listener through which
// a view hears of them and supplies their texts.
#include "chart/ChartTypes.h"

#include <vector>

class QPainter;

namespace chart {

enum LabelKind : int {
    LABEL_DOT = 1,       // a dot on a point of a curve
    LABEL_RANGE = 2,     // two vertical lines and their distance
    LABEL_THRESHOLD = 3, // a horizontal line
    LABEL_CHANNEL = 4,   // a vertical cursor listing every channel's value
    LABEL_TWO_POINT = 5, // the distance between the last two clicked points
};

struct DotValues {
    int channel = 0;
    COLORREF colour = 0;
    double x = 0;
    double y = 0;
};

struct RangeValues {
    double first = 0;
    double second = 0;
};

struct TwoPointValues {
    DotValues first;
    DotValues second;
    int secondValid = 0;
};

// The parameters of a label by kind (at most 56 bytes).
union LabelValues {
    DotValues dot;           // kind 1
    RangeValues range;       // kind 2
    double thresholdY;       // kind 3
    double channelX;         // kind 4
    TwoPointValues twoPoint; // kind 5
    LabelValues() : twoPoint() {}
};
static_assert(sizeof(LabelValues) <= 56);

struct LabelText {
    wchar_t lines[10][100] = {};
    int lineCount = 0;
    int tag = 0;
};

struct ChannelValue {
    int channel = 0;
    double value = 0;
    COLORREF colour = 0;
};

// What every mouse operation of a label receives; the wave row builds it.
struct _InfoEx {
    const MouseInfo* mouse = nullptr;
    double y = 0;         // value at the pointer, in the scale of the row's first channel
    double yPerPixel = 0; // value units per pixel, same scale
    POINT pressPoint;     // last left press on the row
};

struct DrawInfo {
    QPainter* hdc = nullptr;
    RECT plot;
    double xMin = 0;
    double xMax = 0;
    double yMin = 0; // the first channel's range; 0 and -1 without channels
    double yMax = -1;
};

// Supplied by the view: edits label values on a double click and formats label texts.
class ILabelValueSetter {
public:
    virtual void EditValues(int kind, int id, double* values, int tag, int flag) = 0;
    // channel is 0 except for channel labels; reason 1 after a double click, else 0.
    virtual void FormatText(int kind, int id, int channel, LabelValues values, LabelText* text,
                            int reason) = 0;
    virtual ~ILabelValueSetter() = default;
};

class ILabelEventListener : public ILabelValueSetter {
public:
    virtual void OnLabelAdded(int kind, int id) = 0;
    // Nonzero allows the removal; a veto counts only for a close-box click.
    virtual int OnLabelRemoving(int kind, int id) = 0;
};

class ILabel;

class ILabelManager {
public:
    // params points at the kind's member of LabelValues; returns the new id or -1.
    virtual int AddLabel(int kind, const void* params, int tag) = 0;
    // Not owned by the caller; null when absent.
    virtual ILabel* GetLabel(int kind, int id) = 0;
    virtual int RemoveLabel(int kind, int id) = 0;
    virtual void RemoveAllLabels() = 0;
    virtual void SetEventListener(ILabelEventListener* listener) = 0;
    virtual void ClearEventListener() = 0;
    virtual void SetAddMode(int kind) = 0;
    virtual void SetLabelsClosable(int closable) = 0;
    virtual void SetMultipleDots(int multiple) = 0;
    virtual void SetKindColor(int kind, COLORREF colour) = 0;
    virtual int GetLabelTag(int kind, int id, int* tag) = 0;
    virtual int SetLabelTag(int kind, int id, int tag) = 0;
    virtual ~ILabelManager() = default;
};

// What labels ask of their row.
class ILabelMediator {
public:
    virtual void GetChannelValuesAt(double x, std::vector<ChannelValue>& out) = 0;
    virtual int GetChannelRange(int channel, double* lo, double* hi) = 0;
    virtual int IsPointOnChannel(int channel, double x, double y) = 0;
    virtual int IsChannelPresent(int channel) = 0;
    virtual COLORREF GetChannelColor(int channel) = 0;
    virtual ~ILabelMediator() = default;
};

// The mouse, cursor and drawing face of the manager and of every label.
class IControl {
public:
    virtual void OnLButtonDown(const _InfoEx& info) = 0;
    virtual void OnLButtonUp(const _InfoEx& info) = 0;
    virtual void OnRButtonDown(const _InfoEx& info) = 0;
    virtual void OnRButtonUp(const _InfoEx& info) = 0;
    // Nonzero asks for a redraw.
    virtual int OnMouseMove(const _InfoEx& info) = 0;
    // Nonzero when handled.
    virtual int OnLButtonDblClk(const _InfoEx& info) = 0;
    // 0 leave the cursor alone, 1 north-south, 2 west-east.
    virtual int GetCursorKind(const _InfoEx& info) = 0;
    virtual int IsCaptured() = 0;
    virtual void Draw(const DrawInfo& info) = 0;
    virtual void Invalidate() = 0;
    virtual ~IControl() = default;
};

class ILabel : public IControl {
public:
    virtual void SetMediator(ILabelMediator* mediator) = 0;
    virtual void SetValueSetter(ILabelValueSetter* setter) = 0;
    virtual void ClearValueSetter() = 0;
    virtual int GetKind() = 0;
    virtual void SetClosable(int closable) = 0;
    virtual int IsClosable() = 0;
    virtual int IsClosed() = 0;
    virtual void SetClosed(int closed) = 0;
    virtual int GetValues(LabelValues* out) = 0;
    virtual int HitCloseBox(const POINT& point) = 0;
    virtual void SetColor(COLORREF colour) = 0;
};

} // namespace chart
