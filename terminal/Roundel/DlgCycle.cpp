/*
 * Draws the cycle display: a table of seven columns over pages of cycles, up to four trend frames,
 * or both, with the source, count and state above the table and an elapsed-time bar below it. It
 * holds no measured values; cells and trends fetch them from the manager's CellValue, and rows,
 * columns and layout are read from the controller's settings. Painting also places the page arrows
 * and records the header rectangles that mouse clicks are tested against. The trends need
 * ShowDialog first, which finds the host's window; later resizes lay them out again.
 */
#include "terminal/Roundel/DlgCycle.h"

#include "base/records/QwInfo.h"
#include "terminal/Fonts.h"
#include "terminal/HostWindow.h"
#include "terminal/Roundel/CycControl.h"
#include "terminal/Roundel/CycTexts.h"
#include "terminal/Roundel/CycleManager.h"
#include "terminal/glgraph/TrendGraphGL.h"
#include "terminal/widgets/QwButton.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimerEvent>

#include <algorithm>
#include <cstdio>
#include <vector>

using glgraph::CTrendGraphGL;
using glgraph::CTrendSingleGraphGL;

namespace {

// A COLORREF keeps red in its lowest byte: 0x000000FF becomes pure red and 0x00FF0000 pure blue.
QColor ToQColor(COLORREF c)
{
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}

// The dialog's fonts are given by their cell height, as every terminal font.
QFont PixelFont(const char* face, int pixels)
{
    return terminal::TerminalFont(pixels, 400, QString::fromUtf8(face));
}

// Used on a 1-based row it gives the page holding it: with 22 rows to a page, row 22 gives 1 and
// row 23 gives (23 + 21) / 22 = 2. A divisor of 0 or less gives 0.
int RoundUpDivide(int a, int b)
{
    return b <= 0 ? 0 : (a + b - 1) / b;
}

} // namespace

