/*
 * Paints the skinned controls and turns mouse events into Command signals. Create loads the
 * picture and shows the widget, which stays hidden until then. In the button and the knob a mouse
 * handler tests the point against m_hit and passes the press or release to m_press; the Actions it
 * returns go to Apply, which runs the two timers and emits Command. A timer that runs out asks
 * m_press again and ends in Apply too. The timers exist from Create on, so Apply must not run
 * before it.
 */
#include "remote/app/panel/Controls.h"

#include "remote/app/panel/Picture.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace remote::panel {

namespace {

// The timer is a child of owner and is deleted with it; it fires once per start and is not started
// here.
QTimer* SingleShot(QObject* owner, int ms)
{
    auto* t = new QTimer(owner);
    t->setSingleShot(true);
    t->setInterval(ms);
    return t;
}

// Frame index of a picture of count frames side by side, stretched over the whole widget.
void DrawFrame(QPainter& p, const QImage& picture, int index, int count, const QRect& target)
{
    if (picture.isNull() || count <= 0)
        return;
    // Integer division drops a remainder: 403 pixels in 4 frames give w = 100, frame 2 is columns
    // 200 to 299 and the last 3 columns are not drawn. index must lie below count.
    const int w = picture.width() / count;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, picture, QRect(index * w, 0, w, picture.height()));
}

QFont& ArialTwelve()
{
    // Built on the first call and kept until the program ends, so a button can hold its address in
    // m_font.
    static QFont font = [] {
        QFont f("Arial");
        f.setPixelSize(12);
        return f;
    }();
    return font;
}

} // namespace

void CControlBase::DrawCaption(QPainter& p, QRect area, const QFont* font, QColor colour) const
{
    // The cut comes before the search, so the marker's own four characters count towards the 48.
    const QString text = m_caption.left(48);
    if (text.isEmpty())
        return;
    if (font)
        p.setFont(*font);
    p.setPen(colour);
    // The marker is the text backslash, r, backslash, n, not the two control characters. In
    // ab\r\ncd it is found at 2: left(2) gives ab and mid(6) gives cd.
    const int marker = text.indexOf(QStringLiteral("\\r\\n"));
    if (marker < 0) {
        p.drawText(area, Qt::AlignCenter, text);
        return;
    }
    QRect upper = area, lower = area;
    // QRect's bottom is inclusive, hence the - 1: an area of top 0 and height 40 splits into rows
    // 0 to 19 and 20 to 39.
    upper.setBottom(area.top() + area.height() / 2 - 1);
    lower.setTop(area.top() + area.height() / 2);
    p.drawText(upper, Qt::AlignHCenter | Qt::AlignBottom, text.left(marker));
    p.drawText(lower, Qt::AlignHCenter | Qt::AlignTop, text.mid(marker + 4));
}

// ---- CDrawButton ----

CDrawButton::CDrawButton(QWidget* parent) : CControlBase(parent)
{
    hide();
}

bool CDrawButton::Create(int id, const QRect& rect, const QString& caption, const std::string& normalPath,
                         const std::string& litPath, int textSize, int textColor)
{
    // A loaded picture marks a finished Create; a second call is refused, which also keeps the
    // timers and their connections from being made twice.
    if (!m_normal.isNull())
        return false;
    m_normal = LoadPicture(normalPath);
    if (m_normal.isNull())
        return false;
    if (!litPath.empty())
        m_litPicture = LoadPicture(litPath);
    m_id = id;
    m_caption = caption;
    setObjectName(QString::number(id));
    setGeometry(rect);
    // The region is made for the size of rect and not rebuilt later, so the widget has to keep
    // this size for hits to match the picture.
    m_hit = CreateRegionFromImage(m_normal, rect.width(), rect.height(), m_normal.width() / 4);
    if (textSize == 1)
        m_font = &ArialTwelve();
    if (textColor == 1)
        m_colour = Qt::white;
    // Without tracking, Qt sends moves only while a mouse button is down, and the hover frame
    // would not appear.
    setMouseTracking(true);
    m_longPress = SingleShot(this, PressTracker::kLongPressMs);
    m_clickWindow = SingleShot(this, PressTracker::kClickWindowMs);
    connect(m_longPress, &QTimer::timeout, this, [this] { Apply(m_press.LongPressTimeout()); });
    connect(m_clickWindow, &QTimer::timeout, this, [this] { Apply(m_press.ClickWindowTimeout()); });
    show();
    return true;
}

