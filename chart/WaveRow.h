/*
 * Ties the channel list, the extent tracker, the labels and the fixed texts together in one object
 * behind the row interface. Callers name channels mostly by id, while the members work with
 * indexes. Labels do not use the row directly but ask it through a small host object that forwards
 * their calls. The managers handed out are members of the row, so their pointers last only until
 * Release.
 */
#pragma once
// The wave row: any number of channels of x/y samples plotted against the chart's x range, each with its
// own value range, colour, line width and name. Used for live trends, recorded waveforms, spectra drawn
// as stems and test curves.
#include "chart/IWaveRow.h"
#include "chart/LabelManager.h"
#include "chart/RangeTracker.h"
#include "chart/StaticTextManager.h"
#include "chart/VectorWaveData.h"

#include <boost/bimap.hpp>

#include <QPointer>
#include <QWidget>

#include <vector>

namespace chart {

// One trace: its store and how it is drawn. It carries its name inside, which makes it large, so
// ids are kept in separate tables instead of being searched for here.
struct WaveChannel {
    // Shared with whoever supplied it. It is null after SetChannelData was given no store; the
    // channel then counts as empty, and AddSample refuses it.
    WaveDataPtr data;
    // data, while it is the library's own store: the per-sample calls reach it without a virtual call.
    VectorWaveData* own = nullptr;
    // The range setters accept lo equal to hi but refuse a reversed pair.
    double lo = -100;
    double hi = 100;
    double panAnchor = 0;
    int stride = 1;
    COLORREF colour = 0;
    wchar_t name[260] = {};
    int visible = 1;
    int lineWidth = 1;
    int selected = 0;
    // The x of the last sample when the row was frozen, written by SetFrozen.
    double freezeX = 0;
};

// The destructor is private, so a row is made with new and ended with Release. Copying is ruled
// out because the tracker's callback and the label host both keep the address of this very object.
class CWaveRow final : public IWaveRow {
public:
    CWaveRow(const wchar_t* name, QWidget* chartWindow, const wchar_t* unit, double xStep,
             int cursorsEnabled);
    CWaveRow(const CWaveRow&) = delete;
    CWaveRow& operator=(const CWaveRow&) = delete;

    // IViewport
    void SetXRange(double lo, double hi) override { SetAllChannelsRange(lo, hi); }
    // Accepted and ignored: no limits are stored.
    void SetXSpanLimits(double, double) override {}
    void GetXRange(double* lo, double* hi) override;
    void OnLButtonDown(const MouseInfo* info) override;
    void OnLButtonUp(const MouseInfo* info) override;
    void OnRButtonDown(const MouseInfo* info) override;
    void OnRButtonUp(const MouseInfo* info) override;
    void Redraw() override;
    void SetMode(int mode) override;
    int GetMode() override { return m_mode; }
    int SetEventSink(IChartEventSink* sink) override;
    void ClearEventSink() override { m_sink = nullptr; }
    void Pan(double now, double atPress) override;
    void Zoom(double fraction, double factor) override;
    void OnXRangeChanged(double xMin, double xMax) override;
    // Must be the last call on a row, since the object is gone when it returns.
    void Release() override { delete this; }

