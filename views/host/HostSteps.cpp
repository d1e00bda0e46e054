/*
 * Plays a queue of text steps, each a verb with an argument, against the program's own Qt widgets.
 * Start fills the queue; pump, re-armed every 20 ms, takes a step when the runner is free and
 * hands it to play, which looks up the handler registered with AddVerb. The event filter notes the
 * loop level of each modal dialog or menu, and inStepLoop uses these notes to let steps run inside
 * such a window but not inside a nested wait. Output goes through Say, and a step that reports a
 * failure sets m_code while the run goes on.
 */
#include "views/host/HostSteps.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QProcess>
#include <QThread>
#include <QTreeWidget>

#include <algorithm>
#include <cstdlib>

namespace views::steps {

namespace {

QString Q(const std::string& text)
{
    return QString::fromUtf8(text.c_str());
}

std::string U(const QString& text)
{
    return text.toUtf8().toStdString();
}

// Delivers a focus-out event to the edit without moving the real focus, so that its end-of-editing
// handling runs even if the window is not active.
void Leave(QLineEdit* edit)
{
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(edit, &out);
}

// The name before '=' and the value after it.
std::pair<QString, QString> NameValue(const std::string& rest)
{
    // Only the first '=' separates, so "a=b=c" gives the name "a" and the value "b=c". Without one
    // the whole text is the name and the value is empty.
    const std::size_t eq = rest.find('=');
    return {Q(rest.substr(0, eq)), eq == std::string::npos ? QString() : Q(rest.substr(eq + 1))};
}

// What the mouse does on a click at the control's centre, for a control that is no button.
void PressAndRelease(QWidget* control)
{
    const QPointF centre = QRectF(control->rect()).center();
    const QPointF global = control->mapToGlobal(centre);
    QMouseEvent press(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(control, &press);
    // The buttons argument is the state after the event: left is held after the press, none after
    // the release.
    QMouseEvent release(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(control, &release);
}

} // namespace

// Keeps the event loop running until the condition holds or limitMs has passed, and tells which of
// the two it was. A condition that already holds costs no wait; otherwise it is tested every 20
// ms. It may have side effects, as the click step shows, because it is not called again once it
// has returned true.
bool WaitFor(const std::function<bool()>& condition, int limitMs)
{
    if (condition())
        return true;
    // This loop runs one level deeper than its caller, which is how inStepLoop recognises a wait
    // and keeps further steps out of it.
    QEventLoop loop;
    QTimer poll, limit;
    bool met = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (condition()) {
            met = true;
            loop.quit();
        }
    });
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start(20);
    limit.start(limitMs);
    loop.exec();
    return met;
}

StepRunner::StepRunner(QWidget* root, Print print, Settings settings)
    : m_root(root), m_print(std::move(print)), m_settings(settings)
{
    addBuiltIns();
    // Installed on the application, the filter sees the Show event of every widget, including
    // dialogs that do not exist yet.
    qApp->installEventFilter(this);
}

bool StepRunner::eventFilter(QObject* watched, QEvent* event)
{
    // A modal dialog's exec() and a menu's exec() show it, then run their loop one level above the
    // loop that shows it.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        const bool modal = qobject_cast<QDialog*>(widget) && widget->isModal();
        // A dialog shown from a loop at level 1 is noted with level 2. Modeless windows are left
        // out, as they run no loop of their own.
        if (widget->isWindow() && (modal || qobject_cast<QMenu*>(widget)))
            m_ownLoops.emplace_back(widget, QThread::currentThread()->loopLevel() + 1);
    }
    // The event is only watched; it still has to reach the widget.
    return QObject::eventFilter(watched, event);
}

