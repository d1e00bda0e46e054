#pragma once

// The skinned buttons of the terminal dialogs: CQwButton (a push button with a drawn gradient face and a
// soft shadow, or three skin pictures), CArrowButton (page up and down), CQwCheckBox and CQwRadioBox
// (a mark picture and a text). Each paints itself, shows the dialog's highlight on CtrlFocusEvent and takes
// Enter as a click (a terminal key answer of 1); every other key is left to the dialog (2). The pressed
// look of a CQwButton lasts at least 25 ms, so that a quick touch or an Enter key is seen. User-interface
// thread only.

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QImage>
#include <QPainterPath>
#include <QTimer>

class CQwButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kPressLook = 25; // milliseconds
    enum Style { kSkin = 1, kDrawn = 2 };

    CQwButton(int fontHeight, const QString& face, int weight, QWidget* parent = nullptr);

    void SetFont(int height, const QString& face, int weight);
    // Pictures by path; a missing file leaves a picture that draws nothing.
    void SetDownImage(const QString& path, bool repaint = true);
    void SetUpImage(const QString& path, bool repaint = true);
    void SetSelImage(const QString& path, bool repaint = true);
    void SetStyle(Style style) { m_style = style; }
    void SetBorderColors(QRgb normalTop, QRgb normalBottom, QRgb pressedTop, QRgb pressedBottom);
    void SetFocusBorderColors(QRgb top, QRgb bottom);
    void SetFaceColors(QRgb normalTop, QRgb normalBottom, QRgb pressedTop, QRgb pressedBottom);
    void SetTextColors(QRgb normal, QRgb pressed);
    // The skin style with the program's own button pictures; the button takes the up picture's size.
    void UseSkinImages();

    bool IsHighlighted() const { return m_highlight; }
    bool ShowsPressed() const { return m_pressed; }
    Style DrawingStyle() const { return m_style; }

signals:
    // The pressed look started (true) or ended (false).
    void pressLookChanged(bool pressed);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void buildRegions(int w, int h);
    void beginPress();
    void endPress();
    void setPressed(bool pressed);

    bool m_highlight = false;
    bool m_pressed = false;
    Style m_style = kDrawn;
    QRgb m_borderNormal[2] = {0x9AA0AB, 0x9AA0AB};
    QRgb m_borderPressed[2] = {0x56709A, 0x56709A};
    QRgb m_borderFocus[2] = {0x3E70B5, 0x3E70B5};
    QRgb m_faceNormal[2] = {0x9AA0AB, 0x9AA0AB};
    QRgb m_facePressed[2] = {0x56709A, 0x56709A};
    QRgb m_textNormal = 0x333333;
    QRgb m_textPressed = 0xFFFFFF;
    QImage m_down, m_up, m_sel;
    QPainterPath m_face, m_inner, m_shadow;
    QElapsedTimer m_pressTime;
    QTimer m_release;
};

class CArrowButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit CArrowButton(QWidget* parent = nullptr);
    void SetDirection(int direction)
    {
        m_direction = direction;
        update();
    }
    void SetTrackSelection(bool track);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_direction = 0; // 0 up, 1 down
    bool m_selected = false;
    bool m_track = true;
};

// The shared layout of the check and radio boxes: margin, picture, gap, text, margin.
class CQwMarkBox : public QAbstractButton {
    Q_OBJECT
public:
    int GetCheck() const { return m_state; }
    bool IsHighlighted() const { return m_highlight; }
    // Grows to hold its picture and text, never shrinks.
    void FitToContent();

protected:
    CQwMarkBox(int fontHeight, int weight, const QString& checkedImage, const QString& uncheckedImage,
               QWidget* parent);
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    virtual bool showsChecked() const = 0;
    virtual void keyClick() = 0;

    int m_state = 0;

private:
    bool m_highlight = false;
    QImage m_checked, m_unchecked;
};

class CQwCheckBox final : public CQwMarkBox {
    Q_OBJECT
public:
    explicit CQwCheckBox(QWidget* parent = nullptr);
    void SetCheck(int state);

protected:
    bool showsChecked() const override { return m_state == 1; }
    void keyClick() override { click(); }
    void nextCheckState() override { m_state = m_state == 0 ? 1 : 0; }
    void mouseDoubleClickEvent(QMouseEvent* event) override { mousePressEvent(event); }
};

// Radio boxes with the same parent form one group: checking one unchecks the others.
class CQwRadioBox final : public CQwMarkBox {
    Q_OBJECT
public:
    explicit CQwRadioBox(QWidget* parent = nullptr);
    void CheckExclusive();
    void Uncheck();

protected:
    bool showsChecked() const override { return m_state != 0; }
    void keyClick() override;
    void nextCheckState() override { CheckExclusive(); }
};