    // IChartRow
    void UpdateScale() override;
    void SetFrozen(int frozen) override;
    int IsFrozen() override { return m_frozen; }
    int GetAxisWidth(int plotHeight) override;
    void DrawAxis(QPainter* dc, const RECT* band, const RECT* plot, int withAxis) override;
    void Draw(QPainter* dc, const RECT* plot, double xMin, double xMax) override;
    void Reserved(int, int, int) override {}
    // The cursors are stored in the order given and sorted only here. With A at 8 and B at 3 the
    // left one is B and the right one A; at equal x both calls return A.
    RowCursor GetLeftCursor() override { return m_cursorB.x < m_cursorA.x ? m_cursorB : m_cursorA; }
    RowCursor GetRightCursor() override { return m_cursorB.x > m_cursorA.x ? m_cursorB : m_cursorA; }
    void SetCursors(double a, double b) override;
    int AreCursorsEnabled() override { return m_cursorsEnabled; }
    void EnableCursors(int enable) override;
    int SetRangeText(const wchar_t* text, unsigned length) override;
    // Points into the row's own buffer, so the text changes with the next SetRangeText and must be
    // copied to be kept.
    const wchar_t* GetRangeText() override { return m_rangeText; }
    void RemoveAllChannels() override;
    void ClearAllData() override;
    void SetAxisColor(COLORREF colour) override { m_axisColour = colour; }
    COLORREF GetAxisColor() override { return m_axisColour; }
    void SetGridColor(COLORREF colour) override { m_gridColour = colour; }
    COLORREF GetGridColor() override { return m_gridColour; }
    int SetChannelColor(int id, COLORREF colour) override;
    COLORREF GetChannelColor(int id) override;
    void SetUnit(const wchar_t* unit) override;
    wchar_t* GetUnit(wchar_t* buffer, unsigned size) override;
    void HideCursors() override;
    void SetChartWindow(QWidget* chartWindow) override { m_chartWindow = chartWindow; }
    int GetChannelCount() override { return int(m_channels.size()); }
    wchar_t* GetChannelName(int id, wchar_t* buffer, unsigned size) override;
    int SetChannelName(int id, const wchar_t* name) override;
    void SetAllChannelsRange(double lo, double hi) override;
    void ShowLegend(int show) override;
    int IsBarRow() override { return 0; }
    void SetRangeMarkerColor(COLORREF colour) override { m_rangeMarkerColour = colour; }
    void SetFixedGrid(int fixed) override { m_fixedGrid = fixed; }
    void OnMouseMove(const MouseInfo* info) override;
    void OnLButtonDblClk(const MouseInfo* info) override;
    int IsCaptured() override { return m_labels.IsCaptured(); }
    void SetTitle(const wchar_t* title) override;
    const wchar_t* GetTitle() override { return m_title; }
    void SetVisible(int visible) override;
    bool IsVisible() override { return m_visible != 0; }

    // IWaveRow
    int SetChannelRange(int id, double lo, double hi) override;
    int GetChannelRange(int id, double* lo, double* hi) override;
    double GetChannelDuration(int id) override;
    double GetLongestDuration(const int* ids, int count, double none) override;
    double GetFirstX(int id) override;
    double GetLastX(int id) override;
    // The valid flag is stored with the sample and does not decide whether it is kept. The result
    // is 0 for an unknown id, a channel without a store or a failed append.
    int AddSample(int id, double y, double x, bool valid, bool redraw) override;
    int GetSample(int id, unsigned index, double* x, double* y) override;
    int GetNearestSample(int id, double x, double* sx, double* sy) override;
    int GetSampleCount(int id) override;
    int AddChannel(const wchar_t* name, COLORREF colour, double lo, double hi) override;
    int RemoveChannel(int id) override;
    void ShowHotPoint(int show) override;
    int GetHotPoint(double* x, double* y) override;
    int SetHotPointFormat(const wchar_t* format, int length) override;
    int SetChannelVisible(int id, int visible) override;
    void SetXStep(double step) override;
    int GetXStep(double* step) override;
    int SetChannelLineWidth(int id, int width) override;
    int GetChannelLineWidth(int id, int* width) override;
    int SetChannelSelected(int id, int selected) override;
    int IsChannelSelected(int id) override;
    int GetCursorKind(const MouseInfo* info) override;
    ILabelManager* GetLabelManager() override { return &m_labels; }
    int GetChannelId(int index) override;
    // Asks the map directly and so leaves the lookup cache alone.
    int HasChannel(int id) override { return m_ids.left.find(id) != m_ids.left.end(); }
    int SetChannelData(int id, WaveDataPtr data) override;
    int ReplaceChannelData(int id, WaveDataPtr data) override;
    int RecalcExtents(int id) override;
    void SetSelectMode(unsigned mode) override;
    unsigned GetSelectMode() override { return m_selectMode; }
    int GetSelectedChannels(int* ids, int max) override;
    void SetDrawStyle(int style) override;
    int GetDrawStyle() override { return m_drawStyle; }
    int FitChannel(int id) override;
    IStaticTextManager* GetStaticTextManager() override { return &m_texts; }
    // Takes an index, as IsChannelVisibleAt and SetTopChannel do, where SetChannelVisible takes an
    // id. The two differ as soon as a channel below has been removed.
    void SetChannelVisibleAt(unsigned index, int visible) override;
    int IsChannelVisibleAt(unsigned index) override;
    void SetTopChannel(int index) override;
    void ClearTopChannel() override;
    int AddLabel(int kind, const void* params) override;
    int RemoveLabel(int kind, int id) override;
    int GetChannelLabelX(int kind, int id, double* x) override;
    void SetChannelLabelX(int kind, int id, double x) override;
    int GetDrawMode() override { return m_drawMode; }
    void SetDrawMode(int mode) override;
    int SetAxisChannel(int enable, int id) override;

