#pragma once

// The FFT display's configuration dialogs, each opened beside the soft key that asked for it and made only
// through CCfgDlgFactory, which knows for every dialog kind the choices it offers, the settings it reads
// and writes and the change code it posts. Every change is written to the first settings as it is made
// and posted to the display (the notify callback, with the change code and the trace or cursor); there is
// no cancel. Most kinds are choice lists; the trace label, the trace's items, the trigger level, the
// display range and a cursor's position have dialogs of their own. User-interface thread.

#include "app/sdk/DisplayHostTable.h"
#include "terminal/widgets/QwDialog.h"

#include <QPointer>

#include <functional>
#include <string>
#include <vector>

class CQwKeyboardEdit;
class CQwNumberEdit;
class CQwRadioBox;
class IFftConfiger;
class IStrResManager;
class QLabel;

namespace fftdlg {
// The dialog kinds; the menus name them.
enum Kind : int {
    kTraceShown = 0,
    kTraceGraph = 1,
    kTraceSource = 2,
    kTraceLabel = 3,
    kTraceItems = 4,
    kLayout = 5,
    kPoints = 6,
    kTriggerMode = 7,
    kTriggerSource = 8,
    kTriggerSlope = 9,
    kTriggerLevel = 10,
    kInterpolation = 11,
    kGraticule = 12,
    kScaleValue = 13,
    kSpectrumType = 14,
    kWindow = 15,
    kRange = 16,
    kVerticalScale = 17,
    kCursorShow = 18,
    kCursorTrace = 19,
    kCursorPosition = 20,
    kKinds = 21
};
using Notify = std::function<void(int code, int trace)>;

// The change code a kind's dialog posts.
int ChangeCodeOf(int kind);
// The choices of the source list over E elements and G groups: U, I, P, Q of each element, speed and
// torque, ΣP and ΣQ of each group (as the settings number them).
std::vector<std::string> SourceChoices(std::uint32_t elements, std::uint32_t groups);
// The trigger sources: U1, I1, U2, I2, ... and "Trig In" last (stored as -1).
std::vector<std::string> TriggerSourceChoices(std::uint32_t elements);
} // namespace fftdlg

class CCfgDlgBase : public CQwDialog {
    Q_OBJECT
public:
    struct Context {
        IFftConfiger* first = nullptr;
        IFftConfiger* second = nullptr;
        IStrResManager* texts = nullptr;
        DisplayHostEntries host{};
        fftdlg::Notify notify;
    };

    CCfgDlgBase(QWidget* parent, int kind, int trace, const Context& context);

    int GetKind() const { return m_kind; }
    int GetTrace() const { return m_trace; }
    void SetSoftKey(int index) { m_softKey = index; }
    int GetSoftKey() const { return m_softKey; }
    bool IsDone() const { return m_done; }
    // Lays out the controls and reads the value; once, before the dialog is shown.
    virtual void Build() = 0;
    // Reads the value from the second settings and writes it to the first.
    virtual void SyncFromSecond() {}
    // 1 used, 2 the display acts on the key (the dialog is done), 3 the dialog closes.
    virtual int OnKey(int key);
    // A translated text by name; the name itself when the host has none.
    QString Text(const char* name) const;

protected:
    // A change still pending in a number edit is applied before the dialog goes, and the edit is cut
    // off from the dialog (it reports at its own end, after the dialog's part of the object is gone).
    void finishEdit(CQwNumberEdit* edit, const std::function<void()>& apply);
    void notify(int code) const;
    QLabel* addCaption(const QString& text, const QRect& at);
    virtual int onOwnSoftKey() { return terminal::kResultUsed; }

    int m_kind;
    int m_trace;
    int m_softKey = -1;
    bool m_done = false;
    bool m_filling = false;
    Context m_context;
};

// A list of choices in rows of radio buttons: every choice-only kind.
class CRadioBoxDlg final : public CCfgDlgBase {
    Q_OBJECT
public:
    CRadioBoxDlg(QWidget* parent, int kind, int trace, const Context& context, std::vector<QString> choices,
                 int columns, std::function<int(IFftConfiger*)> get, std::function<void(int)> set);
    void Build() override;
    void SyncFromSecond() override;
    CQwRadioBox* Button(int k) const { return m_buttons[static_cast<std::size_t>(k)]; }
    int Buttons() const { return static_cast<int>(m_buttons.size()); }
    int Selected() const;

protected:
    int onOwnSoftKey() override;

private:
    void select(int k);
    bool apply();

