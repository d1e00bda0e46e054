#pragma once

// The text and number edits of the terminal dialogs. Numbers are entered without a PC keyboard: with the
// instrument's keys (step the selected digit up or down, move between digits, type digits) or with the
// mini keyboard, which opens a typing field over the number.
//
// CQwEdit paints the text, a one-character selection block and the dialog's highlight itself. CQwNumberEdit
// adds the number rules: range, zero-padded format, digit stepping, the display / digit / keyboard modes,
// and one valueChanged notice 500 ms after the last change (sent at once when the edit goes away with one
// pending). Every text change is formatted and clamped at once and reported through textReformatted.
// PC keys change nothing in a number edit: its keys arrive as terminal keys. User-interface thread only.

#include "terminal/widgets/QwMiniKeyboard.h"

#include <QLineEdit>
#include <QPointer>
#include <QTimer>

class CQwEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CQwEdit(int fontHeight, QWidget* parent = nullptr);

    // start -1 clears the selection; end -1 selects to the end of the text.
    void SetSel(int start, int end);
    std::pair<int, int> GetSel() const { return {m_selStart, m_selEnd}; }
    void SetWholeFieldMode(bool whole)
    {
        m_wholeField = whole;
        update();
    }
    bool IsWholeField() const { return m_wholeField; }
    bool IsHighlighted() const { return m_highlight; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override
    {
        update();
        (void)event;
    }
    void mouseMoveEvent(QMouseEvent*) override { update(); }
    void mouseDoubleClickEvent(QMouseEvent*) override { update(); }
    void contextMenuEvent(QContextMenuEvent*) override {}
    virtual int onTerminalKey(int key);
    // The character at the selection start becomes ch (digit mode only).
    void replaceSelected(QChar ch);
    int textX(int chars) const;

    bool m_wholeField = true;
    bool m_numberLook = false;
    int m_selStart = -1;
    int m_selEnd = -1;
    bool m_highlight = false;
    static constexpr int kMargin = 5;
};

// The typing field over a number edit while its keyboard is open (object name "1234").
class CQwNumberInputEdit final : public QLineEdit {
    Q_OBJECT
public:
    explicit CQwNumberInputEdit(QWidget* parent);
    void InputChar(QChar ch);
};

class CQwNumberEdit : public CQwEdit {
    Q_OBJECT
public:
    static constexpr int kChangeDelay = 500; // milliseconds

    // keyboardId 0: no mini keyboard.
    explicit CQwNumberEdit(int keyboardId = 0, QWidget* parent = nullptr);
    ~CQwNumberEdit() override;

    bool SetDigits(int integerDigits, int decimals);
    void SetRange(double maximum, double minimum);
    void SetDecimals(int n);
    void SetIntegerOnly(bool only) { m_integerOnly = only; }
    void SetAllowLoneMinus(bool allow) { m_allowLoneMinus = allow; }
    bool IsDigitEditing() const { return !m_wholeField; }
    int GetDigitPos() const { return m_digitPos; }
    void SelectDigit(int p);
    void StepDigit(bool up);
    void SetDefaultValue(double value) { m_default = value; }
    void SetNotifyWindow(QWidget* window) { m_notify = window; }
    void SetKeyboardMode(bool on);
    bool IsKeyboardMode() const { return m_keyboardMode; }
    double Value() const;
    QString Format() const { return m_format; }
    double Maximum() const { return m_max; }
    double Minimum() const { return m_min; }

    // For the mini keyboard.
    void InsertDigit(int n);
    void KeyAction(int code);
    void ApplyStep(const QString& label);
    CQwNumberInputEdit* InputEdit() const { return m_input.data(); }
    CQwMiniKeyboard* Keyboard() const { return m_keyboard.data(); }
    bool ChangePending() const { return m_changePending; }

signals:
    // 500 ms after the last change.
    void valueChanged();
    // After every change, once the text is formatted.
    void textReformatted();
    // After every Enter key.
    void enterPressed();

protected:
    int onTerminalKey(int key) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent*) override {}
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void onTextChanged();
    QString print(double v) const;
    QString prepareTyping(const QString& s) const;
    void openInput();
    void closeInput();
    void showKeyboard();
    void closeKeyboard();

    int m_integerDigits = 1;
    int m_decimals = 1;
    int m_digitPos = 0;
    double m_max = 32767.0;
    double m_min = -32767.0;
    QString m_format = QStringLiteral("%.4lf");
    bool m_integerOnly = false;
    bool m_allowLoneMinus = false;
    bool m_reformatting = false;
    bool m_keyboardMode = false;
    QPointer<CQwNumberInputEdit> m_input;
    int m_keyboardId;
    QPointer<CQwMiniKeyboard> m_keyboard;
    double m_default = 0;
    bool m_changePending = false;
    QPointer<QWidget> m_notify;
    QTimer m_changeTimer;
};