    // Support of the labels and the click selection.
    int HitTest(const MouseInfo& info, DotValues* out, int strict);
    void CollectChannelValues(double x, std::vector<ChannelValue>& out);
    int IsPointOnChannel(int id, double x, double y);
    int IsChannelPresent(int id);

private:
    ~CWaveRow() = default;

    // The label manager's view of its row.
    struct LabelHost final : ILabelHost {
        explicit LabelHost(CWaveRow& row) : m_row(row) {}
        void RedrawRow() override { m_row.Redraw(); }
        int GetDrawStyle() override { return m_row.GetDrawStyle(); }
        int HitTest(const MouseInfo& info, DotValues* hit, int strict) override
        {
            return m_row.HitTest(info, hit, strict);
        }
        void CollectChannelValues(double x, std::vector<ChannelValue>& out) override
        {
            m_row.CollectChannelValues(x, out);
        }
        int GetChannelRange(int id, double* lo, double* hi) override
        {
            return m_row.GetChannelRange(id, lo, hi);
        }
        int IsPointOnChannel(int id, double x, double y) override { return m_row.IsPointOnChannel(id, x, y); }
        int IsChannelPresent(int id) override { return m_row.IsChannelPresent(id); }
        COLORREF GetChannelColor(int id) override { return m_row.GetChannelColor(id); }
        // The host is itself a member of the row it refers to, so the reference cannot outlast the
        // row.
        CWaveRow& m_row;
    };

    int indexOf(int id);
    WaveChannel* channel(int id);
    // Gives 0 for a channel without a store. Other methods rely on this and test the count, not
    // the pointer, before they read a sample.
    static int count(const WaveChannel& ch)
    {
        return ch.own ? ch.own->GetCount() : ch.data ? ch.data->GetCount() : 0;
    }
    // The store's lower bound over its n samples, held within 0 to n: a view's own store answers it,
    // and the row indexes the store with the answer.
    static int lowerBound(const WaveChannel& ch, int n, double x);
    int NextChannelId() const;
    void RemoveChannelIndex(int index);
    void labelsDirty() { m_labels.Invalidate(); }
    bool xStepSet() const;
    _InfoEx infoEx(const MouseInfo& info) const;
    void axisRange(bool forAxis, double* lo, double* hi);

