/*
 * Shows one dialog in three states, running, finished and failed, by hiding and showing the same
 * set of widgets. A call to exec puts everything back to the running state and arranges the start
 * action, Reset and Step then move the bar, and Finished or Failed ends the run. The flag
 * m_finished ties these together: it decides whether a cancel closes the dialog or asks first.
 */
#include "views/kit/report/ExportProgress.h"

#include "compat/winmsg/WinMsg.h"
#include "views/kit/report/ProgressFace.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace tabulon {

CExportProgress::CExportProgress(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("4022"));
    setWindowTitle(QStringLiteral("正在生成中..."));
    setFixedSize(474, 125);
    const ProgressFace face = MakeProgressFace(*this, ExportProgressLayout());
    m_doneLabel = face.done;
    m_percent = face.percent;
    m_bar = face.bar;
    m_cancelButton = face.cancel;
    m_bar->setRange(0, m_total);
    m_bar->setValue(0);
    // The failure takes the place of the progress: the "已完成:" line and the bar.
    m_failure = new QLabel(this);
    m_failure->setObjectName(QStringLiteral("failure"));
    m_failure->setGeometry(22, 16, 428, 58);
    m_failure->setWordWrap(true);
    m_failure->setStyleSheet(QStringLiteral("color: #c00000;"));
    m_failure->hide();
    m_doneButton = new QPushButton(QStringLiteral("完成(&D)"), this);
    m_doneButton->setObjectName(QStringLiteral("1"));
    m_doneButton->setGeometry(144, 81, 75, 23);
    m_openButton = new QPushButton(QStringLiteral("打开报表(&O)"), this);
    m_openButton->setObjectName(QStringLiteral("4026"));
    m_openButton->setGeometry(272, 81, 75, 23);
    connect(m_doneButton, &QPushButton::clicked, this, &CExportProgress::accept);
    connect(m_openButton, &QPushButton::clicked, this, [this]() {
        // Closed as done whether or not the document could be shown.
        if (m_open)
            m_open();
        accept();
    });
}

// Replaces all three actions; the start action has to be set before exec, which uses it.
void CExportProgress::SetActions(std::function<void()> start, std::function<void()> cancel,
                                 std::function<void()> open)
{
    m_start = std::move(start);
    m_cancel = std::move(cancel);
    m_open = std::move(open);
}

int CExportProgress::exec()
{
    m_doneButton->hide();
    m_openButton->hide();
    // A dialog run again starts as new, whatever the last run ended with.
    m_cancelButton->setText(QStringLiteral("取消(&C)"));
    m_cancelButton->show();
    setWindowTitle(QStringLiteral("正在生成中..."));
    m_failure->hide();
    m_doneLabel->show();
    m_percent->show();
    m_bar->show();
    m_bar->setValue(0);
    m_percent->setText(QStringLiteral("0%"));
    m_finished = false;
    m_failed = false;
    // Arranged before QDialog::exec, which does not return until the dialog closes.
    StartWhenShown(*this, m_start);
    return QDialog::exec();
}

// Qt sends Escape and the close box here too. During a run the base class is not called, so the
// dialog stays open and only the cancel action runs, if there is one and the user confirms.
void CExportProgress::reject()
{
    if (m_finished) {
        QDialog::reject();
        return;
    }
    namespace winmsg = compat::winmsg;
    if (winmsg::MessageBox(nullptr, L"正在生成报表，您是否要退出？", L"取消生成",
                           winmsg::MB_OKCANCEL | winmsg::MB_ICONQUESTION) == winmsg::IDOK &&
        m_cancel)
        m_cancel();
}

void CExportProgress::Reset(int total)
{
    // A QProgressBar with the range 0 to 0 shows a busy indicator instead of progress, hence at
    // least 1.
    m_total = total > 0 ? total : 1;
    m_bar->setRange(0, m_total);
    m_bar->setValue(0);
    m_finished = false;
    m_failed = false;
    m_failure->hide();
}

QString CExportProgress::PercentText() const
{
    return ProgressPercentText(m_bar->value(), m_total);
}

void CExportProgress::Step()
{
    // QProgressBar ignores a value beyond its range, so with a total of 3 a fourth step leaves it
    // at 3.
    m_bar->setValue(m_bar->value() + 1);
    m_percent->setText(PercentText());
}

void CExportProgress::Finished()
{
    setWindowTitle(QStringLiteral("完成"));
    // Fills the bar even if fewer steps than the total were reported.
    m_bar->setValue(m_bar->maximum());
    m_percent->setText(QStringLiteral("100%"));
    m_doneButton->show();
    m_openButton->show();
    m_cancelButton->hide();
    m_finished = true;
}

void CExportProgress::Failed(const QString& text)
{
    // Nothing was completed: no bar, no "已完成:" above the reason.
    m_doneLabel->hide();
    m_percent->hide();
    m_bar->hide();
    m_failure->setText(text);
    m_failure->setToolTip(text);
    m_failure->show();
    m_doneButton->hide();
    m_openButton->hide();
    m_cancelButton->setText(QStringLiteral("关闭(&C)"));
    m_cancelButton->show();
    m_failed = true;
    // Finished in the sense that nothing runs any more: a cancel closes without asking.
    m_finished = true;
    setWindowTitle(QStringLiteral("导出失败"));
}

void CExportProgress::Close()
{
    // Calling done instead of reject means no question is asked, even while m_finished is false.
    if (isVisible())
        done(QDialog::Rejected);
}

} // namespace tabulon
