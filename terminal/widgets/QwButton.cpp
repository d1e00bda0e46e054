/*
 * Draws the terminal's buttons and turns touches and Enter into clicks. CQwButton's setters store
 * colours or pictures for paintEvent, while resizing rebuilds the paths it fills and the widget's
 * mask. Its pressed look is kept apart from Qt's down state: mouse and Enter both pass through
 * beginPress and endPress, and a timer may end the look after the release. The mark boxes share
 * event handling and painting in CQwMarkBox; their subclasses change m_state on a click and choose
 * the mark through showsChecked.
 */
#include "terminal/widgets/QwButton.h"

#include "terminal/Fonts.h"
#include "terminal/widgets/TerminalControl.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>

namespace {

QColor Rgb(QRgb c)
{
    // fromRgb ignores the alpha byte, so colours written as 0xRRGGBB, whose alpha is zero, still
    // come out opaque.
    return QColor::fromRgb(c);
}

// Enter clicks the control; the dialog keeps every other key.
template <class Click> bool TakeEnter(QEvent* event, Click click)
{
    // The cast is unchecked; callers must have compared the event type with
    // TerminalKeyEvent::kType first.
    auto* key = static_cast<terminal::TerminalKeyEvent*>(event);
    if (key->key() == terminal::key::kEnter) {
        click();
        key->setResult(terminal::kResultUsed);
    } else {
        key->setResult(terminal::kResultNotUsed);
    }
    // True for both answers: Qt only learns that the event was handled, and the sender reads from
    // the result whether the key was used.
    return true;
}

} // namespace

CQwButton::CQwButton(int fontHeight, const QString& face, int weight, QWidget* parent)
    : QAbstractButton(parent)
{
    setFont(terminal::TerminalFont(fontHeight, weight, face));
    setFocusPolicy(Qt::StrongFocus);
    m_release.setSingleShot(true);
    // A coarse timer may fire a few percent early, which would cut the minimum pressed time short.
    m_release.setTimerType(Qt::PreciseTimer);
    connect(&m_release, &QTimer::timeout, this, [this] { setPressed(false); });
}

void CQwButton::SetFont(int height, const QString& face, int weight)
{
    setFont(terminal::TerminalFont(height, weight, face));
    update();
}

// With repaint false, a caller can load several pictures and pay for one repaint at the end.
void CQwButton::SetDownImage(const QString& path, bool repaint)
{
    m_down = QImage(path);
    if (repaint)
        update();
}

void CQwButton::SetUpImage(const QString& path, bool repaint)
{
    m_up = QImage(path);
    if (repaint)
        update();
}

void CQwButton::SetSelImage(const QString& path, bool repaint)
{
    m_sel = QImage(path);
    if (repaint)
        update();
}

void CQwButton::SetBorderColors(QRgb normalTop, QRgb normalBottom, QRgb pressedTop, QRgb pressedBottom)
{
    m_borderNormal[0] = normalTop;
    m_borderNormal[1] = normalBottom;
    m_borderPressed[0] = pressedTop;
    m_borderPressed[1] = pressedBottom;
    update();
}

void CQwButton::SetFocusBorderColors(QRgb top, QRgb bottom)
{
    m_borderFocus[0] = top;
    m_borderFocus[1] = bottom;
    update();
}

void CQwButton::SetFaceColors(QRgb normalTop, QRgb normalBottom, QRgb pressedTop, QRgb pressedBottom)
{
    m_faceNormal[0] = normalTop;
    m_faceNormal[1] = normalBottom;
    m_facePressed[0] = pressedTop;
    m_facePressed[1] = pressedBottom;
    update();
}

void CQwButton::SetTextColors(QRgb normal, QRgb pressed)
{
    m_textNormal = normal;
    m_textPressed = pressed;
    update();
}

