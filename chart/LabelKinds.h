/*
 * Gives the label manager one base type, LabelBase, over the concrete labels, so it can hand out
 * identity, collaborators, closable state and colour without knowing the kind. Mouse events,
 * cursor queries and draws then arrive through the same virtual calls. Most classes keep their
 * text in a LabelTextBox, whose pressed flag feeds IsCaptured and whose closed flag feeds
 * IsClosed; the manager polls both to choose the label a press belongs to and to drop finished
 * ones. DotStatLabel is built from two DotLabel members and a StatisticLabel, and derives part of
 * its own state from them.
 */
#pragma once
// The five label kinds a wave row's label manager creates: channel cursor, dot, threshold line, range
// and two-point label. Labels keep their positions in data units and compute pixels at every draw, so
// zooming and panning move them with the data; they reach the row only through ILabelMediator.
#include "chart/ILabelManager.h"
#include "chart/LabelTextBox.h"

#include <memory>
#include <vector>

namespace chart {

// A straight line of channel, threshold and range labels.
struct LabelLine {
    int width = 1;
    int dashStyle = 1; // 0 dotted, 1 solid, 2 dashed
    int horizontal = 0;
    double value = 0;
    // Nonzero counts as a capture: ThresholdLabel and StatisticLabel include it in IsCaptured.
    int drag = 0;
    // All bits set is the Win32 CLR_INVALID value, not an RGB colour, and it stays until a colour
    // is assigned.
    COLORREF colour = 0xFFFFFFFF;
};

// What every kind shares: id and tag (set by the manager), mediator, value setter, closable flag.
class LabelBase : public ILabel {
public:
    void OnRButtonDown(const _InfoEx&) override {}
    void OnRButtonUp(const _InfoEx&) override {}
    void SetMediator(ILabelMediator* mediator) override { m_mediator = mediator; }
    // The text is rebuilt at once, through the derived class's override, so the mediator has to be
    // set first. The manager passes its listener even when it has none, so RebuildText must cope
    // with a null m_setter.
    void SetValueSetter(ILabelValueSetter* setter) override
    {
        m_setter = setter;
        RebuildText(0);
    }
    // Nothing is rebuilt here, so lines written by the old setter stay until the next RebuildText.
    void ClearValueSetter() override { m_setter = nullptr; }
    int IsClosable() override { return m_closable; }

    // An id is unique only within one kind, because the manager keeps a separate id map for each
    // kind.
    virtual void SetId(int id) { m_id = id; }
    int GetId() const { return m_id; }
    virtual void SetTag(int tag) { m_tag = tag; }
    int GetTag() const { return m_tag; }
    virtual void RebuildText(int reason) = 0;

protected:
    // Resets the box, lets the value setter rewrite the default lines and shows the result.
    void buildText(LabelTextBox& box, int kind, int channel, const LabelValues& values, LabelText& text,
                   int reason);

    int m_id = 0;
    int m_tag = 0;
    // Not owned. The manager passes itself, so a label must not use this pointer after the manager
    // is gone.
    ILabelMediator* m_mediator = nullptr;
    // Not owned. ClearValueSetter has to run before the setter object is destroyed.
    ILabelValueSetter* m_setter = nullptr;
    int m_closable = 0;
};

class DotLabel final : public LabelBase {
public:
    explicit DotLabel(const DotValues& values);
    void OnLButtonDown(const _InfoEx& info) override;
    void OnLButtonUp(const _InfoEx& info) override;
    int OnMouseMove(const _InfoEx& info) override;
    int OnLButtonDblClk(const _InfoEx& info) override;
    int GetCursorKind(const _InfoEx&) override { return 0; }
    int IsCaptured() override { return m_box.pressed; }
    void Draw(const DrawInfo& info) override;
    void Invalidate() override;
    int GetKind() override { return LABEL_DOT; }
    void SetClosable(int closable) override;
    // Two flags can close a dot: its own and the one in its box. Either is enough, which is why
    // reopen() clears both.
    int IsClosed() override { return m_closed || m_box.closed; }
    void SetClosed(int closed) override;
    int GetValues(LabelValues* out) override;
    int HitCloseBox(const POINT& point) override;
    void SetColor(COLORREF) override {}
    void RebuildText(int reason) override;

