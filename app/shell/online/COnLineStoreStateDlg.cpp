/*
 * Shows how a store is going and decides when a timed or counted one is complete. ApplySettings
 * prepares the labels and the bar for the chosen mode, and SetStoring starts and ends a count. One
 * counter serves both kinds: Tick adds a second in timed mode, CountFrame a frame in counted mode.
 * Either one that reaches its target sets m_finished and calls Complete, whose callback lets the
 * owner stop the store and so comes back into SetStoring(false). The settings are read through a
 * pointer at each step, so the mode should not change between a start and its stop.
 */
#include "app/shell/online/COnLineStoreStateDlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTimer>

#include <cstdio>

namespace online {

std::string FormatSeconds(int s)
{
    char text[32];
    // The middle term takes the minutes of the full hours off the total minutes: 3725 seconds give
    // 1 hour, 62 - 60 = 2 minutes and 5 seconds, shown as "0001:02:05".
    std::snprintf(text, sizeof text, "%04d:%02d:%02d", s / 3600, s / 60 - (s / 3600) * 60, s % 60);
    return text;
}

std::string FormatHms(int hours, int minutes, int seconds)
{
    return FormatSeconds(hours * 3600 + minutes * 60 + seconds);
}

// The settings are not copied, so they must outlive the panel. The pointer also means that
// ApplySettings sees whatever the settings dialog changed last.
COnLineStoreStateDlg::COnLineStoreStateDlg(const StoreSettings* settings, std::function<void()> complete,
                                           QWidget* parent)
    : QWidget(parent), m_settings(settings), m_complete(std::move(complete))
{
    setObjectName(QStringLiteral("6008"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 2, 4, 2);
    auto label = [this](int id, const QString& text) {
        auto* l = new QLabel(text, this);
        // Id 0 marks a fixed caption that is not looked up again and so gets no object name.
        if (id)
            l->setObjectName(QString::number(id));
        return l;
    };
    grid->addWidget(label(0, QStringLiteral("存储方式：")), 0, 0);
    grid->addWidget(label(6004, QStringLiteral("计时存储")), 0, 1);
    grid->addWidget(label(0, QStringLiteral("存储状态：")), 0, 2);
    grid->addWidget(label(6002, QStringLiteral("未存储")), 0, 3);
    grid->addWidget(label(0, QStringLiteral("丢弃帧数：")), 0, 4);
    grid->addWidget(label(6012, QStringLiteral("0")), 0, 5);
    grid->addWidget(label(0, QStringLiteral("存储进度：")), 1, 0);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("5153"));
    m_progress->setTextVisible(false);
    grid->addWidget(m_progress, 1, 1, 1, 3);
    auto* times = new QHBoxLayout;
    times->addWidget(label(5155, QStringLiteral("000:00:00")));
    times->addWidget(label(6007, QStringLiteral("/")));
    times->addWidget(label(5157, QStringLiteral("000:00:00")));
    times->addWidget(label(6009, QStringLiteral("0 / 0")));
    times->addStretch();
    grid->addLayout(times, 1, 4, 1, 2);
    grid->addWidget(label(0, QStringLiteral("存储路径：")), 2, 0);
    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("6010"));
    m_path->setReadOnly(true);
    grid->addWidget(m_path, 2, 1, 1, 3);
    QLabel* problem = label(6013, QString());
    problem->setStyleSheet(QStringLiteral("color: rgb(200, 0, 0);"));
    grid->addWidget(problem, 2, 4, 1, 2);
    m_timer = new QTimer(this);
    // One timeout is one second of the count. The timer is only set up here; SetStoring starts it,
    // and only for a timed store.
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &COnLineStoreStateDlg::Tick);
}

QLabel* COnLineStoreStateDlg::Label(int id) const
{
    return findChild<QLabel*>(QString::number(id));
}

QString COnLineStoreStateDlg::Text(int id) const
{
    // 6010 is a line edit, which Label cannot find because it searches for QLabel objects only.
    if (id == 6010)
        return m_path->text();
    const QLabel* l = Label(id);
    // The id comes from the caller here, so one that matches no label gives an empty text instead
    // of a null access.
    return l ? l->text() : QString();
}

