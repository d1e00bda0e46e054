#include "views/kit/progress/ProgressRun.h"

#include "compat/winmsg/WinMsg.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QMetaObject>
#include <QTimer>

#include <exception>

namespace views {

void ProgressWorker::Post(std::function<void()> call) const
{
    m_run.Deliver(std::move(call));
}

bool ProgressWorker::Send(std::function<void()> call) const
{
    return m_run.DeliverAndWait(std::move(call));
}

ProgressRun::ProgressRun(QDialog& dialog) : m_receiver(&dialog), m_mailbox(std::make_unique<QObject>()) {}

ProgressRun::ProgressRun(QObject& receiver) : m_receiver(&receiver), m_mailbox(std::make_unique<QObject>()) {}

ProgressRun::~ProgressRun()
{
    // Exec joins; a run left without it (an exception on the dialog's thread) still stops its worker.
    Join();
}

void ProgressRun::StopServing()
{
    // A worker waiting on a send is let go: nothing serves the mailbox while the worker is joined.
    std::scoped_lock hold(m_sendLock);
    m_joining = true;
    m_sendChanged.notify_all();
}

void ProgressRun::Join()
{
    m_cancel = true;
    StopServing();
    if (m_worker.joinable())
        compat::winmsg::JoinServingSends([this] { m_worker.join(); });
}

void ProgressRun::Deliver(std::function<void()> call) const
{
    // The mailbox outlives the worker; whether the dialog still exists is asked on its own thread.
    QMetaObject::invokeMethod(
        m_mailbox.get(),
        [this, call = std::move(call)]() {
            if (m_receiver)
                call();
        },
        Qt::QueuedConnection);
}

bool ProgressRun::DeliverAndWait(std::function<void()> call) const
{
    struct Pending {
        bool ran = false;
        bool dropped = false;
    };
    auto pending = std::make_shared<Pending>();
    Deliver([this, pending, call = std::move(call)]() {
        {
            std::scoped_lock hold(m_sendLock);
            if (pending->dropped)
                return;
        }
        call();
        std::scoped_lock hold(m_sendLock);
        pending->ran = true;
        m_sendChanged.notify_all();
    });
    std::unique_lock hold(m_sendLock);
    m_sendChanged.wait(hold, [&] { return pending->ran || m_joining; });
    pending->dropped = !pending->ran;
    return pending->ran;
}

void ProgressRun::StartWorker(const Work& work, const Ended& ended)
{
    m_worker = std::thread([this, &work, &ended]() {
        ProgressOutcome outcome;
        try {
            const ProgressWorker worker(*this, m_cancel);
            outcome.end = work && work(worker) ? ProgressEnd::Finished : ProgressEnd::Stopped;
        } catch (const std::exception& e) {
            outcome.end = ProgressEnd::Failed;
            outcome.error = e.what();
        } catch (...) {
            outcome.end = ProgressEnd::Failed;
            outcome.error = "unknown failure";
        }
        m_outcome = outcome;
        // Behind every call the work posted: the dialog closes on this one.
        QMetaObject::invokeMethod(
            m_mailbox.get(),
            [this, outcome, &ended]() {
                m_endDelivered = true;
                if (m_receiver && ended)
                    ended(outcome);
            },
            Qt::QueuedConnection);
    });
}

void ProgressRun::Begin(Work work, Ended ended)
{
    if (m_worker.joinable())
        return;
    m_work = std::move(work);
    m_ended = std::move(ended);
    StartWorker(m_work, m_ended);
}

ProgressOutcome ProgressRun::Exec(const Work& work, const Ended& ended, const std::function<int()>& modal)
{
    QTimer::singleShot(0, m_mailbox.get(), [this, &work, &ended]() {
        if (m_worker.joinable() || !m_receiver)
            return;
        StartWorker(work, ended);
    });
    int result = 0;
    if (modal)
        result = modal();
    else if (auto* dialog = qobject_cast<QDialog*>(m_receiver.data()))
        result = dialog->exec();
    const bool gone = m_receiver.isNull();
    // A loop that ended before the work's end (the dialog gone) leaves nobody to watch the work.
    if (!m_endDelivered)
        m_cancel = true;
    StopServing();
    if (m_worker.joinable())
        compat::winmsg::JoinServingSends([this] { m_worker.join(); });
    // What the worker posted last is delivered before the run hands back.
    QCoreApplication::sendPostedEvents(m_mailbox.get(), QEvent::MetaCall);
    ProgressOutcome outcome = m_outcome;
    outcome.dialogResult = result;
    outcome.dialogGone = gone;
    return outcome;
}

int ProgressRun::ExecDialog(QDialog& dialog, ProgressRun*& slot, const Work& work, const Ended& ended,
                            const std::function<int()>& modal)
{
    ProgressRun run(dialog);
    slot = &run;
    const ProgressOutcome outcome = run.Exec(work, ended, modal);
    if (outcome.dialogGone)
        return QDialog::Rejected;
    slot = nullptr;
    return outcome.dialogResult;
}

} // namespace views
