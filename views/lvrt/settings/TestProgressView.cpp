/*
 * Builds a test's progress display and refills it from a record. The constructor names its labels
 * and bar but keeps no pointers to them; ShowProgress finds them again by name on each call, so
 * the names in both functions must match. What a call writes stays until a later call replaces it.
 */
#include "views/lvrt/settings/TestProgressView.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <cstdio>

namespace lvrt {

TestProgressView::TestProgressView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TestProgressView"));
    auto* layout = new QVBoxLayout(this);
    for (const char* name : {"testcaption", "teststatustext", "testpercent", "timewarninglabel"}) {
        auto* label = new QLabel(this);
        label->setObjectName(QString::fromLatin1(name));
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }
    auto* bar = new QProgressBar(this);
    bar->setObjectName(QStringLiteral("testprogress"));
    bar->setRange(0, 100);
    bar->setTextVisible(false);
    layout->addWidget(bar);
    // An explicit hide keeps a child widget hidden even when its parent is shown.
    hide();
}

void ShowProgress(const TestProgressInfo& info, QWidget* window)
{
    if (!window)
        return;
    const auto setText = [window](const char* name, const QString& text) {
        if (auto* label = window->findChild<QLabel*>(QString::fromLatin1(name)))
            label->setText(text);
    };
    setText("testcaption", QString::fromStdWString(info.caption));
    setText("teststatustext", QString::fromStdWString(info.statusText));
    char buffer[256];
    if (info.showPercent != 0) {
        std::snprintf(buffer, sizeof buffer, "%d%%", info.percent);
        setText("testpercent", QString::fromUtf8(buffer));
        // A warning left by an earlier elapsed-time record would otherwise stay beside the
        // percentage.
        setText("timewarninglabel", QString());
    } else {
        std::snprintf(buffer, sizeof buffer, "已测试时长: %.2f 秒", info.elapsedSeconds);
        setText("testpercent", QString::fromUtf8(buffer));
        std::snprintf(buffer, sizeof buffer, "将连续测试%d秒,%d秒后将自动停止！", info.autoStopSeconds,
                      info.autoStopSeconds);
        setText("timewarninglabel", QString::fromUtf8(buffer));
    }
    // QProgressBar ignores values outside its range: with 0 to 100, a percent of 120 leaves the
    // bar where it was.
    if (auto* bar = window->findChild<QProgressBar*>(QStringLiteral("testprogress")))
        bar->setValue(info.percent);
}

} // namespace lvrt