    // 0 text left of the dot, 1 right of it, 2 automatic.
    void setTextSide(int side) { m_textSide = side; }
    // Only stores the new values; the box keeps its old text until RebuildText runs.
    void setPoint(const DotValues& v) { m_values = v; }
    void reopen() { m_closed = 0, m_box.closed = 0; }
    const LabelTextBox& box() const { return m_box; }

private:
    DotValues m_values;
    LabelTextBox m_box;
    int m_closed = 0;
    int m_textSide = 2;
};

class ChannelLabel final : public LabelBase {
public:
    explicit ChannelLabel(double x);
    void OnLButtonDown(const _InfoEx& info) override;
    void OnLButtonUp(const _InfoEx& info) override;
    int OnMouseMove(const _InfoEx& info) override;
    int OnLButtonDblClk(const _InfoEx& info) override;
    int GetCursorKind(const _InfoEx& info) override;
    // -2 is the idle value, so every other value, including -1 and 0, reports a capture.
    int IsCaptured() override { return m_pressed != -2; }
    void Draw(const DrawInfo& info) override;
    // Only raises the flag; nothing is recomputed during this call.
    void Invalidate() override { m_dirty = 1; }
    int GetKind() override { return LABEL_CHANNEL; }
    void SetClosable(int closable) override;
    int IsClosed() override { return m_closed; }
    void SetClosed(int closed) override;
    int GetValues(LabelValues* out) override;
    int HitCloseBox(const POINT& point) override;
    // Recolours the line alone, whereas ThresholdLabel also recolours its box text.
    void SetColor(COLORREF colour) override { m_line.colour = colour; }
    void RebuildText(int reason) override;
    int SetX(double x);

    // Counts the entries in use, which is tracked apart from the sizes of the vectors.
    int valueCount() const { return m_inUse; }
    // at() throws std::out_of_range for a bad index; a negative i becomes a huge size_t and throws
    // too.
    const LabelTextBox& box(int i) const { return m_boxes.at(std::size_t(i)); }

private:
    void refresh();

    LabelLine m_line;
    std::vector<ChannelValue> m_values;
    int m_inUse = 0;
    std::vector<LabelTextBox> m_boxes;
    int m_dirty = 1;
    int m_closed = 0;
    int m_pressed = -2;
};

class ThresholdLabel final : public LabelBase {
public:
    explicit ThresholdLabel(double y);
    void OnLButtonDown(const _InfoEx& info) override;
    void OnLButtonUp(const _InfoEx& info) override;
    int OnMouseMove(const _InfoEx& info) override;
    int OnLButtonDblClk(const _InfoEx& info) override;
    int GetCursorKind(const _InfoEx& info) override;
    // Either part can hold the capture: a press on the text box or a drag of the line itself.
    int IsCaptured() override { return m_box.pressed || m_line.drag; }
    void Draw(const DrawInfo& info) override;
    // Deliberately empty, so the manager's invalidation pass leaves a threshold's text as it is.
    void Invalidate() override {}
    int GetKind() override { return LABEL_THRESHOLD; }
    void SetClosable(int closable) override;
    int IsClosed() override { return m_box.closed; }
    void SetClosed(int closed) override { m_box.closed = closed; }
    int GetValues(LabelValues* out) override;
    int HitCloseBox(const POINT& point) override;
    void SetColor(COLORREF colour) override { m_line.colour = colour, m_box.textColour = colour; }
    void RebuildText(int reason) override;

