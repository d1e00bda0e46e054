/*
 * Turns the state of two cursors (position, value, units, validity) into text lines and draws them
 * into an off-screen image. Index 0 is A and index 1 is B throughout. Setters store their value,
 * pass positions, parameter and visibility on to the attached sources, and queue a render through
 * post. The queued UpdateReadout formats, measures and draws the lines into m_memory, then derives
 * m_shown, which paintEvent copies. Create has to come first, since rendering does nothing until
 * m_created is set.
 */
#include "terminal/CursorWnd.h"

#include "terminal/Fonts.h"
#include "terminal/Graph.h"
#include "terminal/HostText.h"
#include "terminal/ValueText.h"

#include <QFontMetrics>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace terminal {

// Moves up a unit only when the value is strictly beyond 1 of the next one, on either side of
// zero, so 1000 reads "1000 ms" while 5400000 becomes 5400 s and then "1.5 h". %g keeps six
// significant digits, and NaN fails the comparisons and stays in ms.
std::string FormatDuration(double milliseconds)
{
    double value = milliseconds;
    const char* unit = "ms";
    const double seconds = milliseconds / 1000;
    if (seconds < -1 || seconds > 1) {
        value = seconds;
        unit = "s";
        const double hours = seconds / 3600;
        if (hours < -1 || hours > 1) {
            const double days = hours / 24;
            if (days > 1 || days < -1) {
                value = std::trunc(days);
                unit = "day";
            } else {
                value = hours;
                unit = "h";
            }
        }
    }
    char text[100];
    std::snprintf(text, sizeof text, "%g %s", value, unit);
    return text;
}

} // namespace terminal