CDlgCycle::CDlgCycle(CCycleManager* manager) : m_manager(manager)
{
    setObjectName(QStringLiteral("CycleDialog"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_next = new CArrowButton(this);
    m_next->setObjectName(QStringLiteral("2000"));
    m_next->SetDirection(1);
    m_next->setGeometry(0, 0, 100, 100);
    m_next->hide();
    m_previous = new CArrowButton(this);
    m_previous->setObjectName(QStringLiteral("2001"));
    m_previous->SetDirection(0);
    m_previous->setGeometry(100, 0, 100, 100);
    m_previous->hide();
    connect(m_next, &QAbstractButton::clicked, this, [this] { StepPage(true); });
    connect(m_previous, &QAbstractButton::clicked, this, [this] { StepPage(false); });
}

// The dialog owns the traces, while the frames only show them. The frames let go of them first,
// since as child widgets they are destroyed only after this body and would otherwise still hold
// deleted traces.
CDlgCycle::~CDlgCycle()
{
    for (const QPointer<CTrendGraphGL>& frame : m_frames)
        if (frame)
            frame->RemoveAllTrends();
    for (TraceSlot& slot : m_traces) {
        delete slot.trace;
        slot.trace = nullptr;
    }
}

// Finds the host's window on the first successful call and keeps it as parent; when there is none
// it returns false and the next call looks again.
bool CDlgCycle::ShowDialog(const QwInfo* record)
{
    if (!m_placed) {
        QWidget* parent = terminal::FindHostWindow(record->get(qwinfo::main_wnd_handle));
        if (!parent)
            return false;
        setParent(parent);
        // Must be true before SetDisplayType, because RefreshTrends does nothing until then. The
        // geometry set below reaches resizeEvent, which fits the frames to the real size.
        m_placed = true;
        SetDisplayType(m_manager->Control().Settings().displayType);
    }
    setGeometry(static_cast<int>(record->get(qwinfo::client_x)),
                static_cast<int>(record->get(qwinfo::client_y)),
                static_cast<int>(record->get(qwinfo::client_width)),
                static_cast<int>(record->get(qwinfo::client_height)));
    show();
    return true;
}

void CDlgCycle::SetCounts(int elements, int groups)
{
    m_elements = elements;
    m_groups = groups;
}

void CDlgCycle::SetLanguage(int language)
{
    m_language = language;
    update();
}

// The timer only asks for a repaint each second; the time drawn comes from m_started, so late or
// missed ticks do not make it slow.
void CDlgCycle::StartClock()
{
    m_seconds = 0;
    m_started.start();
    m_clock.start(1000, this);
    update();
}

void CDlgCycle::StopClock()
{
    m_clock.stop();
    m_seconds = 0;
    update();
}

void CDlgCycle::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_clock.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    ++m_seconds;
    update();
}

void CDlgCycle::RefreshTable()
{
    const int type = m_manager->Control().Settings().displayType;
    if (type == 0 || type == 2)
        update();
}

void CDlgCycle::Command(int code, int argument)
{
    switch (code) {
    case CCycControl::kCmdDisplayType:
        SetDisplayType(argument);
        break;
    case CCycControl::kCmdRefreshTrends:
        RefreshTrends();
        break;
    case CCycControl::kCmdClearTrends:
        ClearTrends();
        break;
    default:
        break;
    }
}

int CDlgCycle::RowsPerPage() const
{
    return m_manager->Control().Settings().displayType == 2 ? 10 : 22;
}

int CDlgCycle::PageCount() const
{
    return RoundUpDivide(m_manager->Control().Settings().cycleCount, RowsPerPage());
}

int CDlgCycle::CurrentPage() const
{
    return RoundUpDivide(m_manager->Control().Settings().selRow, RowsPerPage());
}

// Forward moves the selected row by a page but not past the last cycle, and from the last page
// goes to row 1. With 22 rows and 50 cycles, row 40 goes to 50 and then to 1; backward, row 10
// would become -12 and so goes to 50.
void CDlgCycle::StepPage(bool next)
{
    CycSettings& s = m_manager->Control().Settings();
    const int rows = RowsPerPage();
    if (next) {
        if (CurrentPage() < PageCount())
            s.selRow = std::min(s.selRow + rows, s.cycleCount);
        else
            s.selRow = 1;
    } else {
        s.selRow -= rows;
        if (s.selRow <= 0)
            s.selRow = s.cycleCount;
    }
    m_manager->Control().UpdateMenu();
    update();
}

// Pages count from 1: page 3 of 22 rows starts at row 45 and is refused with 1 if there are fewer
// than 45 cycles. A refusal leaves the selection alone.
int CDlgCycle::ShowPage(int page)
{
    CycSettings& s = m_manager->Control().Settings();
    const int first = (page - 1) * RowsPerPage() + 1;
    if (page < 1 || first > s.cycleCount)
        return 1;
    s.selRow = first;
    update();
    return 0;
}

// Gives 1 to 4 for a trendCount of 0 to 3. The clamp also keeps the result from being 0, which
// SetDisplayType and assignTraces divide by.
int CDlgCycle::frameCount() const
{
    return std::clamp(m_manager->Control().Settings().trendCount, 0, 3) + 1;
}

// Lays out the frames for a display type and rebuilds the trace assignment. Frames are created
// when first needed and later only hidden, so switching back reuses them.
void CDlgCycle::SetDisplayType(int type)
{
    if (type == 0) {
        for (const QPointer<CTrendGraphGL>& frame : m_frames)
            if (frame)
                frame->hide();
        update();
        return;
    }
    const int n = frameCount();
    // Type 1 uses the whole height, the others the lower half: at height 800 with 2 frames, type 2
    // starts at 405 and each frame gets 395 / 2 = 197 pixels.
    const int top = type == 1 ? 0 : height() / 2 + 5;
    const int h = std::max(0, (height() - top) / n);
    const CycSettings& s = m_manager->Control().Settings();
    for (int r = 0; r < 4; ++r) {
        QPointer<CTrendGraphGL>& frame = m_frames[static_cast<std::size_t>(r)];
        if (r < n) {
            if (!frame) {
                frame = new CTrendGraphGL(this);
                frame->setObjectName(QString::number(3024 + r));
                frame->SetLegendRows(5);
            }
            frame->setGeometry(0, top + h * r, width(), h);
            frame->show();
            frame->SetXMax(s.cycleCount);
            frame->SetXMin(0);
            frame->SetXUnit("");
        } else if (frame) {
            frame->hide();
        }
        // Emptied even when the frame is being hidden, since assignTraces may move its traces to
        // another frame.
        if (frame)
            frame->RemoveAllTrends();
    }
    assignTraces();
    update();
}

// Deals the seven traces out in turn: with 3 frames, traces 0, 3 and 6 go to frame 0. An existing
// trace is attached again and not made anew, so a slot keeps its trace through layout changes. The
// frames must have been emptied first, as SetDisplayType does.
void CDlgCycle::assignTraces()
{
    const int n = frameCount();
    for (int i = 0; i < 7; ++i) {
        TraceSlot& slot = m_traces[static_cast<std::size_t>(i)];
        CTrendGraphGL* frame = m_frames[static_cast<std::size_t>(i % n)].data();
        if (!frame)
            continue;
        if (slot.trace) {
            frame->AddSubGraph(slot.trace);
            slot.trace->SetCapacity(std::max(0, frame->Capacity()));
        } else {
            slot.trace = frame->AddTrend();
        }
        slot.frame = i % n;
        if (slot.trace) {
            slot.trace->SetFixedScale(0);
            slot.trace->SetColour(kTraceColours[static_cast<std::size_t>(i)]);
        }
    }
    RefreshTrends();
}

std::string CDlgCycle::traceText(std::int32_t function, std::int32_t channel) const
{
    const std::string name = FunctionName(function), unit = FunctionUnit(function);
    std::string text = name;
    if (!(function == 0 || function >= 7))
        text += m_manager->Control().ChannelLabel(channel);
    if (!unit.empty())
        text += "[" + unit + "]";
    return text;
}

// Refills the frames in use from the buffers. ResetAll has to come before refreshTrace, because
// that appends whole curves. Nothing is done before the dialog is placed or for type 0, which
// shows no frames.
void CDlgCycle::RefreshTrends()
{
    const int type = m_manager->Control().Settings().displayType;
    if (!m_placed || type == 0)
        return;
    const CycSettings& s = m_manager->Control().Settings();
    const int n = frameCount();
    for (int r = 0; r < n; ++r)
        if (CTrendGraphGL* frame = m_frames[static_cast<std::size_t>(r)].data()) {
            frame->BeginUpdate();
            frame->ResetAll();
            frame->SetXMax(s.cycleCount);
            frame->SetXMin(0);
            frame->SetGridStyle(s.graticule);
            frame->ShowTimeLabels(s.scaleValues == 0);
        }
    for (int i = 0; i < 7; ++i)
        refreshTrace(i);
    for (int r = 0; r < n; ++r)
        if (CTrendGraphGL* frame = m_frames[static_cast<std::size_t>(r)].data()) {
            frame->EndUpdate();
            frame->Redraw();
        }
}

void CDlgCycle::refreshTrace(int i)
{
    TraceSlot& slot = m_traces[static_cast<std::size_t>(i)];
    CTrendSingleGraphGL* trace = slot.trace;
    if (!trace)
        return;
    const CycSettings& s = m_manager->Control().Settings();
    char name[160];
    if (s.trendConfig == 1 && !s.traceEnabled[i]) {
        std::snprintf(name, sizeof name, "T%d", i + 1);
        trace->SetName(name);
        trace->SetLegendVisible(0);
        return;
    }
    // With trendConfig 1 a trace has its own function, channel and switch; otherwise trace i
    // follows table column i.
    slot.function = s.trendConfig == 1 ? s.traceFunction[i] : s.columnFunction[i];
    slot.channel = s.trendConfig == 1 ? s.traceChannel[i] : s.columnChannel[i];
    trace->SetCapacity(std::max(0, s.cycleCount));
    trace->SetLegendVisible(s.labels == 0 ? 1 : 0);
    trace->SetDrawMode(s.traceDrawing);
    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(std::max(0, s.cycleCount)));
    // All or nothing: one cycle without a value, or a state other than kComplete, leaves the trace
    // without new values, so no partial curve is drawn.
    bool all = m_manager->Control().State() == cycle::kComplete;
    for (int c = 0; all && c < s.cycleCount; ++c) {
        double v = 0;
        all = m_manager->CellValue(slot.function, slot.channel, c, v);
        values.push_back(v);
    }
    if (all && !values.empty())
        trace->Append(values.data(), static_cast<unsigned>(values.size()));
    std::snprintf(name, sizeof name, "T%d_%s", i + 1, traceText(slot.function, slot.channel).c_str());
    trace->SetName(name);
    trace->SetUnit(" ");
}