    // Drawing.
    void DrawValueAxis(QPainter& p, const RECT& band, const RECT& plot);
    void DrawValueGrid(QPainter& p, const RECT& plot);
    void DrawFixedGrid(QPainter& p, const RECT& plot);
    void DrawChannelLines(QPainter& p, int index, const RECT& plot, double xMin, double xMax);
    void DrawChannelStems(QPainter& p, int index, const RECT& plot, double xMin, double xMax);
    int firstVisibleSample(WaveChannel& ch, double xMin);
    void DrawCursors(QPainter& p, const RECT& plot, double xMin, double xMax);
    void DrawRangeMarker(QPainter& p, const RECT& plot, double xMin, double xMax);
    void DrawLegend(QPainter& p, const RECT& plot);
    void DrawHotPoint(QPainter& p, const RECT& plot, double xMin, double xMax);

    // Mouse.
    void SelectByClick(const MouseInfo& info);
    void FindHotPoint(const MouseInfo& info);

    // The row does not own the window. The pointer turns null when the widget is destroyed instead
    // of dangling.
    QPointer<QWidget> m_chartWindow;
    wchar_t m_title[260] = {};
    wchar_t m_unit[100] = {};
    // Filled with x, then y: 1.5 and 20 give "x=1.5, y=20". SetHotPointFormat replaces it only
    // with a format that suits two doubles.
    wchar_t m_hotPointFormat[100] = L"x=%g, y=%g";
    wchar_t m_rangeText[100] = {};
    COLORREF m_axisColour = 0xFFFFFF;
    COLORREF m_gridColour = 0x4E4643;
    COLORREF m_rangeMarkerColour = 0xFFFF30;
    int m_cursorsEnabled = 0;
    double m_xStep = 0;
    int m_legend = 1;
    int m_drawStyle = 1;
    int m_hotPointDisplay = 0;
    int m_fixedGrid = 0;
    // While this is set, channels cannot be added, removed or cleared, but appending samples and
    // exchanging a channel's store still work.
    int m_frozen = 0;
    int m_mode = 0;
    unsigned char m_visible = 1;
    bool m_topChannelOn = false;
    // An index, so removing a lower channel must shift it down by one; removing the channel itself
    // switches the top channel off.
    int m_topChannel = -1;
    int m_axisChannelOn = 0;
    // Holds an id, unlike m_topChannel, so it needs no renumbering when channels are removed.
    int m_axisChannel = 0;
    unsigned m_selectMode = 0;
    // Channel ids, not indexes. The first one is what remains when the select mode changes to 1.
    std::vector<int> m_selected;
    int m_drawMode = 0;
    double m_rowLo = 0;
    double m_rowHi = 100;
    double m_rowPanAnchor = 0;
    POINT m_leftPress;
    POINT m_rightPress;
    RowCursor m_cursorA;
    RowCursor m_cursorB;
    // The other fields mean something only while present is nonzero. The channel is an index and
    // is shifted by RemoveChannelIndex.
    struct HotPoint {
        double y = 0;
        double x = 0;
        int channel = 0;
        int present = 0;
    } m_hotPoint;
    // Index i must mean the same channel here, in both id tables and in the tracker. Code that
    // adds or removes a channel has to update all four and clear the cached pair if indexes move.
    std::vector<WaveChannel> m_channels;
    boost::bimap<int, int> m_ids; // channel id <-> index in m_channels
    std::vector<int> m_idAt;      // m_ids by index, for the walk of a row of few channels
    // A row of 64 channels is still walked; one of 65 goes to the map.
    static constexpr std::size_t kWalkedIds = 64;
    // The last pair that indexOf found, with -1 in both while there is none.
    int m_cacheId = -1;
    int m_cacheIndex = -1;
    RangeTracker m_tracker;
    // Must stay declared before m_labels. Members are built in this order and destroyed in
    // reverse, so the manager receives a finished host and is gone before the host is.
    LabelHost m_labelHost{*this};
    CLabelManager m_labels{m_labelHost};
    CStaticTextManager m_texts;
    // Not owned: the row never deletes it, so whoever set it must call ClearEventSink before
    // destroying it.
    IChartEventSink* m_sink = nullptr;
};

} // namespace chart