namespace {

constexpr COLORREF kReadoutColour = 0xC8C8C8;

std::string Print(const char* format, double value, const std::string& unit)
{
    char text[160];
    std::snprintf(text, sizeof text, format, value, unit.c_str());
    return text;
}

std::string Prefixed(const char* label, double value, bool usePrefix, const std::string& unit)
{
    return std::string(label) +
           terminal::FormatPrefixedValue(value, usePrefix, terminal::ValueStyle::ReadOut) + unit;
}

// "<label>%04d/%02d/%02d %02d:%02d:%02d" of the local time `seconds` before now; a time the calendar
// cannot hold reads 0 for the date and -1 for the clock.
std::string DateLine(const char* label, std::time_t now, double secondsBefore)
{
    std::tm t{};
    bool formed = false;
    // Converting a non-finite or out-of-range double to time_t is undefined behaviour, so such
    // spans skip the conversion and take the fallback below.
    if (std::isfinite(secondsBefore) && std::fabs(secondsBefore) < 1e15) {
        const std::time_t at = now - static_cast<std::time_t>(secondsBefore);
        formed = localtime_r(&at, &t) != nullptr;
    }
    if (!formed) {
        t = std::tm{};
        // These values cancel the offsets added when printing: -1900 + 1900 and -1 + 1 give 0, so
        // the result is "0000/00/00 -1:-1:-1".
        t.tm_year = -1900;
        t.tm_mon = -1;
        t.tm_hour = t.tm_min = t.tm_sec = -1;
    }
    char text[100];
    std::snprintf(text, sizeof text, "%s%04d/%02d/%02d %02d:%02d:%02d", label, t.tm_year + 1900, t.tm_mon + 1,
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

} // namespace

struct CCursorWnd::Texts {
    std::string yA, yB, dY, xA, xB, dX, inverse, dateA, dateB;
};

CCursorWnd::CCursorWnd(QWidget* parent)
    : QWidget(parent), m_font(terminal::TerminalFont(20, 400, QStringLiteral("Arial")))
{
    hide();
}

CCursorWnd::~CCursorWnd()
{
    if (m_created) {
        // Cleared first so that the post inside SetCursorsVisible queues nothing on an object
        // being destroyed, while the sources still hear that their cursors are to be hidden.
        m_created = false;
        SetCursorsVisible(0);
    }
    DetachSourceA(m_sources[0]);
    DetachSourceB(m_sources[1]);
}

bool CCursorWnd::Create(const QRect& rect, QWidget* parent)
{
    if (parent && parentWidget() != parent)
        setParent(parent);
    setGeometry(rect);
    m_memory = QImage(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
    m_memory.fill(Qt::black);
    // Has to precede SetCursorsVisible, whose post queues the first render only once this flag is
    // set.
    m_created = true;
    SetCursorsVisible(1);
    show();
    return true;
}

// The render runs from the event loop after the caller returns, so it sees the result of several
// setters called in a row, though each of them queues its own render. With this as the context
// object, Qt discards a queued call if the window is destroyed first.
void CCursorWnd::post()
{
    if (m_created)
        QMetaObject::invokeMethod(
            this, [this] { UpdateReadout(); }, Qt::QueuedConnection);
}

// which must be 0 or 1. The old source is told to let go before the new one is stored, and the
// value is reset because it belongs to the old source. The position outlives the change: the new
// source receives it with the current parameter and visibility, so it starts in step with the
// read-out. Null just leaves the cursor without a source.
void CCursorWnd::setSource(int which, IQwCursorSource* source)
{
    if (IQwCursorSource* previous = m_sources[which]) {
        if (which == 0)
            previous->DetachCursorA(this);
        else
            previous->DetachCursorB(this);
    }
    m_sources[which] = source;
    m_cursors[which].y = 0;
    m_cursors[which].valid = false;
    if (source) {
        if (which == 0) {
            source->AttachCursorA(this);
            source->SetCursorXA(m_cursors[0].x);
        } else {
            source->AttachCursorB(this);
            source->SetCursorXB(m_cursors[1].x);
        }
        source->SetCursorParam(m_cursorParam);
        source->ShowCursors(m_cursorsVisible);
    }
    post();
}

void CCursorWnd::SetSourceA(IQwCursorSource* source)
{
    setSource(0, source);
}

void CCursorWnd::SetSourceB(IQwCursorSource* source)
{
    setSource(1, source);
}

void CCursorWnd::setValue(int which, double value, bool valid)
{
    // An invalid value leaves the old y in place; the flag alone makes the read-out show
    // asterisks.
    if (valid)
        m_cursors[which].y = value;
    m_cursors[which].valid = valid;
    post();
}

void CCursorWnd::SetValueA(double value)
{
    setValue(0, value, true);
}

void CCursorWnd::SetValueB(double value)
{
    setValue(1, value, true);
}

void CCursorWnd::InvalidateA()
{
    setValue(0, 0, false);
}

void CCursorWnd::InvalidateB()
{
    setValue(1, 0, false);
}

void CCursorWnd::SetPositionA(double position)
{
    m_cursors[0].x = position;
    if (m_sources[0])
        m_sources[0]->SetCursorXA(position);
    post();
}

void CCursorWnd::SetPositionB(double position)
{
    m_cursors[1].x = position;
    if (m_sources[1])
        m_sources[1]->SetCursorXB(position);
    post();
}

namespace {

// Null counts as empty; Utf8Prefix gets a limit of 99 and returns how much of the text to keep.
std::string Bounded(const char* text)
{
    const std::string s = text ? text : "";
    return s.substr(0, terminal::Utf8Prefix(s, 99));
}

} // namespace

void CCursorWnd::SetXUnitA(const char* unit)
{
    m_cursors[0].xUnit = Bounded(unit);
    post();
}

void CCursorWnd::SetXUnitB(const char* unit)
{
    m_cursors[1].xUnit = Bounded(unit);
    post();
}

void CCursorWnd::SetYUnitA(const char* unit)
{
    m_cursors[0].yUnit = Bounded(unit);
    post();
}

void CCursorWnd::SetYUnitB(const char* unit)
{
    m_cursors[1].yUnit = Bounded(unit);
    post();
}

// Only the source attached now can be detached, so a late call for one already replaced returns
// false and leaves its successor connected.
bool CCursorWnd::detachSource(int which, IQwCursorSource* source)
{
    if (!source || source != m_sources[which])
        return false;
    // Cleared before the source is called, so a nested detach from inside that call no longer
    // matches and ends at once.
    m_sources[which] = nullptr;
    if (which == 0)
        source->DetachCursorA(this);
    else
        source->DetachCursorB(this);
    m_cursors[which].valid = false;
    post();
    return true;
}

bool CCursorWnd::DetachSourceA(IQwCursorSource* source)
{
    return detachSource(0, source);
}

bool CCursorWnd::DetachSourceB(IQwCursorSource* source)
{
    return detachSource(1, source);
}

void CCursorWnd::SetCursorParam(int param)
{
    m_cursorParam = param;
    for (IQwCursorSource* s : m_sources)
        if (s)
            s->SetCursorParam(param);
    post();
}

void CCursorWnd::SetCursorsVisible(int visible)
{
    // Only the low byte counts: 1 shows the cursors, 256 becomes 0 and hides them.
    m_cursorsVisible = static_cast<unsigned char>(visible) != 0;
    for (IQwCursorSource* s : m_sources)
        if (s)
            s->ShowCursors(m_cursorsVisible);
    post();
}

void CCursorWnd::SetTimeReference(double reference, double second)
{
    m_timeReference = reference;
    m_secondReference = second;
}

void CCursorWnd::SetXMode(int mode)
{
    m_xMode = mode;
    post();
}

void CCursorWnd::ShowXLines(bool on)
{
    m_showXLines = on;
    post();
}

void CCursorWnd::ShowDeltaLines(bool on)
{
    m_showDeltaLines = on;
    post();
}

CCursorWnd::Texts CCursorWnd::texts(std::time_t now) const
{
    const Cursor& a = m_cursors[0];
    const Cursor& b = m_cursors[1];
    // A difference carries a unit only when both cursors have the same one.
    const std::string xUnit = a.xUnit == b.xUnit ? a.xUnit : std::string();
    const std::string yUnit = a.yUnit == b.yUnit ? a.yUnit : std::string();
    // B minus A, so negative when A has the larger position. With A at 2 and B at 2.5 in the
    // decimal mode, dX reads 0.5 and the inverse 2.000.
    const double dx = b.x - a.x;
    Texts t;
    if (m_xMode == kDecimal || m_xMode == kWhole) {
        const bool decimal = m_xMode == kDecimal;
        t.xA = Print(decimal ? "X+:   %.1f %s" : "X+:   %.0f %s", a.x, a.xUnit);
        t.xB = Print(decimal ? "Xx:   %.1f %s" : "Xx:   %.0f %s", b.x, b.xUnit);
        t.dX = Print(decimal ? "ΔX:   %.1f %s" : "ΔX:   %.0f %s", dx, xUnit);
    } else {
        t.xA = "X+:   " + terminal::FormatDuration(a.x);
        t.xB = "Xx:   " + terminal::FormatDuration(b.x);
        t.dX = "ΔX:   " + terminal::FormatDuration(dx);
        // Position and reference are in milliseconds: reference 60000 and position 15000 give 45
        // seconds before now, and a position beyond the reference gives a time after now.
        t.dateA = DateLine("D+:   ", now, (m_timeReference - a.x) / 1000);
        t.dateB = DateLine("Dx:   ", now, (m_timeReference - b.x) / 1000);
    }
    t.yA = a.valid ? Prefixed("Y+:   ", a.y, true, a.yUnit) : "Y+:   ***.***";
    t.yB = b.valid ? Prefixed("Yx:   ", b.y, true, b.yUnit) : "Yx:   ***.***";
    t.dY = a.valid && b.valid ? Prefixed("ΔY:   ", b.y - a.y, false, yUnit) : "ΔY:   ***.***";
    if (dx == 0) {
        t.inverse = "1/ΔX: ***.***";
    } else {
        char text[100];
        std::snprintf(text, sizeof text, "1/ΔX: %.3f", 1 / dx);
        t.inverse = text;
    }
    return t;
}

std::vector<std::string> CCursorWnd::ReadoutLines(std::time_t now) const
{
    const Texts t = texts(now);
    std::vector<std::string> lines = {t.yA, t.yB, t.dY};
    if (m_showXLines) {
        lines.push_back(t.xA);
        lines.push_back(t.xB);
    }
    if (m_showDeltaLines) {
        lines.push_back(t.dX);
        if (m_xMode == kDecimal) {
            lines.push_back(t.inverse);
        } else {
            // Without dates (whole numbers) the two lines stay blank.
            lines.push_back(t.dateA);
            lines.push_back(t.dateB);
        }
    }
    return lines;
}

void CCursorWnd::UpdateReadout()
{
    if (!m_created || m_memory.isNull())
        return;
    m_memory.fill(Qt::black);
    const std::time_t now = std::time(nullptr);
    const Texts t = texts(now);
    const QFontMetrics metrics(m_font);
    // The block is as wide as its widest line; which lines count follows what is shown.
    std::vector<const std::string*> measured = {&t.yA, &t.yB, &t.dY};
    if (m_showXLines) {
        measured.push_back(&t.xA);
        measured.push_back(&t.xB);
    }
    if (m_showDeltaLines) {
        measured.push_back(&t.dX);
        if (m_xMode == kDecimal)
            measured.push_back(&t.inverse);
    }
    if (m_xMode == kTime) {
        measured.push_back(&t.dateA);
        measured.push_back(&t.dateB);
    }
    int blockWidth = 0;
    for (const std::string* s : measured)
        blockWidth = std::max(blockWidth, metrics.horizontalAdvance(QString::fromStdString(*s)));
    // Every line is one line of the one font, so the widest one's height is the font's.
    const int lineHeight = metrics.height();
    // Eight lines at a step of lineHeight + 1: with a height of 20 that is 8 * 21 = 168. The
    // decimal mode with both optional groups shown has seven lines, 7 * 21 = 147.
    int blockHeight = 8 * lineHeight + 8;
    if (m_xMode == kDecimal)
        blockHeight = (lineHeight + 1) * (5 + (m_showXLines ? 1 : 0) + (m_showDeltaLines ? 1 : 0));
    const QRect client = rect();
    // Centred, but held at the window's edge: in a width of 200, a block of 140 starts at 30,
    // while one of 260 would start at -30 and is moved to 0, losing its end rather than its
    // beginning.
    const int left = std::max(client.left(), client.left() + (client.width() - blockWidth) / 2);
    int top = std::max(client.top(), client.top() + (client.height() - blockHeight) / 2);

    QPainter painter(&m_memory);
    painter.setFont(m_font);
    painter.setPen(terminal::ToQColor(kReadoutColour));
    for (const std::string& line : ReadoutLines(now)) {
        // The y passed on is the text's baseline, so the ascent is added to the top of the line.
        terminal::DrawOutlinedText(painter, QString::fromStdString(line), left, top + metrics.ascent());
        top += lineHeight + 1;
    }
    painter.end();

    // The colour key: black is see-through, the near-black outline is not.
    m_shown = m_memory.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Converted pixels are opaque, 0xFF000000 for black, so the test masks out alpha; full
    // transparency in a premultiplied format is 0 in all four channels.
    for (int y = 0; y < m_shown.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(m_shown.scanLine(y));
        for (int x = 0; x < m_shown.width(); ++x)
            if ((row[x] & 0x00FFFFFFu) == 0)
                row[x] = 0;
    }
    update();
}

void CCursorWnd::paintEvent(QPaintEvent*)
{
    // Nothing is rendered until the first update; after a resize the previous image is drawn,
    // unscaled, until the next one.
    if (m_shown.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(0, 0, m_shown);
}

void CCursorWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!m_created)
        return;
    m_memory = QImage(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
    m_memory.fill(Qt::black);
    post();
}