    std::vector<QString> m_choices;
    int m_columns;
    std::function<int(IFftConfiger*)> m_get;
    std::function<void(int)> m_set;
    std::vector<CQwRadioBox*> m_buttons;
};

// Kind 3: the label of a trace, typed on the on-screen keyboard.
class CFftLableSetting final : public CCfgDlgBase {
    Q_OBJECT
public:
    using CCfgDlgBase::CCfgDlgBase;
    void Build() override;
    void SyncFromSecond() override;
    CQwKeyboardEdit* Edit() const { return m_edit; }

private:
    void store();
    CQwKeyboardEdit* m_edit = nullptr;
};

// Kind 4: every item of one trace: shown, graph, source, label, zoom and, while the trace stands alone in
// its graph, its list of the ten largest lines.
class CFftItemDlg final : public CCfgDlgBase {
    Q_OBJECT
public:
    using CCfgDlgBase::CCfgDlgBase;
    ~CFftItemDlg() override;
    void Build() override;
    void SyncFromSecond() override;
    CQwKeyboardEdit* LabelEdit() const { return m_label; }
    CQwNumberEdit* ZoomEdit() const { return m_zoom; }
    CQwRadioBox* Choice(int row, int k) const;
    bool ChartRowShown() const { return m_chartShown; }

private:
    struct Row {
        QLabel* caption = nullptr;
        QWidget* box = nullptr;
        std::vector<CQwRadioBox*> buttons;
    };
    void addChoices(int row, const std::vector<QString>& texts, int top);
    void load(IFftConfiger* from);
    void clicked(int row, int k);
    void evaluateChartRow();
    Row m_rows[6];
    CQwKeyboardEdit* m_label = nullptr;
    CQwNumberEdit* m_zoom = nullptr;
    bool m_chartShown = true;
    int m_chartTop = 0;
};

// Kind 10: the trigger level, in percent of the range.
class CTrgLevelDlg final : public CCfgDlgBase {
    Q_OBJECT
public:
    using CCfgDlgBase::CCfgDlgBase;
    ~CTrgLevelDlg() override;
    void Build() override;
    CQwNumberEdit* Edit() const { return m_edit; }
    bool ApplyValue();

private:
    CQwNumberEdit* m_edit = nullptr;
};

// Kind 16: the display range's start and end, in spectral lines, at least 10 lines apart.
class CDispPeriodDlg final : public CCfgDlgBase {
    Q_OBJECT
public:
    using CCfgDlgBase::CCfgDlgBase;
    ~CDispPeriodDlg() override;
    void Build() override;
    void SyncFromSecond() override;
    CQwNumberEdit* StartEdit() const { return m_start; }
    CQwNumberEdit* EndEdit() const { return m_end; }
    void StartEdited(std::uint32_t s);
    void EndEdited(std::uint32_t e);

private:
    void limits();
    CQwNumberEdit* m_start = nullptr;
    CQwNumberEdit* m_end = nullptr;
    std::uint32_t m_maximum = 10000;
};

// Kind 20: the position of cursor C1 or C2 (the trace argument is the cursor), in spectral lines.
class CCursorXPosDlg final : public CCfgDlgBase {
    Q_OBJECT
public:
    using CCfgDlgBase::CCfgDlgBase;
    ~CCursorXPosDlg() override;
    void Build() override;
    CQwNumberEdit* Edit() const { return m_edit; }

private:
    void store();
    CQwNumberEdit* m_edit = nullptr;
};

class CCfgDlgFactory {
public:
    void SetContext(const CCfgDlgBase::Context& context) { m_context = context; }
    // The dialog of a kind for a trace (or cursor), not yet built; null for a kind without one or
    // without first settings.
    CCfgDlgBase* CreateDlg(int kind, QWidget* parent, int softKey, int trace) const;
    // The value shown under a soft key's name: "\r\n(" value ")"; false for a kind without choices.
    bool GetKeyLabelSuffix(int kind, std::string& text, int trace) const;
    // Every menu node shows, but the interpolation (text 21), only while the spectrum is drawn as a line.
    bool IsNodeVisible(int textId) const;
    // The choices of a kind as the dialog shows them (empty for a kind with a dialog of its own).
    std::vector<QString> Choices(int kind) const;
    QString Text(const char* name) const;

private:
    CCfgDlgBase::Context m_context;
};