// Outside kComplete the refresh at the end appends no values, so the frames stay empty but get
// their names, capacity and axis limits for the next measurement.
void CDlgCycle::ClearTrends()
{
    for (int r = 0; r < frameCount(); ++r)
        if (CTrendGraphGL* frame = m_frames[static_cast<std::size_t>(r)].data())
            if (frame->isVisible())
                frame->ResetAll();
    RefreshTrends();
}

void CDlgCycle::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_placed)
        SetDisplayType(m_manager->Control().Settings().displayType);
}

// The header rectangles date from the last table drawn, and before the first one they are empty
// and no click hits. Columns are stored from 1.
void CDlgCycle::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    for (int i = 0; i < 7; ++i)
        if (m_headers[static_cast<std::size_t>(i)].contains(event->position().toPoint())) {
            m_manager->Control().Settings().selColumn = i + 1;
            m_manager->Control().Refresh();
            m_manager->Control().SaveSettings();
            return;
        }
}

void CDlgCycle::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The widget is marked opaque, so Qt does not clear it and the whole area has to be filled
    // here.
    p.fillRect(rect(), Qt::black);
    CycSettings& s = m_manager->Control().Settings();
    const int type = s.displayType;
    if (type != 0 && type != 2) {
        m_next->hide();
        m_previous->hide();
        return;
    }
    const int rows = RowsPerPage();
    const int topMargin = type == 0 ? 10 : 2;
    const int tableHeight = (rows + 1) * kRowHeight + 3;
    // A cycle count lowered in the settings can leave the selection past the end; drawTable would
    // then choose a page with too few rows or none.
    if (s.selRow > s.cycleCount)
        s.selRow = s.cycleCount;
    const int a = std::max(0, (width() - kTableWidth) / 2);
    const int b = topMargin;
    drawHeader(p, a, b);
    drawTable(p, a, b + kRowHeight, rows);
    drawPageControl(p, a + 720, b + kRowHeight + tableHeight, rows);
    drawElapsed(p, a + 120, b + kRowHeight + tableHeight + 5);
}

