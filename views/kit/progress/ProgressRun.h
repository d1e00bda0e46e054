#pragma once

// Work behind a modal progress dialog: a worker thread does the work while the dialog runs its modal loop,
// so the windows keep painting; the worker reaches the dialog only through Post, whose calls run on the
// dialog's thread in the order they were posted. The ordering rule every such run keeps, written once here:
// - the worker starts once the dialog's loop runs, so that its first report finds the dialog up;
// - when the work returns (or throws), its end is posted behind every call the worker posted before; the
//   dialog is expected to close on that end (the `ended` handler), so it closes only after the worker's last
//   message was delivered, and the worker has nothing left to do but return when it is joined;
// - the worker is joined before Exec returns, serving the window-message sends it may still make
//   (a message box it asks), and the posted calls still queued are delivered first;
// - nothing is posted to a dialog that is gone: the calls go to a receiver of the run's own, which outlives
//   the worker, and a call runs only while the dialog exists. A dialog destroyed while it runs (its owner
//   closed) ends the loop; the run then asks the worker to stop and joins it.
// A window that shows its own progress and keeps running meanwhile (a test run evaluating its frames) takes
// the same runner without a modal loop: Begin starts the worker at once and returns; the calls and the end
// go to the window's thread while the receiver it named exists, and the run's destructor cancels and joins.

#include <QPointer>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class QDialog;
class QObject;

namespace views {

enum class ProgressEnd { Finished, Stopped, Failed };

// How a run ended, handed back on the dialog's thread.
struct ProgressOutcome {
    // Finished: the work returned true; Stopped: false (cancelled, or nothing to do); Failed: it threw.
    ProgressEnd end = ProgressEnd::Stopped;
    // The exception's text of a failed run.
    std::string error;
    // What the dialog's modal loop returned (0 when the dialog was destroyed while it ran).
    int dialogResult = 0;
    // The dialog was destroyed while the run went on (its owner closed).
    bool dialogGone = false;
};

class ProgressRun;

// The worker's side of a run: its cancel flag and its way to the dialog's thread.
class ProgressWorker {
public:
    bool Cancelled() const { return m_cancel.load(); }
    const std::atomic<bool>& CancelFlag() const { return m_cancel; }
    // Queues call on the dialog's thread behind the calls posted before; it runs only while the dialog
    // exists. Callable from the worker only while the run's work runs.
    void Post(std::function<void()> call) const;
    // As Post, and waits until the call has run (true) or will not run: the dialog is gone, or the run is
    // joining this worker (false; the call is then dropped, so what it refers to may go with the caller).
    // A send never holds the join up.
    bool Send(std::function<void()> call) const;

private:
    friend class ProgressRun;
    ProgressWorker(const ProgressRun& run, const std::atomic<bool>& cancel) : m_run(run), m_cancel(cancel) {}
    const ProgressRun& m_run;
    const std::atomic<bool>& m_cancel;
};

class ProgressRun {
public:
    // The work, on the worker thread: true when it went through, false when it stopped.
    using Work = std::function<bool(const ProgressWorker&)>;
    // The end, on the dialog's thread while the dialog exists, after every call the worker posted.
    using Ended = std::function<void(const ProgressOutcome&)>;

    // dialog: not owned; it may be destroyed while the run goes on (the run notices). On the dialog's thread.
    explicit ProgressRun(QDialog& dialog);
    // Without a dialog, for Begin: receiver (not owned, on its thread) bounds the life of the calls and the
    // end; once it is destroyed nothing more is delivered.
    explicit ProgressRun(QObject& receiver);
    ~ProgressRun();
    ProgressRun(const ProgressRun&) = delete;
    ProgressRun& operator=(const ProgressRun&) = delete;

    // Asks the work to stop (it polls the flag); from any thread. A dialog's cancel button calls it.
    void Cancel() { m_cancel = true; }
    bool Cancelled() const { return m_cancel.load(); }
    const std::atomic<bool>& CancelFlag() const { return m_cancel; }

    // Asks the work to stop and waits for the worker, letting a send of its go and serving its
    // window-message sends. A dialog that owns what the work uses calls it from its destructor, so that the
    // worker has ended before the dialog's members go; Exec then finds the worker joined.
    void Join();

    // Runs the dialog modally with work on a worker thread, as the header says; once per run. modal is the
    // dialog's modal loop (empty: its exec()); a dialog whose own exec() starts the run passes its base
    // class's. Returns when the worker has been joined.
    ProgressOutcome Exec(const Work& work, const Ended& ended = {}, const std::function<int()>& modal = {});

    // Starts work on a worker now and returns at once, on the receiver's thread; ended runs there, behind
    // every call the worker posted, while the receiver exists (a receiver that must drop a late end checks
    // its own state). Once per run; Join (or the destructor) asks the work to stop and waits for it.
    void Begin(Work work, Ended ended);

    // For a dialog whose own exec() runs work: slot (the dialog's member) holds the run while it runs, so
    // that the dialog's destructor can Join it; modal is the dialog's base class's loop. Returns the dialog's
    // result, Rejected when it was destroyed meanwhile (slot is then left alone).
    static int ExecDialog(QDialog& dialog, ProgressRun*& slot, const Work& work, const Ended& ended,
                          const std::function<int()>& modal);

private:
    friend class ProgressWorker;
    void Deliver(std::function<void()> call) const;
    bool DeliverAndWait(std::function<void()> call) const;
    void StopServing();
    void StartWorker(const Work& work, const Ended& ended);

    // The dialog, or Begin's receiver.
    QPointer<QObject> m_receiver;
    std::atomic<bool> m_cancel{false};
    bool m_endDelivered = false;
    // Set (under m_sendLock) when the run stops serving sends: its loop has ended and it joins the worker.
    mutable std::mutex m_sendLock;
    mutable std::condition_variable m_sendChanged;
    bool m_joining = false;
    ProgressOutcome m_outcome; // written by the worker before it posts its end, read after the join
    std::thread m_worker;
    // Begin's work and end, kept for the worker (Exec's stay on its caller's stack).
    Work m_work;
    Ended m_ended;
    // The receiver of the worker's calls: lives on the dialog's thread until the worker is joined.
    std::unique_ptr<QObject> m_mailbox;
};

} // namespace views