void CQwButton::UseSkinImages()
{
    // Set before any resize, because buildRegions picks its shapes by style.
    m_style = kSkin;
    const QString skin = terminal::SkinFolder();
    m_down = QImage(skin + QStringLiteral("Btndown.png"));
    m_up = QImage(skin + QStringLiteral("Btnup.png"));
    m_sel = QImage(skin + QStringLiteral("BtnSel.png"));
    // Resizing to the present size would send no resize event, so in that case the regions are
    // built directly.
    if (!m_up.isNull() && size() != m_up.size())
        resize(m_up.size()); // the regions follow in resizeEvent
    else
        buildRegions(width(), height());
}

// The drawn style keeps 3 px at the right and bottom for the shadow. For 100 x 40 the face is 98 x
// 38 at (0,0), the inner area 94 x 34 at (2,2), which leaves a 2 px border all round, and the
// shadow is the face moved by (3,3) minus the face itself.
void CQwButton::buildRegions(int w, int h)
{
    constexpr qreal kCorner = 1.5; // the 3 x 3 corner ellipse
    // Clearing all three matters for the skin style, which fills only m_face; an old shadow would
    // otherwise stay in the mask.
    m_face = m_inner = m_shadow = QPainterPath();
    if (m_style == kSkin && !m_up.isNull()) {
        m_face.addRoundedRect(QRectF(0, 0, w + 1, h + 1), kCorner, kCorner);
    } else {
        const int w2 = w - 3, h2 = h - 3;
        m_face.addRoundedRect(QRectF(0, 0, w2 + 1, h2 + 1), kCorner, kCorner);
        m_inner.addRoundedRect(QRectF(2, 2, w2 - 3, h2 - 3), kCorner, kCorner);
        QPainterPath moved;
        moved.addRoundedRect(QRectF(3, 3, w2 + 1, h2 + 1), kCorner, kCorner);
        m_shadow = moved.subtracted(m_face);
    }
    // The mask also limits mouse input: touches outside the face and shadow do not reach the
    // button.
    setMask(QRegion(m_face.united(m_shadow).toFillPolygon().toPolygon()));
}

void CQwButton::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    if (width() > 0)
        buildRegions(width(), height());
}

bool CQwButton::event(QEvent* event)
{
    if (event->type() == terminal::TerminalKeyEvent::kType)
        return TakeEnter(event, [this] {
            window()->activateWindow();
            // The click runs as a touch would: pressed look, then the notification.
            beginPress();
            // click runs the connected handlers before it returns, and endPress then uses this
            // object's members, so the button must still exist at that point.
            click();
            endPress();
        });
    if (event->type() == terminal::CtrlFocusEvent::kOn || event->type() == terminal::CtrlFocusEvent::kOff) {
        const bool on = event->type() == terminal::CtrlFocusEvent::kOn;
        // A repeated focus event costs no repaint but is still consumed.
        if (on != m_highlight) {
            m_highlight = on;
            update();
        }
        return true;
    }
    return QAbstractButton::event(event);
}

void CQwButton::setPressed(bool pressed)
{
    // Keeps pressLookChanged to real changes: a second press while the look is still held emits
    // nothing.
    if (pressed == m_pressed)
        return;
    m_pressed = pressed;
    update();
    emit pressLookChanged(pressed);
}

void CQwButton::beginPress()
{
    // A release still pending from the previous press would end the new look too early.
    m_release.stop();
    m_pressTime.start();
    setPressed(true);
}

void CQwButton::endPress()
{
    // Released after 10 ms, the look gets a timer of 25 - 10 + 1 = 16 ms; after 26 ms or more it
    // ends at once. With no press ever started, held becomes 26, so it ends at once too.
    const qint64 held = m_pressTime.isValid() ? m_pressTime.elapsed() : kPressLook + 1;
    if (held > kPressLook)
        setPressed(false);
    else
        m_release.start(static_cast<int>(kPressLook - held) + 1);
}

void CQwButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        beginPress();
    QAbstractButton::mousePressEvent(event);
}

void CQwButton::mouseReleaseEvent(QMouseEvent* event)
{
    // The base class emits clicked, so the look is settled first. A timer started here can fire
    // only once an event loop runs again.
    if (event->button() == Qt::LeftButton)
        endPress();
    QAbstractButton::mouseReleaseEvent(event);
}

void CQwButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF item = rect();
    // Leaves out the 3 px shadow strip, so that text is centred on the face rather than on the
    // whole widget.
    const QRectF body(0, 0, width() - 3, height() - 3);
    const auto gradient = [&](const QRgb pair[2]) {
        QLinearGradient g(body.topLeft(), body.bottomLeft());
        g.setColorAt(0, Rgb(pair[0]));
        g.setColorAt(1, Rgb(pair[1]));
        return g;
    };
    if (m_style == kSkin) {
        // Pressed wins over highlighted, as it does for the drawn border below.
        const QImage& picture = m_pressed ? m_down : (m_highlight ? m_sel : m_up);
        if (!picture.isNull()) {
            p.setRenderHint(QPainter::SmoothPixmapTransform, false);
            p.drawImage(item, picture);
        }
    } else {
        // The shadow: the face's shape moved 3 px, fading from RGB(51,51,51) outwards.
        QRadialGradient shade(item.center(), std::max(item.width(), item.height()) / 2);
        shade.setColorAt(0, QColor(51, 51, 51, 255));
        shade.setColorAt(1, QColor(0, 0, 0, 0));
        p.fillPath(m_shadow, shade);
        p.fillPath(m_inner, gradient(m_pressed ? m_facePressed : m_faceNormal));
        p.fillPath(m_face.subtracted(m_inner),
                   gradient(m_pressed ? m_borderPressed : (m_highlight ? m_borderFocus : m_borderNormal)));
    }
    if (!text().isEmpty()) {
        // Text too long for the button is cut at the face's edge instead of running over the
        // shadow.
        p.setClipPath(m_face);
        p.setFont(font());
        p.setPen(Rgb(m_pressed ? m_textPressed : m_textNormal));
        p.drawText(body, Qt::AlignCenter | Qt::TextSingleLine, text());
    }
}

CArrowButton::CArrowButton(QWidget* parent) : QAbstractButton(parent)
{
    connect(this, &QAbstractButton::pressed, this, [this] { update(); });
    connect(this, &QAbstractButton::released, this, [this] { update(); });
}

void CArrowButton::SetTrackSelection(bool track)
{
    m_track = track;
    update();
}

void CArrowButton::paintEvent(QPaintEvent*)
{
    // With tracking off, the arrow keeps the selection it had when last painted with tracking on.
    if (m_track)
        m_selected = isDown();
    static const QString kNames[2][2] = {
        {QStringLiteral("pageup-n.png"), QStringLiteral("pageup-p.png")},
        {QStringLiteral("pagedown-n.png"), QStringLiteral("pagedown-p.png")}};
    QPainter p(this);
    QImage picture;
    // Guards the table index; another direction leaves the picture null and falls through to the
    // drawing below.
    if (m_direction == 0 || m_direction == 1)
        picture = QImage(terminal::SkinFolder() + kNames[m_direction][m_selected ? 1 : 0]);
    if (!picture.isNull()) {
        p.drawImage(rect(), picture);
        return;
    }
    // No picture: the drawn arrow.
    const QColor arrow = Rgb(0xCCE1F4), back = Rgb(0x246497);
    p.fillRect(rect(), back);
    p.setPen(QPen(arrow, 3));
    // The 3 px pen is centred on its line, so this inset keeps the whole frame inside the widget.
    p.drawRect(rect().adjusted(1, 1, -2, -2));
    const int w = width() / 2, h = height() / 2;
    QPolygon tri;
    // At 40 x 30 the tip is at (20,10) and the base runs from (28,20) to (12,20).
    if (m_direction == 0)
        tri << QPoint(w, h - 5) << QPoint(w + 8, h + 5) << QPoint(w - 8, h + 5);
    else if (m_direction == 1)
        tri << QPoint(w, h + 5) << QPoint(w + 8, h - 5) << QPoint(w - 8, h - 5);
    p.setPen(QPen(arrow, 1));
    p.setBrush(arrow);
    p.drawPolygon(tri);
}