// Stops come before starts, so Actions that ask for both on one timer leave it running. Command
// goes out last, and the mouse handlers still call update() after Apply, so a directly connected
// slot must not delete the control.
void CDrawButton::Apply(const PressTracker::Actions& a)
{
    if (a.stopLongPress)
        m_longPress->stop();
    if (a.stopClickWindow)
        m_clickWindow->stop();
    if (a.startLongPress)
        m_longPress->start();
    if (a.startClickWindow)
        m_clickWindow->start();
    // A long press is reported while the mouse button is still down; the picture springs back now
    // instead of waiting for the release.
    if (a.notify == 2 && m_state == kPressed) {
        m_state = kNormal;
        update();
    }
    if (a.notify != 0)
        emit Command(m_id, a.notify == 3 ? 5 : 0, a.notify);
}

bool CDrawButton::SetLight(bool lit)
{
    if (m_litPicture.isNull())
        return false;
    m_lit = lit;
    update();
    return true;
}

void CDrawButton::SetLatched(bool on)
{
    m_latched = on;
    // Moves and releases are ignored while latched, so m_state is out of date here and is worked
    // out afresh from where the cursor is now.
    if (!on)
        m_state = m_hit.contains(mapFromGlobal(QCursor::pos())) ? kHover : kNormal;
    update();
}

void CDrawButton::SetState(int state)
{
    m_state = state;
    update();
}

void CDrawButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QImage& picture = m_lit && !m_litPicture.isNull() ? m_litPicture : m_normal;
    DrawFrame(p, picture, m_latched ? kPressed : m_state, 4, rect());
    QRect text = rect();
    // Only the top edge moves, so the centred caption sinks by half of the 2 pixels, that is by
    // one.
    if (m_state == kPressed)
        text.setTop(text.top() + 2);
    DrawCaption(p, text, m_font, m_colour);
}

void CDrawButton::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || m_state == kDisabled)
        return;
    if (m_hit.contains(e->position().toPoint())) {
        m_state = kPressed;
        Apply(m_press.Press());
    }
    update();
}

void CDrawButton::mouseDoubleClickEvent(QMouseEvent* e)
{
    // Qt sends the second press of a double click as this event instead of a press; without
    // forwarding it, m_press would miss that press.
    mousePressEvent(e);
}

void CDrawButton::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || m_state == kDisabled || m_latched)
        return;
    const bool inside = m_hit.contains(e->position().toPoint());
    // Set before Apply, so that a state the Command slot chooses, such as disabled, is not
    // overwritten afterwards.
    if (m_state == kPressed)
        m_state = inside ? kHover : kNormal;
    Apply(m_press.Release(inside));
    update();
}

void CDrawButton::mouseMoveEvent(QMouseEvent* e)
{
    if (m_latched || m_state == kDisabled)
        return;
    if (m_hit.contains(e->position().toPoint())) {
        // A held button stays drawn as pressed, inside the region and also when dragged out of it,
        // until the release or the long press settles it.
        if (m_state != kPressed)
            m_state = kHover;
    } else if (!(e->buttons() & Qt::LeftButton)) {
        m_state = kNormal;
    }
    update();
}

void CDrawButton::leaveEvent(QEvent*)
{
    // With a press under way the release decides the state, so leaving ends only a hover.
    if (!m_latched && m_state != kDisabled && !m_press.Pressed()) {
        m_state = kNormal;
        update();
    }
}

// ---- CDrawPicCtrl ----

