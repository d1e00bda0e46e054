#pragma once

// Text entry on the terminal screen, which has no text field of the usual kind: CQwStringEdit is a field
// of character cells with a block caret, typed into by keys, by touch or, on the PC, by a native edit it
// opens over itself at the first PC key; CQwKeyboard is the 870 x 450 on-screen keyboard over one text,
// with 29 character keys in four caption layers, eight function keys and a soft-key column of its own
// (CSubMenuWnd); CQwKeyboardEdit is the string edit a dialog shows, which opens its keyboard on a click or
// the Enter key and takes the keyboard's text when it completes.
//
// Texts are UTF-8. Every character of a text is one cell, so a Chinese label keeps its characters though
// no key types them; a field's maximum counts characters. User-interface thread only.

#include "app/sdk/DisplayHostTable.h"
#include "terminal/widgets/QwDialog.h"
#include "terminal/widgets/QwEdit.h"

#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>

class CQwButton;

// Nine buttons standing in for the soft keys while a window needs key functions of its own; soft key n
// (terminal key 48 + n) presses button n - 1.
class CSubMenuWnd final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kButtons = 9;
    using Action = std::function<int(unsigned index)>;

    explicit CSubMenuWnd(QWidget* parent);
    // The buttons fill the rectangle (the parent's coordinates) in nine equal bands.
    bool CreateMenuWindow(const QRect& rect);
    void SetButtonText(unsigned index, const QString& text);
    void SetButtonAction(unsigned index, Action action);
    // Empty text, no action, disabled.
    void ClearButton(unsigned index);
    // False for an index of 9 or more or without an action; true (nothing run) on a disabled button.
    bool RunButtonAction(unsigned index);
    // Soft keys 1 to 9 press their button: 1, also when it has no action; any other key 2.
    int OnKey(int key);
    CQwButton* Button(unsigned index) const { return index < kButtons ? m_buttons[index] : nullptr; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::array<CQwButton*, kButtons> m_buttons{};
    std::array<Action, kButtons> m_actions{};
};

// The native edit a string edit opens over itself for the PC keyboard.
class CFakeQwStringEdit final : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

protected:
    void contextMenuEvent(QContextMenuEvent*) override {}
    void mousePressEvent(QMouseEvent* event) override;
};

class CQwStringEdit : public CQwEdit {
    Q_OBJECT
public:
    static constexpr int kDefaultMaximum = 24; // characters

    explicit CQwStringEdit(int fontHeight, QWidget* parent = nullptr);

    void SetMaximum(int characters) { m_maximum = characters > 0 ? characters : 1; }
    int Maximum() const { return m_maximum; }
    // The caret may stand after the last cell; the shown text then carries one blank for it.
    void SetCaretPastEnd(bool on);
    // 0 when the cell does not fit; 1 otherwise (also in native mode, where nothing happens).
    int InsertCell(const QString& c);
    // The caret's cell becomes c (a new cell after the text), and the caret moves right.
    int TypeCell(const QString& c);
    int Backspace();
    int CaretLeft();
    int CaretRight();
    QString GetText() const { return m_cells.join(QString()); }
    // Every character becomes one cell, up to the maximum.
    int SetText(const QString& text);
    int Caret() const { return m_caret; }
    int CellCount() const { return static_cast<int>(m_cells.size()); }
    bool IsNativeMode() const { return m_native != nullptr; }
    // Takes the native edit's text as the field's and closes it; nothing outside native mode.
    void CommitNative() { takeNative(); }
    CFakeQwStringEdit* NativeEdit() const { return m_native.data(); }
    // The field's text changed (a key, a cell, SetText or the native edit's text taken back).
    std::function<void()> onChanged;

protected:
    int onTerminalKey(int key) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void changed();
    int pcKey(const QString& text);
    void openNative();
    void closeNative();
    void takeNative();

    int m_maximum = kDefaultMaximum;
    int m_caret = 0;
    QStringList m_cells;
    bool m_loading = false;
    bool m_caretPastEnd = false;
    QPointer<CFakeQwStringEdit> m_native;
};

// The text a PC key produces, for the terminal key codes that carry one: 256 .. 271 the numeric keypad
// (256 + n the digit n, then * + , - . /), a code with its top bit set a virtual-key code (digits, letters
// in the case the shift key gives, the blank). Empty for a key that types nothing.
QString PcKeyText(int key);

class CQwKeyboard final : public CQwDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 870;
    static constexpr int kHeight = 450;
    static constexpr int kCharKeys = 29;
    static constexpr int kFunctionKeys = 8;
    enum Layer : int { kLetters = 0, kDigits = 1, kSymbols = 2 };

    explicit CQwKeyboard(QWidget* parent);
    ~CQwKeyboard() override;

    void SetHost(const DisplayHostEntries& host) { m_host = host; }
    QString GetName() const { return m_name; }
    void SetName(const QString& name) { m_name = name; }
    QString GetText() const { return m_text; }
    void SetText(const QString& text) { m_text = text; }
    void SetMaximum(int characters) { m_maximum = characters; }
    int GetLayer() const { return m_layer; }
    bool GetCaps() const { return m_caps; }

    // Builds the keys, the field (holding the text) and the soft-key column, centred in the parent.
    void Open();
    void OnCharKey(int n);
    void OnFunctionKey(int n);
    void UpdateCaptions();
    // Terminal keys: first the field, then the soft-key column; key 0 cancels (3), key 241 cancels (2).
    int OnKey(int key);

    CQwStringEdit* Edit() const { return m_edit; }
    CQwButton* CharKey(int n) const
    {
        return n >= 0 && n < kCharKeys ? m_chars[static_cast<unsigned>(n)] : nullptr;
    }
    CQwButton* FunctionKey(int n) const
    {
        return n >= 0 && n < kFunctionKeys ? m_functions[static_cast<unsigned>(n)] : nullptr;
    }
    CSubMenuWnd* SoftKeys() const { return m_softKeys; }
    static QRect KeyRect(bool function, int n);

signals:
    // Enter (enter true; changed when the text differs from the one it opened with) or cancel.
    void completed(bool changed, bool enter);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void enter();
    void cancel();
    QString caption(int n) const;
    void destroyKeys();

    DisplayHostEntries m_host{};
    QString m_name = QStringLiteral("Name");
    QString m_text;
    int m_maximum = CQwStringEdit::kDefaultMaximum;
    int m_layer = kLetters;
    bool m_caps = true;
    CQwStringEdit* m_edit = nullptr;
    std::array<CQwButton*, kCharKeys> m_chars{};
    std::array<CQwButton*, kFunctionKeys> m_functions{};
    QPointer<CSubMenuWnd> m_softKeys;
};

// The string edit of a dialog: a click or the Enter key opens its keyboard over the top-level window;
// the keyboard's text is taken when it completes with Enter.
class CQwKeyboardEdit final : public CQwStringEdit {
    Q_OBJECT
public:
    explicit CQwKeyboardEdit(QWidget* parent = nullptr);
    ~CQwKeyboardEdit() override;

    void SetHost(const DisplayHostEntries& host) { m_host = host; }
    // The name the keyboard writes before the text.
    void SetTitle(const QString& title) { m_title = title; }
    void OpenKeyboard();
    CQwKeyboard* Keyboard() const { return m_keyboard.data(); }
    // The keyboard completed with a changed text, now the edit's.
    std::function<void()> onEdited;

protected:
    int onTerminalKey(int key) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    DisplayHostEntries m_host{};
    QString m_title;
    QPointer<CQwKeyboard> m_keyboard;
};