    const LabelTextBox& box() const { return m_box; }

private:
    LabelLine m_line;
    LabelTextBox m_box;
};

class StatisticLabel final : public LabelBase {
public:
    StatisticLabel(double first, double second);
    void OnLButtonDown(const _InfoEx& info) override;
    void OnLButtonUp(const _InfoEx& info) override;
    int OnMouseMove(const _InfoEx& info) override;
    int OnLButtonDblClk(const _InfoEx& info) override;
    int GetCursorKind(const _InfoEx& info) override;
    // A drag flag set from outside through setRightDrag also counts as a capture, without any left
    // button press.
    int IsCaptured() override { return m_box.pressed || m_left.drag || m_right.drag; }
    void Draw(const DrawInfo& info) override;
    void Invalidate() override {}
    int GetKind() override { return LABEL_RANGE; }
    void SetClosable(int closable) override;
    int IsClosed() override { return m_box.closed; }
    void SetClosed(int closed) override { m_box.closed = closed; }
    int GetValues(LabelValues* out) override;
    int HitCloseBox(const POINT& point) override;
    void SetColor(COLORREF colour) override;
    void RebuildText(int reason) override;

    void setEdgesDraggable(int draggable) { m_edgesDraggable = draggable; }
    // The manager sets this on a range it has just created from a right button gesture and clears
    // it when that button is released.
    void setRightDrag(int drag) { m_right.drag = drag; }
    // Sorting keeps the left edge at or below the right one whatever the argument order:
    // setRange(8, 3) stores 3 on the left and 8 on the right.
    void setRange(double a, double b) { m_left.value = std::min(a, b), m_right.value = std::max(a, b); }
    void reopen() { m_box.closed = 0; }
    // Moves the box above or below a dot's box that it would cover (used by the two-point label).
    void AvoidPanels(const RECT& plot, const DrawInfo& info, const RECT& leftBox, const RECT& rightBox);
    const LabelTextBox& box() const { return m_box; }

private:
    LabelLine m_left;
    LabelLine m_right;
    LabelTextBox m_box;
    double m_arrowFraction = 0.5;
    int m_edgesDraggable = 1;
};

// Setters such as SetMediator, SetId and SetTag are overridden here because the three inner labels
// are LabelBase objects with collaborators and identity fields of their own.
class DotStatLabel final : public LabelBase {
public:
    explicit DotStatLabel(const TwoPointValues& values);
    void OnLButtonDown(const _InfoEx& info) override;
    void OnLButtonUp(const _InfoEx& info) override;
    int OnMouseMove(const _InfoEx& info) override;
    // Returning 0 leaves the double click unclaimed, so the manager goes on to the next label or
    // to its add mode.
    int OnLButtonDblClk(const _InfoEx&) override { return 0; }
    int GetCursorKind(const _InfoEx& info) override;
    int IsCaptured() override;
    void Draw(const DrawInfo& info) override;
    void Invalidate() override;
    void SetMediator(ILabelMediator* mediator) override;
    void SetValueSetter(ILabelValueSetter* setter) override;
    void ClearValueSetter() override;
    int GetKind() override { return LABEL_TWO_POINT; }
    void SetClosable(int closable) override;
    // The first dot's flag answers for the whole label; the inherited m_closable is not consulted.
    int IsClosable() override { return m_first.IsClosable(); }
    // Closing one dot leaves the label alive. It counts as closed once both dots are closed or its
    // own flag is set.
    int IsClosed() override { return m_closed || (m_first.IsClosed() && m_second.IsClosed()); }
    // Touches only the label's own flag; the dots keep theirs, so passing 0 does not reopen closed
    // dots.
    void SetClosed(int closed) override { m_closed = closed; }
    int GetValues(LabelValues* out) override;
    int HitCloseBox(const POINT& point) override;
    void SetColor(COLORREF colour) override;
    void RebuildText(int reason) override;
    void SetId(int id) override;
    void SetTag(int tag) override;

    // The manager calls this for each later click on a channel while a two-point label already
    // exists, instead of adding another label.
    void AddPoint(int channel, COLORREF colour, double x, double y);

private:
    void orderSides(double newX);

    DotLabel m_first;
    DotLabel m_second;
    StatisticLabel m_range;
    int m_closed = 0;
};

} // namespace chart
