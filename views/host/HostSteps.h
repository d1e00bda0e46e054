// The scripted user of the demo hosts (TraitboxHost beside the property panel, LiveViewDemo around a view):
// a list of steps played in order from the event loop, each on the controls a user would see.
//
//   select:<name>=<item text> or select:<name>=#<position>   choose in a list (also a sheet's navigator)
//   click:<name>                                             press a button (else a press and release of
//                                                            the mouse at the centre of the control)
//   type:<name>=<text>                                       type into an edit key by key, then leave it
//   text:<name>=<text>                                       paste into an edit, then leave it
//   answer:ok|cancel|yes|no                                  how the next message box is answered
//   close                                                    Esc to the top dialog
//   lists                                                    print every list of the window and its dialogs
//   enabled:<name>                                           print whether a control can be used
//   shot:<file>                                              a screenshot of the screen
//   menu:<item text>                                         choose the item of the open popup menu
//   mark:<menu>=<item text>                                  print whether a range menu's item is checked
//   checked:<name>                                           print whether a check box is ticked
//   expand:<name>=<item text>                                open a tree's first item showing that text
//   context:<name>=<row text>/<menu item>                    right-click a list's row showing that text and
//                                                            choose the item of its menu
//   text?:<name>                                             print a control's text (a log's lines)
//   wait:<ms>                                                let the event loop run that long
//
// A host adds steps of its own. A step that is a call (a command of a view, say) may open a modal dialog
// and return only when it closes: the steps after it then act inside that dialog, but the next call waits
// until every call before it has returned. So each step comes after the one before, whatever dialogs the
// steps open. A step plays only from the loop it belongs to: the host's own, or the loop of a modal dialog
// or popup menu that opened meanwhile; while anything else runs a loop of its own (a view waiting for its
// instrument, say), the next step waits for that loop to return, so it neither acts on a window that is
// not there yet nor holds the work it interrupted. Controls are found by object name in the modal dialog
// on top, then in the other shown dialogs, then in the host's window; a step waits a bounded time for its
// control.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace views::steps {

// Runs the event loop until the condition holds (checked every 20 ms) or limitMs have passed; whether it
// held.
bool WaitFor(const std::function<bool()>& condition, int limitMs);

// The control of that name in a dialog: a shown one before a hidden one (a dialog's own sub-dialogs may
// use the same ids).
template <class T> T* FindIn(QWidget* dialog, const QString& name)
{
    if (dialog->objectName() == name)
        if (T* self = qobject_cast<T*>(dialog))
            return self;
    const QList<T*> found = dialog->findChildren<T*>(name);
    for (T* control : found)
        if (control->isVisible())
            return control;
    return found.isEmpty() ? nullptr : found.front();
}

// The control of that name in the modal dialog on top, in another shown dialog, or under root (a shown one
// first).
template <class T> T* Find(QWidget* root, const QString& name)
{
    if (auto* top = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
        if (T* found = FindIn<T>(top, name))
            return found;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible())
            if (T* found = FindIn<T>(dialog, name))
                return found;
    const QList<T*> found = root->findChildren<T*>(name);
    for (T* control : found)
        if (control->isVisible())
            return control;
    return found.isEmpty() ? nullptr : found.front();
}

class StepRunner : public QObject {
public:
    using Print = std::function<void(const std::string&)>;
    struct Settings {
        int controlWaitMs = 5000;   // how long a step waits for its control
        bool shownControls = false; // a step's control must also be shown (not only usable)
        bool echoClicks = false;    // print "click <name>" once a button is pressed
        int firstDelayMs = 300;     // before the first step
        int passMs = 100;           // between one step and the next
        // Steps act only where a user could: a list, button or edit that is not usable and shown (after
        // controlWaitMs) fails the step, and a press or a choice first moves the focus as the mouse does,
        // so that the control left gets its focus-out before the press; an edit typed into is left by Tab,
        // and close sends Esc to the control with the focus, as a keyboard does.
        bool asUser = false;
    };
    // A step of the host's own: what follows the verb's colon.
    using Handler = std::function<void(const std::string& rest)>;

