#pragma once

// The small windows of the harmonic test views: the save dialog, the start tip, the lead-in progress, the
// result tip, the wait dialog of the analysis, and two small controls (a colour swatch or text label and a
// framed picture). Each control keeps its documented id as its object name, so tests find it.
//
// User-interface thread only. The wait dialog's job runs on a thread of its own and reaches the dialog only
// through posted messages.

#include <QDialog>
#include <QLabel>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

class QLineEdit;
class QProgressBar;

namespace compat::winmsg {
class QtWindow;
}

namespace views {
class ProgressRun;
}

namespace overtonia {

// Asks the name a test is saved under (dialog 6040 "保存文件"); an empty name is refused in place.
class CSaveDlg : public QDialog {
public:
    explicit CSaveDlg(QWidget* parent = nullptr);
    // The default name from a start time: "%Y%m%d_%H%M%S" in local time; empty when it cannot be converted.
    void SetDefaultName(int64_t startTime);
    QString FileName() const;
    void accept() override;

private:
    QLineEdit* m_name;
};

// "系统准备": the instrument under test has just been switched on (OK) or the start is abandoned.
class CStartTestTip : public QDialog {
public:
    explicit CStartTestTip(QWidget* parent = nullptr);
};

// The lead-in progress (dialog 6018): 40 steps at 250 ms; closes by itself at 10000 ms.
class COrvixTestIECHarmonic : public QDialog {
public:
    COrvixTestIECHarmonic(int intervalMs, QWidget* parent = nullptr);
    // A lead-in frame at elapsed ms: advances the bar and the percentage; from 10000 ms on closes with OK.
    void Advance(int elapsedMs);
    QString PercentText() const;
    int Position() const;

private:
    QLabel* m_percent;
    QProgressBar* m_bar;
};

// "测试结果": the verdict in its colour and the matching picture. The success text (the 3-2 test's "成功",
// the flicker test's "通过") gets the success picture in green; every other text, an empty one too, the
// fail picture in red.
class CResultTipDlg : public QDialog {
public:
    CResultTipDlg(const QString& result, QWidget* parent = nullptr,
                  const QString& successText = QStringLiteral("成功"));
    QString Result() const;
    QColor ResultColour() const { return m_colour; }

private:
    QLabel* m_result;
    QColor m_colour;
};

// "请稍后...": runs a job on a thread of its own while it is modal. The job reports through the dialog's
// window handle: 1025 text "正在生成分析报告:", 1026 one step, 1027 done (text "完成", the bar full, the
// dialog closes). The analysis has no job of the dialog's: it runs on its test run's worker, and the test
// view drives the dialog through Step, SetText and Finish once the run has evaluated.
class CWaitDlg : public QDialog {
public:
    explicit CWaitDlg(QWidget* parent = nullptr);
    ~CWaitDlg() override;
    // The job, started when the dialog's loop runs; joined once the dialog has closed.
    void SetJob(std::function<void()> job) { m_job = std::move(job); }
    void SetStepCount(int steps);
    int exec() override;

    void Step();
    void SetText(const QString& text);
    void Finish();
    QString Text() const;
    int Position() const;
    void* Handle() const; // the window handle (HWND) the summary job posts to

private:
    std::function<void()> m_job;
    // The job's run while exec runs it.
    views::ProgressRun* m_run = nullptr;
    int m_steps = 1;
    QLabel* m_text;
    QProgressBar* m_bar;
    std::unique_ptr<compat::winmsg::QtWindow> m_window;
};

// A label that is either a colour swatch (background colour set) or a transparent text.
class COwnStatic : public QLabel {
public:
    explicit COwnStatic(QWidget* parent = nullptr);
    void SetBackColor(const QColor& colour);
};

// A picture drawn tiled inside a 3-pixel frame in RGB(217, 120, 23) when selected.
class CPictureCtrl : public QWidget {
public:
    explicit CPictureCtrl(QWidget* parent = nullptr);
    void SetPicture(const QPixmap& picture);
    void SetSelected(bool selected);
    bool IsSelected() const { return m_selected; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_picture;
    bool m_selected = false;
};

} // namespace overtonia