void COnLineStoreStateDlg::ApplySettings()
{
    Label(6002)->setText(QStringLiteral("未存储"));
    m_path->setText(QString::fromStdString(m_settings->folder));
    const bool timed = m_settings->mode == kTimed;
    for (int id : {5155, 6007, 5157})
        Label(id)->setVisible(timed);
    // The elapsed and total times share the row with the count text, so just one of the two is
    // visible at a time.
    Label(6009)->setVisible(!timed);
    switch (m_settings->mode) {
    case kTimed:
        // The bar's maximum is the target itself, 600 for ten minutes. It is kept at 1 or more
        // because a QProgressBar with the range 0 to 0 shows a busy animation.
        m_progress->setRange(0, std::max(1, m_settings->TotalSeconds()));
        Label(6004)->setText(QStringLiteral("计时存储"));
        Label(5155)->setText(QStringLiteral("000:00:00"));
        Label(5157)->setText(
            QString::fromStdString(FormatHms(m_settings->hours, m_settings->minutes, m_settings->seconds)));
        break;
    case kCounted:
        m_progress->setRange(0, std::max(1, m_settings->storeCounts));
        Label(6004)->setText(QStringLiteral("记录数存储"));
        Label(6009)->setText(QStringLiteral("0 / %1").arg(m_settings->storeCounts));
        break;
    case kEndless:
        Label(6004)->setText(QStringLiteral("无限存储"));
        Label(6009)->setText(QStringLiteral("NAN"));
        break;
    default:
        Label(6004)->setText(QStringLiteral("只显示不存储"));
        m_path->setText(QStringLiteral("不可用"));
        Label(6009)->setText(QStringLiteral("NAN"));
        break;
    }
    m_progress->setValue(0);
    m_counter = 0;
}

void COnLineStoreStateDlg::SetStoring(bool start)
{
    if (start) {
        m_counter = 0;
        SetDropped(0);
        Label(6013)->clear();
        if (m_settings->mode == kTimed) {
            Label(6002)->setText(QStringLiteral("正在进行存储"));
            m_timer->start();
        } else if (m_settings->mode == kCounted || m_settings->mode == kEndless) {
            Label(6002)->setText(QStringLiteral("正在进行存储"));
        }
        // Show-only mode stores nothing, so m_finished is left as it is and Finished does not
        // report a store in progress.
        if (m_settings->mode != kShowOnly)
            m_finished = false;
        return;
    }
    // A stop ends the count in every mode; the next start counts from 0 again.
    m_counter = 0;
    // No store was started in this mode, so the state label keeps its text and there is no timer
    // to stop.
    if (m_settings->mode == kShowOnly)
        return;
    m_timer->stop();
    Label(6002)->setText(QStringLiteral("已终止存储"));
    m_finished = true;
}

void COnLineStoreStateDlg::Tick()
{
    ++m_counter;
    Label(5155)->setText(QString::fromStdString(FormatSeconds(m_counter)));
    // Capped at the maximum because QProgressBar ignores a value outside its range.
    m_progress->setValue(std::min(m_counter, m_progress->maximum()));
    if (!m_finished && m_counter >= m_settings->TotalSeconds()) {
        m_timer->stop();
        // Set before Complete, because the callback leads back into SetStoring and a further tick
        // must not report the same store twice.
        m_finished = true;
        Complete();
    }
}

void COnLineStoreStateDlg::CountFrame()
{
    // Frames go on arriving after the target is reached, as the test itself runs on; m_finished
    // keeps them out of the count.
    if (m_settings->mode != kCounted || m_finished)
        return;
    ++m_counter;
    Label(6009)->setText(QStringLiteral("%1 / %2").arg(m_counter).arg(m_settings->storeCounts));
    m_progress->setValue(std::min(m_counter, m_progress->maximum()));
    // With a target of 1000 the thousandth frame completes the store. The testing dialog hands a
    // frame to the store before counting it, so that last frame is not cut off by the stop.
    if (m_counter >= m_settings->storeCounts) {
        m_finished = true;
        Complete();
    }
}

void COnLineStoreStateDlg::Complete()
{
    // The owner stops storing when it hears of the completion, and that stop shows "已终止存储"; the
    // state set afterwards says the store completed. A later stop by the user shows "已终止存储" again.
    if (m_complete)
        m_complete();
    Label(6002)->setText(QStringLiteral("已完成存储"));
}

void COnLineStoreStateDlg::SetDropped(std::uint64_t dropped)
{
    Label(6012)->setText(QString::number(dropped));
}

void COnLineStoreStateDlg::ShowProblem(const QString& text)
{
    Label(6013)->setText(text);
    // The tooltip repeats the text for a problem that is too long for its label.
    Label(6013)->setToolTip(text);
}

} // namespace online