    StepRunner(QWidget* root, Print print, Settings settings);
    StepRunner(QWidget* root, Print print) : StepRunner(root, std::move(print), Settings{}) {}

    // call: the step may open a modal dialog (see above).
    void AddVerb(const std::string& verb, Handler handler, bool call = false);
    // Plays the steps from the event loop, the first after firstDelayMs.
    void Start(std::deque<std::string> steps);
    // While held, no step starts (the host does something of its own in between).
    void Hold(bool held) { m_held = held; }
    bool Held() const { return m_held; }
    // Every step played and every call returned.
    bool Done() const;
    // Every step played; a call may still wait in a dialog it opened.
    bool Played() const { return m_started && m_steps.empty() && !m_inStep; }
    // 0, or the code of the last failure: 4 a control or entry not found, 5 a screenshot not taken.
    int Code() const { return m_code; }
    void Fail(int code) { m_code = code; }
    // How the next message box is to be answered (answer:ok|cancel|yes|no), taken once: the host maps it to
    // the box's buttons; none when no step asked, and for every box after that one.
    enum class Answer { none, ok, cancel, yes, no };
    Answer TakeAnswer();
    // The answer asked for that no message box has taken yet; none when there is none.
    Answer PendingAnswer() const { return m_answer; }
    // Whether the next message box is to be cancelled (answer:cancel); after it, boxes are answered OK.
    bool TakeCancel() { return TakeAnswer() == Answer::cancel; }
    // The loop level a shown modal dialog or popup menu runs its own loop at; -1 when the runner did not see
    // it open.
    int OwnLoopLevel(const QWidget* window) const;
    void Say(const std::string& line) const { m_print(line); }
    const Settings& settings() const { return m_settings; }
    QWidget* root() const { return m_root; }

    // The usable (and, with shownControls, shown) control of that name, waited for controlWaitMs; the
    // control as found (maybe unusable) or nullptr when it never is. act runs on it as soon as it is usable,
    // from inside the wait: a dialog that opened meanwhile runs its own loop above the wait, which returns
    // only once that dialog has closed, so a step that acted only after the wait would never reach it.
    template <class T> T* WaitForControl(const QString& name, const std::function<void(T*)>& act = {})
    {
        T* found = nullptr;
        bool acted = false;
        WaitFor(
            [&] {
                if (acted)
                    return true;
                found = Find<T>(m_root, name);
                if (!found || !Usable(found))
                    return false;
                if (act)
                    act(found);
                acted = true;
                return true;
            },
            m_settings.controlWaitMs);
        return found ? found : Find<T>(m_root, name);
    }

    // Whether a step may act on the control: enabled, and shown where the settings ask for it.
    bool Usable(const QWidget* control) const
    {
        return control->isEnabled() &&
               ((!m_settings.shownControls && !m_settings.asUser) || control->isVisible());
    }
    // With asUser: the focus goes where a mouse press on the control puts it (its window made active
    // first, as the pointer's click makes it). Nothing otherwise.
    void FocusAsMouse(QWidget* control);

private:
    struct Verb {
        Handler handler;
        bool call = false;
    };
    void pump();
    // Whether the loop running now is one a step may play in (see above).
    bool inStepLoop();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void play(const std::string& step);
    void addBuiltIns();

    QWidget* m_root;
    Print m_print;
    Settings m_settings;
    std::map<std::string, Verb> m_verbs;
    std::deque<std::string> m_steps;
    QElapsedTimer m_sinceStep;
    bool m_started = false;
    bool m_held = false;
    bool m_inStep = false; // a step that is not a call is being played (it may wait for its control)
    int m_callsRunning = 0;
    int m_baseLevel = -1; // the host's loop: the lowest level the steps were looked at from
    // The loop level each shown modal dialog or popup menu runs its own loop at.
    std::vector<std::pair<QPointer<QWidget>, int>> m_ownLoops;
    Answer m_answer = Answer::none;
    int m_code = 0;
};

} // namespace views::steps