// Tells whether the current event loop is one in which a step may run: the base loop or the loop
// of an open dialog or menu. With the base at 1 and a dialog at 2, a timer firing at level 2 may
// play a step, but one firing at level 3, inside a WaitFor started from that dialog, may not.
bool StepRunner::inStepLoop()
{
    const int level = QThread::currentThread()->loopLevel();
    // The lowest level seen so far counts as the base, so a first look from inside a nested loop
    // corrects itself later.
    if (m_baseLevel < 0 || level < m_baseLevel)
        m_baseLevel = level;
    // Windows that are gone or hidden must not go on raising the allowed level.
    std::erase_if(m_ownLoops, [](const auto& own) { return !own.first || !own.first->isVisible(); });
    int allowed = m_baseLevel;
    for (const auto& [widget, ownLevel] : m_ownLoops)
        allowed = std::max(allowed, ownLevel);
    // A modal window shown before the runner looked is taken as its own loop, as it always was.
    if (QWidget* modal = QApplication::activeModalWidget())
        if (std::none_of(m_ownLoops.begin(), m_ownLoops.end(),
                         [modal](const auto& own) { return own.first == modal; }))
            return true;
    return level <= allowed;
}

// Does the focus part of a mouse press, and only when the runner plays as a user. A window that
// does not become active in time is reported, but the focus is still set and the step goes on.
void StepRunner::FocusAsMouse(QWidget* control)
{
    if (!m_settings.asUser || !control)
        return;
    // Focus events reach the controls of the active window only; the pointer's press activates its window.
    QWidget* window = control->window();
    if (!window->isActiveWindow()) {
        window->activateWindow();
        if (!WaitFor([window] { return window->isActiveWindow(); }, m_settings.controlWaitMs))
            Say("window " + U(window->objectName()) + " did not become active");
    }
    // The press gives the focus to the first enabled widget from the control up to its window that takes
    // the focus by a click, as the widget set does for a press of the mouse.
    for (QWidget* w = control; w; w = w->isWindow() ? nullptr : w->parentWidget())
        if (w->isEnabled() && (w->focusPolicy() & Qt::ClickFocus)) {
            w->setFocus(Qt::MouseFocusReason);
            return;
        }
}

// Registering a verb again replaces its handler, so a built-in can be overridden. The call flag
// belongs to handlers that may stay inside a dialog or menu while later steps have to be played
// there.
void StepRunner::AddVerb(const std::string& verb, Handler handler, bool call)
{
    m_verbs[verb] = Verb{std::move(handler), call};
}

void StepRunner::Start(std::deque<std::string> steps)
{
    m_steps = std::move(steps);
    // Until this timer has fired m_started stays false, which keeps both pump and Done from acting
    // on the new queue.
    QTimer::singleShot(m_settings.firstDelayMs, this, [this] {
        m_started = true; // the first step goes at once
        pump();
    });
}

// An empty queue alone does not mean the end, because a step leaves the queue before its handler
// runs, and a call may still be waiting in its dialog.
bool StepRunner::Done() const
{
    return m_started && m_steps.empty() && !m_inStep && m_callsRunning == 0;
}

// An answer serves one question: reading it resets it to none.
StepRunner::Answer StepRunner::TakeAnswer()
{
    const Answer answer = m_answer;
    m_answer = Answer::none;
    return answer;
}

int StepRunner::OwnLoopLevel(const QWidget* window) const
{
    for (const auto& [widget, level] : m_ownLoops)
        if (widget == window)
            return level;
    return -1;
}

void StepRunner::pump()
{
    // With no steps left the chain of timers ends here; Start begins a new one.
    if (m_steps.empty())
        return;
    // The next look goes first: a timer of its own fires inside the dialog that this step's call may
    // open (Qt never fires a timer again while its own handler runs), so the steps after it play there.
    QTimer::singleShot(20, this, [this] { pump(); });
    if (!m_started || m_held || m_inStep || !inStepLoop())
        return;
    // The pause runs from the end of the previous step. Before the first step the timer is not
    // valid, so nothing delays it.
    if (m_sinceStep.isValid() && m_sinceStep.elapsed() < m_settings.passMs)
        return;
    const std::string step = m_steps.front();
    const std::string verb = step.substr(0, step.find(':'));
    const auto found = m_verbs.find(verb);
    const bool call = found != m_verbs.end() && found->second.call;
    // A second call waits at the head of the queue until the first has returned, so calls do not
    // nest, and the steps behind it wait too.
    if (call && m_callsRunning > 0)
        return;
    // Removed before it is played, as a pump running inside the step's own dialog would otherwise
    // take the same step again.
    m_steps.pop_front();
    // A call only raises the counter, so other steps can still be played while it runs. Any other
    // step sets m_inStep, which turns every pump away until its handler has returned.
    if (call)
        ++m_callsRunning;
    else
        m_inStep = true;
    play(step);
    if (call)
        --m_callsRunning;
    else
        m_inStep = false;
    // A pass of the event loop before the next step, so that what a step posted is handled first.
    m_sinceStep.start();
}