CDrawPicCtrl::CDrawPicCtrl(QWidget* parent) : CControlBase(parent)
{
    hide();
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

bool CDrawPicCtrl::Create(int id, const QRect& rect, const QString& caption, const std::string& path)
{
    if (!m_picture.isNull())
        return false;
    m_picture = LoadPicture(path);
    if (m_picture.isNull())
        return false;
    m_id = id;
    m_caption = caption;
    setObjectName(QString::number(id));
    setGeometry(rect);
    show();
    return true;
}

bool CDrawPicCtrl::SetLight(bool lit)
{
    m_lit = lit;
    update();
    return true;
}

void CDrawPicCtrl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    DrawFrame(p, m_picture, m_lit ? 1 : 0, 2, rect());
    DrawCaption(p, rect(), &ArialTwelve(), Qt::black);
}

// ---- CDrawRoundCtrl ----

CDrawRoundCtrl::CDrawRoundCtrl(QWidget* parent) : CControlBase(parent)
{
    hide();
}

bool CDrawRoundCtrl::Create(int id, const QRect& rect, const QString& caption, const std::string& path,
                            int frameCount)
{
    if (!m_picture.isNull())
        return false;
    m_picture = LoadPicture(path);
    if (m_picture.isNull())
        return false;
    m_id = id;
    m_caption = caption;
    // At least one frame, because Step divides by this number.
    m_frameCount = frameCount > 0 ? frameCount : 1;
    setObjectName(QString::number(id));
    setGeometry(rect);
    // The picture's height stands where the button passes the width of one frame, so the frames
    // are taken to be square.
    m_hit = CreateRegionFromImage(m_picture, rect.width(), rect.height(), m_picture.height());
    setMouseTracking(true);
    m_longPress = SingleShot(this, PressTracker::kLongPressMs);
    m_clickWindow = SingleShot(this, PressTracker::kClickWindowMs);
    connect(m_longPress, &QTimer::timeout, this, [this] { Apply(m_press.LongPressTimeout()); });
    connect(m_clickWindow, &QTimer::timeout, this, [this] { Apply(m_press.ClickWindowTimeout()); });
    show();
    return true;
}

void CDrawRoundCtrl::Apply(const PressTracker::Actions& a)
{
    if (a.stopLongPress)
        m_longPress->stop();
    if (a.stopClickWindow)
        m_clickWindow->stop();
    if (a.startLongPress)
        m_longPress->start();
    if (a.startClickWindow)
        m_clickWindow->start();
    // There is no state field as in the button: paintEvent asks m_press directly, so a report
    // needs a repaint to show the new look.
    if (a.notify != 0) {
        update();
        emit Command(m_id, a.notify == 3 ? 5 : 0, a.notify);
    }
}

bool CDrawRoundCtrl::SetLight(bool lit)
{
    m_lit = lit; // kept; a knob has no lit picture
    update();
    return true;
}

void CDrawRoundCtrl::Step(int delta)
{
    const int n = m_frameCount;
    // In C++ the remainder of a negative number is negative, so n is added before the second %.
    // With 8 frames, stepping back from 0 gives (-1 + 8) % 8 = 7, and forward from 7 gives 0.
    m_frame = ((m_frame + delta) % n + n) % n;
    update();
}

void CDrawRoundCtrl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QRect target = rect();
    // Only the top edge moves: a knob 60 pixels high draws its frame into 59, and the caption
    // keeps its place.
    if (m_press.Pressed())
        target.adjust(0, 1, 0, 0); // pressed: one pixel lower
    DrawFrame(p, m_picture, m_frame, m_frameCount, target);
    DrawCaption(p, rect(), &ArialTwelve(), Qt::black);
}

void CDrawRoundCtrl::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    if (m_hit.contains(e->position().toPoint()))
        Apply(m_press.Press());
    update();
}

void CDrawRoundCtrl::mouseDoubleClickEvent(QMouseEvent* e)
{
    mousePressEvent(e);
}

void CDrawRoundCtrl::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    Apply(m_press.Release(m_hit.contains(e->position().toPoint())));
    update();
}

void CDrawRoundCtrl::mouseMoveEvent(QMouseEvent* e)
{
    setCursor(m_hit.contains(e->position().toPoint()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

} // namespace remote::panel
