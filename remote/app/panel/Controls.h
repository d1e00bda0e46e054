#pragma once

#include "remote/core/panel/PressTracker.h"

#include <QImage>
#include <QRegion>
#include <QWidget>

#include <string>

class QTimer;

namespace remote::panel {

// The skinned panel controls: pictures of side-by-side frames drawn over the parent's background.
// A press is reported to the owner through Command(id, code, kind): code 0 with kind 1 (click) or 2 (long
// press), code 5 with kind 3 (double click). Window thread only; LED changes from the update thread come
// here through a queued call.
class CControlBase : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // Shows the control lit or dark; false when it has nothing to show lit (a button without lit picture).
    virtual bool SetLight(bool lit) = 0;
    virtual bool Redraw()
    {
        update();
        return true;
    }
    int Id() const { return m_id; }

signals:
    void Command(int id, int code, int kind);

protected:
    // The caption as the layout gives it: at most 48 characters, the four characters \r\n splitting it.
    void DrawCaption(class QPainter& p, QRect area, const QFont* font, QColor colour) const;
    int m_id = 0;
    QString m_caption;
};

// A key: four frames (normal, pressed, hover, disabled), an optional lit picture of the same layout.
class CDrawButton : public CControlBase {
    Q_OBJECT
public:
    enum State { kNormal = 0, kPressed = 1, kHover = 2, kDisabled = 3 };
    explicit CDrawButton(QWidget* parent);
    // False (and no widget shown) when the normal picture does not load; a lit picture that does not
    // load only leaves the button unlit.
    bool Create(int id, const QRect& rect, const QString& caption, const std::string& normalPath,
                const std::string& litPath, int textSize, int textColor);
    bool SetLight(bool lit) override;
    bool Lit() const { return m_lit; }
    // Held down by its owner: drawn pressed and deaf to releases.
    void SetLatched(bool on);
    bool Latched() const { return m_latched; }
    // The owner sets the disabled state (3) and clears it (0).
    void SetState(int state);
    int State() const { return m_state; }
    const QRegion& HitRegion() const { return m_hit; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent*) override;

private:
    void Apply(const PressTracker::Actions& a);
    QImage m_normal;
    QImage m_litPicture;
    bool m_lit = false;
    bool m_latched = false;
    int m_state = kNormal;
    QRegion m_hit;
    QFont* m_font = nullptr;
    QColor m_colour = Qt::black;
    PressTracker m_press;
    QTimer* m_longPress = nullptr;
    QTimer* m_clickWindow = nullptr;
};

// An LED or label picture: two frames, dark and lit. It ignores the mouse.
class CDrawPicCtrl : public CControlBase {
    Q_OBJECT
public:
    explicit CDrawPicCtrl(QWidget* parent);
    bool Create(int id, const QRect& rect, const QString& caption, const std::string& path);
    bool SetLight(bool lit) override;
    bool Lit() const { return m_lit; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage m_picture;
    bool m_lit = false;
};

// A rotary knob: frameCount frames side by side; the panel's buttons turn it one frame at a time.
class CDrawRoundCtrl : public CControlBase {
    Q_OBJECT
public:
    explicit CDrawRoundCtrl(QWidget* parent);
    bool Create(int id, const QRect& rect, const QString& caption, const std::string& path, int frameCount);
    bool SetLight(bool lit) override;
    // Turns the knob by one frame back (-1) or forward (+1), wrapping at both ends.
    void Step(int delta);
    int FrameIndex() const { return m_frame; }
    int FrameCount() const { return m_frameCount; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    void Apply(const PressTracker::Actions& a);
    QImage m_picture;
    bool m_lit = false;
    int m_frame = 0;
    int m_frameCount = 1;
    QRegion m_hit;
    PressTracker m_press;
    QTimer* m_longPress = nullptr;
    QTimer* m_clickWindow = nullptr;
};

} // namespace remote::panel