void StepRunner::play(const std::string& step)
{
    // "type:2012=5" gives the verb "type" and the argument "2012=5". Only the first colon
    // separates, so the argument may contain more of them.
    const std::size_t colon = step.find(':');
    const std::string verb = step.substr(0, colon);
    const std::string rest = colon == std::string::npos ? std::string() : step.substr(colon + 1);
    Say("step " + step);
    const auto found = m_verbs.find(verb);
    if (found == m_verbs.end()) {
        Say("unknown step " + step);
        m_code = 4;
        return;
    }
    found->second.handler(rest);
}

// Registers the verbs each runner knows from the start. A step that finds no fitting control,
// entry or argument says so and sets m_code to 4; a failed screenshot sets it to 5. Later failures
// overwrite earlier ones.
void StepRunner::addBuiltIns()
{
    AddVerb("select", [this](const std::string& rest) {
        const auto [name, value] = NameValue(rest);
        // A list widget of that name goes before a combo box. In both, "#2" picks the third row by
        // its zero-based index, so an entry whose own text begins with '#' can be reached only by
        // its index.
        if (auto* list = Find<QListWidget>(m_root, name)) {
            if (m_settings.asUser && !Usable(list)) {
                Say("list " + U(name) + " is not usable");
                m_code = 4;
                return;
            }
            FocusAsMouse(list);
            const auto items = list->findItems(value, Qt::MatchExactly);
            if (value.startsWith(QLatin1Char('#')))
                list->setCurrentRow(value.mid(1).toInt());
            else if (!items.isEmpty())
                list->setCurrentItem(items.front());
            else {
                Say("no entry " + U(value) + " in " + U(name));
                m_code = 4;
            }
            return;
        }
        if (auto* list = WaitForControl<QComboBox>(name)) {
            const int position =
                value.startsWith(QLatin1Char('#')) ? value.mid(1).toInt() : list->findText(value);
            if (m_settings.asUser && !Usable(list)) {
                Say("list " + U(name) + " is not usable");
                // The position is -1 for a text that was not found, and the range check also
                // catches an index past the end.
                m_code = 4;
            } else if (position < 0 || position >= list->count()) {
                Say("no entry " + U(value) + " in " + U(name));
                m_code = 4;
            } else {
                FocusAsMouse(list);
                list->setCurrentIndex(position);
            }
        } else {
            Say("no list " + U(name));
            m_code = 4;
        }
    });
    AddVerb("click", [this](const std::string& rest) {
        bool clicked = false;
        // Sets clicked even if the control is then refused, so the code after the wait neither
        // tries again nor reports the same step twice.
        auto click = [&](QWidget* control) {
            if (m_settings.echoClicks)
                Say("click " + rest);
            clicked = true;
            // The press takes the focus first: the control it leaves may change what is usable.
            FocusAsMouse(control);
            if (m_settings.asUser && !Usable(control)) {
                Say("no button " + rest + ": it is not usable once the focus left for it");
                m_code = 4;
                return;
            }
            // The click is queued and not called directly, so its slots run from the event loop. A
            // dialog they open would otherwise keep this handler from returning, and m_inStep
            // would block the steps meant for that dialog.
            if (auto* button = qobject_cast<QAbstractButton*>(control))
                QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
            else
                QTimer::singleShot(0, control, [control] { PressAndRelease(control); });
        };
        // A button of that name first; else any control of that name (a picture that reacts to the mouse).
        auto find = [this, &rest]() -> QWidget* {
            if (auto* button = Find<QAbstractButton>(m_root, Q(rest)))
                return button;
            return Find<QWidget>(m_root, Q(rest));
        };
        QWidget* found = nullptr;
        // The press happens inside the condition, in the same pass that found the control usable,
        // so no event can change its state in between.
        WaitFor(
            [&] {
                found = find();
                if (!found || !Usable(found))
                    return false;
                click(found);
                return true;
            },
            m_settings.controlWaitMs);
        // Looked up once more, so that the message can tell a control that is missing from one
        // that is there but not usable.
        if (!clicked)
            found = find();
        // A button that stayed shut is still pressed (to no effect), unless the control must be shown and
        // usable.
        if (!clicked && found && !m_settings.shownControls && !m_settings.asUser)
            click(found);
        if (!clicked) {
            Say(found ? "no button " + rest + ": it is not usable" : "no button " + rest);
            m_code = 4;
        }
    });
    // Builds the handlers of two verbs that differ only in how the text gets in: "type" sends one
    // key event per character, "text" pastes everything at once.
    auto typing = [this](bool keyByKey) {
        return [this, keyByKey](const std::string& rest) {
            const auto [name, value] = NameValue(rest);
            auto* edit = WaitForControl<QLineEdit>(name);
            if (edit && m_settings.asUser && !Usable(edit)) {
                Say("edit " + U(name) + " is not usable");
                m_code = 4;
            } else if (edit) {
                if (m_settings.asUser)
                    FocusAsMouse(edit);
                else
                    edit->setFocus();
                // With the old content selected, the first key or the paste replaces it. For an
                // empty value "type" sends no key, and the old content stays.
                edit->selectAll();
                if (keyByKey) {
                    for (QChar c : value) {
                        // The key code is 0 because the edit inserts the text the event carries,
                        // so characters without a key of their own work too. Validators and change
                        // signals see every character separately.
                        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
                        QCoreApplication::sendEvent(edit, &press);
                    }
                } else {
                    // This overwrites what the clipboard held before, and the step does not
                    // restore it.
                    QGuiApplication::clipboard()->setText(value);
                    edit->paste();
                }
                if (m_settings.asUser) {
                    // Tab, to whatever has the focus now (the edit, unless typing moved it).
                    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
                    QCoreApplication::sendEvent(
                        QApplication::focusWidget() ? QApplication::focusWidget() : edit, &tab);
                } else {
                    // The edit is told that it lost the focus, so its end-of-editing handling runs
                    // as after a Tab.
                    Leave(edit);
                }
            } else {
                Say("no edit " + U(name));
                m_code = 4;
            }
        };
    };
    AddVerb("type", typing(true));
    AddVerb("text", typing(false));
    AddVerb("answer", [this](const std::string& rest) {
        const std::map<std::string, Answer> answers = {
            {"ok", Answer::ok}, {"cancel", Answer::cancel}, {"yes", Answer::yes}, {"no", Answer::no}};
        const auto found = answers.find(rest);
        if (found == answers.end()) {
            Say("bad answer step " + rest + ": ok, cancel, yes or no");
            m_code = 4;
            return;
        }
        // Kept until TakeAnswer fetches it, so this step has to come before the one that raises
        // the question. A second answer step before that replaces the first.
        m_answer = found->second;
    });
    AddVerb("close", [this](const std::string&) {
        // Without a modal window the step does nothing and does not count as a failure.
        if (QWidget* top = QApplication::activeModalWidget()) {
            // As a keyboard does, the key goes to the control with the focus, which may keep it.
            QWidget* focus = QApplication::focusWidget();
            // A focus widget in some other window is ignored, since the key is meant for the modal
            // window.
            const bool inTop = m_settings.asUser && focus && focus->window() == top;
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
            QCoreApplication::sendEvent(inTop ? focus : top, &escape);
        }
    });
    AddVerb("lists", [this](const std::string&) {
        // The window's lists, then those of the dialogs it opened.
        QList<QComboBox*> lists = m_root->findChildren<QComboBox*>();
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible())
                lists += dialog->findChildren<QComboBox*>();
        for (QComboBox* list : lists) {
            QStringList items;
            for (int i = 0; i < list->count(); ++i)
                items << list->itemText(i);
            // A box named "4036" with the entries a and b and the current entry b is printed as:
            // list 4036 [a|b] = b.
            Say("list " + U(list->objectName()) + " [" + U(items.join(QLatin1Char('|'))) +
                "] = " + U(list->currentText()));
        }
    });
    AddVerb("enabled", [this](const std::string& rest) {
        QWidget* control = nullptr;
        // Waits only until the control exists, not until it is usable, as the state to be reported
        // may well be disabled.
        WaitFor([&] { return (control = Find<QWidget>(m_root, Q(rest))) != nullptr; },
                m_settings.controlWaitMs);
        if (control)
            Say("enabled " + rest + " " + (control->isEnabled() ? "1" : "0"));
        else {
            Say("no control " + rest);
            m_code = 4;
        }
    });
    AddVerb("menu", [this](const std::string& rest) {
        QMenu* open = nullptr;
        WaitFor(
            [&] {
                // If several menus are visible, the last one in the list of top-level widgets is
                // taken.
                for (QWidget* top : QApplication::topLevelWidgets())
                    if (auto* menu = qobject_cast<QMenu*>(top); menu && menu->isVisible())
                        open = menu;
                return open != nullptr;
            },
            m_settings.controlWaitMs);
        QAction* item = nullptr;
        // Compared with the action's raw text, so a mnemonic '&' must be written in the step as
        // well.
        for (QAction* action : open ? open->actions() : QList<QAction*>())
            if (action->text() == Q(rest))
                item = action;
        if (item)
            item->trigger();
        else {
            Say("no menu item " + rest);
            m_code = 4;
        }
    });
    AddVerb("mark", [this](const std::string& rest) {
        const auto [name, value] = NameValue(rest);
        QMenu* menu = nullptr;
        // The menu is found by its object name and need not be open, so the check marks of a
        // closed menu can be read too.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == name && qobject_cast<QMenu*>(top))
                menu = qobject_cast<QMenu*>(top);
        QAction* item = nullptr;
        for (QAction* action : menu ? menu->actions() : QList<QAction*>())
            if (action->text() == value)
                item = action;
        if (item)
            Say("mark " + U(name) + " " + U(value) + " " + (item->isChecked() ? "1" : "0"));
        else {
            Say("no menu item " + rest);
            m_code = 4;
        }
    });
    AddVerb("expand", [this](const std::string& rest) {
        const auto [name, value] = NameValue(rest);
        auto* tree = WaitForControl<QTreeWidget>(name);
        QTreeWidgetItem* found = nullptr;
        // The columns are searched from left to right until one has the text, at any depth of the
        // tree. A missing tree skips the loop and ends in the same message as a missing entry.
        for (int column = 0; tree && !found && column < tree->columnCount(); ++column) {
            const auto items = tree->findItems(value, Qt::MatchExactly | Qt::MatchRecursive, column);
            if (!items.isEmpty())
                found = items.front();
        }
        if (found) {
            found->setExpanded(true);
        } else {
            Say("no entry " + U(value) + " in " + U(name));
            m_code = 4;
        }
    });
    // context:<name>=<row text>/<menu item>: a right click on the row of the list showing that text, then
    // the item of the menu it opens (chosen as a user does, so the menu's caller sees it picked).
    AddVerb(
        "context",
        [this](const std::string& rest) {
            const auto [name, target] = NameValue(rest);
            // The last slash separates, so "a/b/Delete" means the item "Delete" on the row "a/b".
            // Without a slash the index is -1, and the step is refused below.
            const int slash = target.lastIndexOf(QLatin1Char('/'));
            const QString rowText = target.left(slash), itemText = target.mid(slash + 1);
            auto* view = WaitForControl<QAbstractItemView>(name);
            QModelIndex row;
            for (int column = 0;
                 view && view->model() && !row.isValid() && column < view->model()->columnCount(); ++column) {
                // The search starts at the column's first row, descends into child rows and stops
                // at the first hit.
                const QModelIndexList hits =
                    view->model()->match(view->model()->index(0, column), Qt::DisplayRole, rowText, 1,
                                         Qt::MatchExactly | Qt::MatchRecursive);
                if (!hits.isEmpty())
                    row = hits.front();
            }
            if (slash < 0 || !row.isValid()) {
                Say("no entry " + U(rowText) + " in " + U(name));
                m_code = 4;
                return;
            }
            // Scrolling has to come before visualRect, as the click position must lie inside the
            // visible part of the view.
            view->scrollTo(row);
            const QPoint at = view->visualRect(row).center();
            bool chosen = false;
            // The timer must already run when the right click is sent: if the view opens its menu
            // with exec, sendEvent does not return until the menu closes, and only a timer firing
            // in the menu's loop can choose the item.
            QTimer pick;
            pick.setInterval(20);
            QObject::connect(&pick, &QTimer::timeout, [&] {
                for (QWidget* top : QApplication::topLevelWidgets()) {
                    auto* menu = qobject_cast<QMenu*>(top);
                    if (!menu || !menu->isVisible())
                        continue;
                    for (QAction* action : menu->actions())
                        if (action->text() == itemText) {
                            // Stopped before the key is sent, so that it does not fire again in a
                            // loop which the chosen action opens.
                            pick.stop();
                            chosen = true;
                            menu->setActiveAction(action);
                            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                            QApplication::sendEvent(menu, &press);
                            return;
                        }
                }
            });
            pick.start();
            QContextMenuEvent click(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
            // This may block for as long as the menu, and a dialog opened from its item, stays up.
            // The verb is therefore registered as a call, which lets the following steps play
            // there.
            QApplication::sendEvent(view->viewport(), &click);
            pick.stop();
            if (!chosen) {
                Say("no menu item " + U(itemText));
                m_code = 4;
            }
        },
        true);
    AddVerb("checked", [this](const std::string& rest) {
        // Looks once, without waiting. It accepts any kind of button, and one that cannot be
        // checked reports 0.
        if (auto* box = Find<QAbstractButton>(m_root, Q(rest)))
            Say("checked " + rest + " " + (box->isChecked() ? "1" : "0"));
        else {
            Say("no box " + rest);
            m_code = 4;
        }
    });
    AddVerb("text?", [this](const std::string& rest) {
        // The value is read according to the control's type. A control of another type is reported
        // with empty brackets and not as a failure; only a missing control sets the code.
        QWidget* control = Find<QWidget>(m_root, Q(rest));
        QString text;
        if (auto* button = qobject_cast<QAbstractButton*>(control))
            text = button->text();
        else if (auto* label = qobject_cast<QLabel*>(control))
            text = label->text();
        else if (auto* edit = qobject_cast<QLineEdit*>(control))
            text = edit->text();
        else if (auto* list = qobject_cast<QComboBox*>(control))
            text = list->currentText();
        else if (auto* log = qobject_cast<QPlainTextEdit*>(control)) // one line per line of the text
            text = log->toPlainText();
        if (control)
            Say("text " + rest + " [" + U(text) + "]");
        else {
            Say("no control " + rest);
            m_code = 4;
        }
    });
    // A condition that never holds turns WaitFor into a plain delay during which the program goes
    // on handling events. An argument that is no number counts as 0 and ends the wait almost at
    // once.
    AddVerb("wait", [](const std::string& rest) { WaitFor([] { return false; }, std::atoi(rest.c_str())); });
    AddVerb("shot", [this](const std::string& rest) {
        // Blocks this thread until the program has ended, so the windows do not change while the
        // picture is taken. The result is negative if the program could not be started or crashed,
        // which counts as a failure like any other non-zero value.
        const int rc = QProcess::execute(QStringLiteral("import"),
                                         {QStringLiteral("-window"), QStringLiteral("root"), Q(rest)});
        Say("shot " + rest + " rc=" + std::to_string(rc));
        if (rc != 0)
            m_code = 5;
    });
}

} // namespace views::steps