CQwMarkBox::CQwMarkBox(int fontHeight, int weight, const QString& checkedImage, const QString& uncheckedImage,
                       QWidget* parent)
    : QAbstractButton(parent), m_checked(terminal::SkinFolder() + checkedImage),
      m_unchecked(terminal::SkinFolder() + uncheckedImage)
{
    setFont(terminal::TerminalFont(fontHeight, weight));
    // The painted mark comes from m_state, not from Qt's checked flag, because the subclasses
    // override nextCheckState. Read GetCheck, not isChecked.
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
}

void CQwMarkBox::FitToContent()
{
    constexpr int kMargin = 5, kGap = 5;
    const QFontMetrics fm(font());
    const QSize text = fm.size(Qt::TextShowMnemonic, this->text());
    // A 24 px mark and 80 px of text need 5 + 24 + 5 + 80 + 5 = 119 px. Call this after the text
    // and font are set.
    const int w = kMargin + m_checked.width() + kGap + text.width() + kMargin;
    resize(std::max(w, width()), std::max(text.height(), height()));
}

bool CQwMarkBox::event(QEvent* event)
{
    if (event->type() == terminal::TerminalKeyEvent::kType)
        return TakeEnter(event, [this] {
            window()->activateWindow();
            keyClick();
        });
    if (event->type() == terminal::CtrlFocusEvent::kOn || event->type() == terminal::CtrlFocusEvent::kOff) {
        const bool on = event->type() == terminal::CtrlFocusEvent::kOn;
        if (on != m_highlight) {
            m_highlight = on;
            update();
        }
        return true;
    }
    return QAbstractButton::event(event);
}

void CQwMarkBox::paintEvent(QPaintEvent*)
{
    // These must match the values in FitToContent, or the text may no longer fit the width worked
    // out there.
    constexpr int kMargin = 5, kGap = 5;
    QPainter p(this);
    if (m_highlight)
        p.fillRect(rect(), Rgb(0x56709A));
    const QImage& mark = showsChecked() ? m_checked : m_unchecked;
    const int cy = height() / 2;
    if (!mark.isNull())
        p.drawImage(QPoint(kMargin, cy - mark.height() / 2), mark);
    if (!text().isEmpty()) {
        p.setFont(font());
        p.setPen(Rgb(m_highlight ? 0xFFFFFF : 0xEEEEEE));
        // The checked picture's width is used in both states, so the text does not shift when the
        // mark changes.
        const int x = kMargin + m_checked.width() + kGap;
        p.drawText(QRect(x, 0, width() - x, height()),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, text());
    }
}

CQwCheckBox::CQwCheckBox(QWidget* parent)
    : CQwMarkBox(20, 600, QStringLiteral("doublesl-s.png"), QStringLiteral("doublesl.png"), parent)
{
}

// Only 1 is drawn as checked, and a click turns any nonzero state into 0. Setting the state here
// emits no signal.
void CQwCheckBox::SetCheck(int state)
{
    m_state = state;
    update();
}

CQwRadioBox::CQwRadioBox(QWidget* parent)
    : CQwMarkBox(22, 400, QStringLiteral("singlesl-s.png"), QStringLiteral("singlesl.png"), parent)
{
}

void CQwRadioBox::Uncheck()
{
    m_state = 0;
    update();
}

// The group is the parent's direct children only; boxes inside a nested container are not touched.
// Without a parent only this box changes. The boxes that lose their mark emit no signal.
void CQwRadioBox::CheckExclusive()
{
    m_state = 1;
    if (QWidget* group = parentWidget())
        for (CQwRadioBox* other : group->findChildren<CQwRadioBox*>(Qt::FindDirectChildrenOnly))
            if (other != this)
                other->Uncheck();
    update();
}

void CQwRadioBox::keyClick()
{
    CheckExclusive();
    // Emits the clicked signals as a touch would; it reaches CheckExclusive again through
    // nextCheckState, with the same outcome.
    click();
}