void CDlgCycle::drawHeader(QPainter& p, int a, int b)
{
    CCycControl& c = m_manager->Control();
    const CycSettings& s = c.Settings();
    const QFont label = m_language == 0 ? PixelFont("微软雅黑", 23) : PixelFont("Arial", 22);
    const QFont value = PixelFont("Arial", 22);
    p.setPen(Qt::white);
    const auto text = [&p](int x, int y, const QFont& font, const std::string& t) {
        p.setFont(font);
        p.drawText(QRect(x, y, 400, kRowHeight), Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(t));
    };
    // Each label starts at its place, or further left when it would run into its value (texts of other
    // languages are longer than the instrument's).
    const auto labelText = [&p, &label, b](int x, int valueX, const std::string& t) {
        p.setFont(label);
        const int width = QFontMetrics(label).horizontalAdvance(QString::fromStdString(t));
        // With a at 0, a label placed at 50 and its value at 170, a text 130 wide starts at 170 -
        // 10 - 130 = 30, while one 100 wide keeps its place at 50.
        const int left = std::max(0, std::min(x, valueX - 10 - width));
        p.drawText(QRect(left, b, valueX - left, kRowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromStdString(t));
    };
    labelText(a + 50, a + 170, c.Text("CycleSyncSour"));
    labelText(a + 270, a + 390, c.Text("CycleCount"));
    labelText(a + 600, a + 710, c.Text("CycleState"));
    text(a + 170, b, value, c.SourceName(s.syncSource));
    text(a + 390, b, value, std::to_string(s.cycleCount));
    const std::int32_t state = c.State();
    p.setPen(ToQColor(CycleStateColour(state)));
    text(a + 710, b, value, CycleStateText(state));
}

// Draws the grid, the headers and one page of cycles. Values appear only in kComplete; in other
// states each row shows its number and dashes.
void CDlgCycle::drawTable(QPainter& p, int a, int b, int rows)
{
    CCycControl& c = m_manager->Control();
    const CycSettings& s = c.Settings();
    const int height = (rows + 1) * kRowHeight;
    p.setPen(QPen(Qt::white, 1));
    p.drawLine(a, b, a + kTableWidth, b);
    p.drawLine(a, b + kRowHeight, a + kTableWidth, b + kRowHeight);
    p.drawLine(a, b + height, a + kTableWidth, b + height);
    p.drawLine(a, b, a, b + height);
    for (int k = 0; k <= 7; ++k)
        p.drawLine(a + kFirstColumnWidth + kColumnWidth * k, b, a + kFirstColumnWidth + kColumnWidth * k,
                   b + height);
    p.setFont(PixelFont("Arial", 22));
    p.drawText(QRect(a, b, kFirstColumnWidth, kRowHeight), Qt::AlignCenter, QStringLiteral("No."));
    const int source = s.syncSource;
    for (int i = 0; i < 7; ++i) {
        const std::int32_t f = s.columnFunction[i], ch = s.columnChannel[i];
        std::string head = FunctionName(f);
        if (!(f == 0 || f >= 7)) {
            // Marks the column that shows the synchronisation source itself: source 3 belongs to
            // element index 1 and is odd, so a kI column of channel 1 gets the square.
            const bool own = ch < m_elements && ch == source / 2 &&
                             ((f == cycle::kU && source % 2 == 0) || (f == cycle::kI && source % 2 == 1));
            head = (own ? "■ " : "") + head + c.ChannelLabel(ch);
        }
        const std::string unit = FunctionUnit(f);
        if (!unit.empty())
            head += "[" + unit + "]";
        const QRect cell(a + kFirstColumnWidth + kColumnWidth * i, b, kColumnWidth, kRowHeight);
        m_headers[static_cast<std::size_t>(i)] = cell;
        p.setPen(i + 1 == s.selColumn ? ToQColor(kHighlight) : QColor(Qt::white));
        p.drawText(cell, Qt::AlignCenter, QString::fromStdString(head));
    }
    // The page follows the selection: with 22 rows and row 23 selected it is page 2, whose first
    // index d is 22, shown as number 23.
    const int page = std::max(1, RoundUpDivide(s.selRow, rows));
    const bool complete = c.State() == cycle::kComplete;
    for (int r = 0; r < rows; ++r) {
        const int d = (page - 1) * rows + r;
        if (d >= s.cycleCount)
            break;
        const int y = b + kRowHeight * (r + 1);
        p.setPen(d + 1 == s.selRow ? ToQColor(kHighlight) : QColor(Qt::white));
        p.drawText(QRect(a, y, kFirstColumnWidth - 8, kRowHeight), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(d + 1));
        p.setPen(Qt::white);
        for (int i = 0; i < 7; ++i) {
            const QRect cell(a + kFirstColumnWidth + kColumnWidth * i, y, kColumnWidth, kRowHeight);
            double v = 0;
            int over = 0;
            std::string text = "------";
            if (complete && m_manager->CellValue(s.columnFunction[i], s.columnChannel[i], d, v, &over))
                text = FormatCycleValue(v);
            if (over & 3) {
                // An up arrow (positive peak), a down arrow (negative peak) or both, and the sign.
                const int bx = cell.left() + 10, by = cell.top() + (kRowHeight - 10) / 2;
                p.setPen(QPen(Qt::white, 2));
                if (over & 1) {
                    p.drawLine(bx + 5, by, bx + 5, by + 10);
                    p.drawLine(bx + 5, by, bx + 1, by + 4);
                    p.drawLine(bx + 5, by, bx + 9, by + 4);
                }
                if (over & 2) {
                    p.drawLine(bx + 5, by, bx + 5, by + 10);
                    p.drawLine(bx + 5, by + 10, bx + 1, by + 6);
                    p.drawLine(bx + 5, by + 10, bx + 9, by + 6);
                }
                const char* sign = (over & 3) == 3 ? "±" : (over & 1) ? "+" : "-";
                p.drawText(QRect(bx + 12, cell.top(), 20, kRowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                           QString::fromUtf8(sign));
                p.setPen(QPen(Qt::white, 1));
            }
            p.drawText(cell.translated(over & 3 ? 12 : 0, 0), Qt::AlignCenter, QString::fromStdString(text));
        }
    }
}

// A single page needs no arrows. Placing them while painting makes them follow the table, whose
// height depends on the display type.
void CDlgCycle::drawPageControl(QPainter& p, int x, int y, int rows)
{
    const CycSettings& s = m_manager->Control().Settings();
    const int pages = RoundUpDivide(s.cycleCount, rows);
    const int current = RoundUpDivide(s.selRow, rows);
    if (pages < 2) {
        m_next->hide();
        m_previous->hide();
        return;
    }
    m_previous->setGeometry(x, y, 35, 35);
    m_previous->show();
    m_next->setGeometry(x + 120, y, 35, 35);
    m_next->show();
    p.setPen(Qt::white);
    p.setFont(PixelFont("Arial", 22));
    p.drawText(QRect(x + 35, y + 6, 85, 25), Qt::AlignHCenter | Qt::AlignTop,
               QStringLiteral("%1/%2").arg(current).arg(pages));
}

// Draws the time as text and as a bar up to 480 wide. With a timeout of 120 and 30 seconds gone, q
// is 0.25, the bar 120 pixels long and its red 55 + 50 = 105.
void CDlgCycle::drawElapsed(QPainter& p, int x, int y)
{
    const CycSettings& s = m_manager->Control().Settings();
    const std::int32_t state = m_manager->Control().State();
    // A timeout of 0 is drawn against a full day; the lower bound of 1 keeps the division below
    // from a zero or negative total.
    const int total = s.timeout == 0 ? 86400 : std::max(1, s.timeout);
    int seconds = 0;
    if (state == cycle::kMeasuring && m_started.isValid())
        seconds = static_cast<int>(m_started.elapsed() / 1000);
    else if (state & cycle::kTimedOut)
        seconds = total;
    seconds = std::min(seconds, total);
    const double q = static_cast<double>(seconds) / total;
    p.fillRect(QRect(x, y, 480, kRowHeight), Qt::white);
    p.fillRect(QRect(x, y, static_cast<int>(q * 480), kRowHeight),
               QColor(static_cast<int>(55 + 200 * q), 0, 0));
    char text[32];
    // 3725 seconds split into 3725 / 3600 = 1, 62 % 60 = 2 and a rest of 5, drawn as 01:02:05.
    std::snprintf(text, sizeof text, "%.2d:%.2d:%.2d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    p.setPen(Qt::white);
    p.setFont(PixelFont("Arial", 22));
    p.drawText(QRect(x - 205, y, 200, kRowHeight), Qt::AlignRight | Qt::AlignVCenter,
               QString::fromUtf8(text));
}
