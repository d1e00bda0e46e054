/*
 * Runs analyses and spreadsheet exports on a worker behind modal progress dialogs, and adds a few
 * small report helpers. RunBehindProgress and RunBehindAnalysis share RunAnalysisDialog, which
 * joins a CAnalysisProg to a ProgressRun; ExportToSpreadsheet uses CNumericProgress, which has its
 * own cancel flag. Steps travel from the worker as posted calls, so widgets are changed only on
 * the dialog's side. A cancel is a request: the dialog stays up until the end of the run is
 * reported. The analysis dialog then closes itself, while the export dialog stays open with its
 * result unless the export was abandoned.
 */
#include "views/kit/report/Dialogs.h"

#include "app/shell/sdk/ITools.h"
#include "base/ProgramFolder.h"
#include "base/TextConvert.h"
#include "compat/module/DllLoader.h"
#include "compat/winmsg/WinMsg.h"
#include "compat/winmsg/qt/QtWindow.h"
#include "views/kit/progress/ProgressRun.h"
#include "views/kit/report/ProgressFace.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QMetaObject>
#include <QPixmap>

namespace tabulon {

namespace {

namespace winmsg = compat::winmsg;

// The worker's steps reach the progress dialog as queued calls; the worker touches no widget.
class PostedSteps final : public AnalysisProgress {
public:
    explicit PostedSteps(const AnalysisReports& reports) : m_reports(reports) {}
    void Started(uint32_t frames) override
    {
        // Dialog pointer and count are copied into the call. This object and the reports it refers
        // to are locals of the work and may be gone by the time the queued call runs.
        m_reports.Post([d = m_reports.dialog, frames]() { d->Total(static_cast<int>(frames)); });
    }
    void FrameDone() override { m_reports.Step(); }

private:
    const AnalysisReports& m_reports;
};

// The run behind the analysis dialog both entry points share: the dialog closes on the work's end.
int RunAnalysisDialog(QWidget* parent, bool cancellable,
                      const std::function<bool(const std::atomic<bool>&, const AnalysisReports&)>& work)
{
    // Declared before the run, so the run is destroyed first and does not outlive the dialog it
    // reports to.
    CAnalysisProg dialog(parent);
    views::ProgressRun run(dialog);
    // CAnalysisProg::reject does nothing but call this action. With cancellable false a cancel is
    // therefore swallowed and the dialog stays open.
    dialog.SetActions({}, [&run, cancellable]() {
        if (cancellable)
            run.Cancel();
    });
    const views::ProgressOutcome outcome = run.Exec(
        [&](const views::ProgressWorker& worker) {
            const AnalysisReports reports{worker, &dialog};
            return work(worker.CancelFlag(), reports);
        },
        [&dialog](const views::ProgressOutcome& end) {
            // Only a Finished end fills the bar and closes as accepted; every other end closes as
            // rejected.
            end.end == views::ProgressEnd::Finished ? dialog.Finished() : dialog.Stopped();
        });
    return outcome.dialogResult;
}

} // namespace

QLabel* MakeReportTip(QWidget* parent)
{
    auto* tip = new QLabel(parent);
    tip->setObjectName(QStringLiteral("TabulonTip"));
    tip->setAlignment(Qt::AlignCenter);
    const QPixmap picture(
        QString::fromStdString(Utility::JoinPath(Utility::GetProgramFolder(), "skin/misc/TabulonTip.png")));
    // A picture that is missing or cannot be read gives a null pixmap, and the label then stays
    // empty.
    if (!picture.isNull())
        tip->setPixmap(picture);
    return tip;
}

// The loader is handed to the caller through holder, which must be kept for as long as the tool is
// used. A loader already in holder is destroyed by the assignment. The result is null when the
// library has no GetInterface or when that returns null, and holder is set even then. Init runs
// once per load, before the caller sees the tool.
ITools* LoadImportTool(const std::string& library, std::unique_ptr<dll_loader>& holder)
{
    holder = std::make_unique<dll_loader>(library);
    ITools* tool = nullptr;
    if (const auto get = holder->function<GetToolInterfaceFunction>("GetInterface")) {
        tool = get();
        if (tool)
            tool->Init();
    }
    return tool;
}

std::wstring AskSavePath(const std::wstring& filter, const std::wstring& suffix, const std::wstring& name)
{
    winmsg::FileQuestion question;
    question.kind = winmsg::FileQuestionKind::SaveFile;
    question.filter = filter;
    question.defaultSuffix = suffix;
    question.name = name;
    const std::vector<std::wstring> chosen = winmsg::AskFiles(question);
    // No choice becomes an empty path, which is what the caller has to test for.
    return chosen.empty() ? std::wstring() : chosen.front();
}

void AnalysisReports::Post(std::function<void()> call) const
{
    worker.Post(std::move(call));
}

void AnalysisReports::Step() const
{
    // Captures the dialog pointer and not this, because the AnalysisReports object ends with the
    // work while the call may still be queued.
    Post([d = dialog]() { d->Step(); });
}

// The number of steps is not known here: until the work calls Started, the bar keeps the range 0
// to 1 that CAnalysisProg::exec gives it.
int RunBehindProgress(
    QWidget* parent,
    const std::function<bool(const std::atomic<bool>& cancel, AnalysisProgress& steps)>& work)
{
    return RunAnalysisDialog(parent, true,
                             [&](const std::atomic<bool>& cancel, const AnalysisReports& reports) {
                                 PostedSteps steps(reports);
                                 return work(cancel, steps);
                             });
}

int RunBehindAnalysis(
    QWidget* parent, int total, bool cancellable,
    const std::function<bool(const std::atomic<bool>& cancel, const AnalysisReports&)>& work)
{
    return RunAnalysisDialog(parent, cancellable,
                             [&](const std::atomic<bool>& cancel, const AnalysisReports& reports) {
                                 // Posted from the worker and not set beforehand, because
                                 // CAnalysisProg::exec resets the total to 1 when the dialog
                                 // opens. It is queued ahead of the steps that work posts.
                                 reports.Post([d = reports.dialog, total]() { d->Total(total); });
                                 // A total of zero or less skips the work and reports false.
                                 return total > 0 && work(cancel, reports);
                             });
}

CAnalysisProg::CAnalysisProg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("4003"));
    setWindowTitle(QStringLiteral("正在分析中..."));
    setFixedSize(474, 128);
    const ProgressFace face =
        MakeProgressFace(*this, {QStringLiteral("已完成："), QRect(22, 21, 60, 14), QStringLiteral("4037"),
                                 QRect(84, 20, 90, 14), QStringLiteral("4036"), QRect(22, 46, 429, 22),
                                 QRect(322, 96, 75, 23)});
    m_percent = face.percent;
    m_bar = face.bar;
    // The same four notices can also arrive as window messages, so code that holds only the HWND
    // from Handle can drive the dialog. The step total travels in wParam; other messages are
    // ignored and answered with 0.
    m_window = std::make_unique<winmsg::QtWindow>(
        [this](winmsg::UINT message, winmsg::WPARAM wParam, winmsg::LPARAM) -> winmsg::LRESULT {
            switch (message) {
            case kTotalMessage:
                Total(static_cast<int>(wParam));
                break;
            case kStepMessage:
                Step();
                break;
            case kFinishedMessage:
                Finished();
                break;
            case kStoppedMessage:
                Stopped();
                break;
            default:
                break;
            }
            return 0;
        });
}

CAnalysisProg::~CAnalysisProg() = default;

winmsg::HWND CAnalysisProg::Handle() const
{
    return m_window->hwnd();
}

// Qt sends Escape and the window's close button here. The base reject is left out on purpose of
// the flow: the dialog stays until Finished or Stopped calls done, which does not pass through
// this override. Without a cancel action nothing happens.
void CAnalysisProg::reject()
{
    if (m_cancel)
        m_cancel();
}

void CAnalysisProg::SetActions(std::function<void()> start, std::function<void()> cancel)
{
    m_start = std::move(start);
    m_cancel = std::move(cancel);
}

int CAnalysisProg::exec()
{
    // Starts at 1 and not 0, because a Qt progress bar with the range 0 to 0 shows a busy
    // animation instead of a value.
    m_total = 1;
    m_bar->setRange(0, 1);
    m_bar->setValue(0);
    m_percent->setText(QStringLiteral("0%"));
    // Has to be arranged before QDialog::exec, which does not return until the dialog closes.
    StartWhenShown(*this, m_start);
    return QDialog::exec();
}

void CAnalysisProg::Total(int steps)
{
    m_total = steps;
    m_bar->setRange(0, steps);
    m_bar->setValue(0);
}

void CAnalysisProg::Step()
{
    Step(1);
}

void CAnalysisProg::Step(int steps)
{
    // Counts of zero or less are dropped, so a step cannot move the bar back. The text is worked
    // out after the move: with a total of 200 and the bar at 49, Step(1) formats 50 of 200.
    if (steps <= 0)
        return;
    m_bar->setValue(m_bar->value() + steps);
    m_percent->setText(PercentText());
}

QString CAnalysisProg::PercentText() const
{
    return ProgressPercentText(m_bar->value(), m_total);
}

void CAnalysisProg::Finished()
{
    // Fills the bar even when fewer steps arrived than were announced, for example from 180 to
    // 200.
    m_bar->setValue(m_bar->maximum());
    m_percent->setText(QStringLiteral("完成"));
    done(QDialog::Accepted);
}

void CAnalysisProg::Stopped()
{
    done(QDialog::Rejected);
}

// Offers the orders 0 to maximum in ten lists, two label and list pairs to a row. List k starts on
// order k: k = 3 goes to row 1, columns 2 and 3, is named 6016 and has order 3 preselected.
COrderSelected::COrderSelected(int maximum, const QString& caption, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("4018"));
    setWindowTitle(caption);
    auto* grid = new QGridLayout(this);
    QStringList texts;
    for (int order = 0; order <= maximum; ++order)
        texts << QString::number(order);
    for (int k = 0; k < 10; ++k) {
        grid->addWidget(new QLabel(QStringLiteral("选择%1:").arg(k + 1), this), k / 2, (k % 2) * 2);
        auto* list = new QComboBox(this);
        list->setObjectName(QString::number(6013 + k));
        list->addItems(texts);
        list->setCurrentIndex(k);
        grid->addWidget(list, k / 2, (k % 2) * 2 + 1);
        m_lists.push_back(list);
    }
    auto* ok = new QPushButton(QStringLiteral("确定(&D)"), this);
    ok->setObjectName(QStringLiteral("1"));
    auto* cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    cancel->setObjectName(QStringLiteral("2"));
    grid->addWidget(ok, 5, 1);
    grid->addWidget(cancel, 5, 3);
    connect(ok, &QPushButton::clicked, this, &COrderSelected::accept);
    connect(cancel, &QPushButton::clicked, this, &COrderSelected::reject);
}

// The orders are collected anew in list order, duplicates included, before the base class closes
// the dialog, so they are ready when exec returns. A cancelled dialog leaves m_orders untouched.
void COrderSelected::accept()
{
    m_orders.clear();
    for (QComboBox* list : m_lists)
        m_orders.push_back(list->currentText().toInt()); // non-numeric text gives 0
    QDialog::accept();
}

namespace {

// The worker's steps reach the dialog as queued calls of the run.
class DialogSteps final : public ExportSteps {
public:
    DialogSteps(const views::ProgressWorker& worker, CNumericProgress* dialog)
        : m_worker(worker), m_dialog(dialog)
    {
    }
    void Step() override
    {
        // Copies the dialog pointer, since this object is a local of the work and the call may run
        // after it has ended.
        m_worker.Post([d = m_dialog]() { d->Step(); });
    }

private:
    const views::ProgressWorker& m_worker;
    CNumericProgress* m_dialog;
};

} // namespace

// The step total is counted once, from the content, and is 0 without content. Its initializer
// reads m_content because the parameter has been moved from, so m_content must be declared ahead
// of m_total in the class.
CNumericProgress::CNumericProgress(std::shared_ptr<const FrameTableContent> content, std::string templatePath,
                                   std::string target, QWidget* parent, bool saveCancelled)
    : QDialog(parent), m_content(std::move(content)), m_template(std::move(templatePath)),
      m_target(std::move(target)), m_saveCancelled(saveCancelled),
      m_total(m_content ? ExportStepCount(*m_content) : 0)
{
    setObjectName(QStringLiteral("4022"));
    setWindowTitle(QStringLiteral("正在生成中..."));
    setFixedSize(474, 125);
    const ProgressFace face = MakeProgressFace(*this, ExportProgressLayout());
    m_doneLabel = face.done;
    m_percent = face.percent;
    m_bar = face.bar;
    m_cancelButton = face.cancel;
    // A total of 0 still gets a range ending at 1, which keeps the bar out of Qt's busy mode.
    m_bar->setRange(0, std::max(m_total, 1));
    m_bar->setValue(0);
    // Both buttons are made hidden; Finished shows them once the outcome is known, in place of the
    // cancel button.
    m_doneButton = new QPushButton(QStringLiteral("完成(&D)"), this);
    m_doneButton->setObjectName(QStringLiteral("1"));
    m_doneButton->setGeometry(144, 81, 75, 23);
    m_doneButton->hide();
    m_openButton = new QPushButton(QStringLiteral("打开报表(&O)"), this);
    m_openButton->setObjectName(QStringLiteral("4026"));
    m_openButton->setGeometry(272, 81, 75, 23);
    m_openButton->hide();
    connect(m_doneButton, &QPushButton::clicked, this, &CNumericProgress::accept);
    connect(m_openButton, &QPushButton::clicked, this, [this]() {
        // Closed as done whether or not the desktop could open the file.
        compat::winmsg::OpenDocument(UTF8ToUnicode(m_target.c_str()));
        accept();
    });
}

CNumericProgress::~CNumericProgress()
{
    // The export uses the dialog's cancel flag: it has ended before the flag goes.
    m_cancel = true;
    // The flag is raised before the join, so a running export is asked to stop and not waited for
    // to its natural end.
    if (m_run)
        m_run->Join();
}

int CNumericProgress::exec()
{
    // A third of the way into the parent's client area.
    if (QWidget* owner = parentWidget())
        move(owner->mapToGlobal(QPoint(owner->width() / 3, owner->height() / 3)));
    // The worker writes this and the end handler reads it, both by reference, so this call must
    // not return before both are through.
    ExportResult result;
    // The work reads copies of the export's settings; the cancel flag is the export's own, so that a cancel
    // asked before the run starts holds.
    return views::ProgressRun::ExecDialog(
        *this, m_run,
        [&, content = m_content, templatePath = m_template, target = m_target,
         saveCancelled = m_saveCancelled](const views::ProgressWorker& worker) {
            DialogSteps steps(worker, this);
            // The outcome of the export travels in result; the true returned below says only that
            // the work ran to its end.
            result = ExportFrameTable(content, templatePath, target, m_cancel, &steps, saveCancelled);
            return true;
        },
        [this, &result](const views::ProgressOutcome& end) {
            // A Failed run may have ended before result was assigned, so a save failure is
            // reported in its place.
            Finished(end.end == views::ProgressEnd::Failed ? ExportResult{ExportStatus::SaveFailed} : result);
        },
        [this]() { return QDialog::exec(); });
}

void CNumericProgress::reject()
{
    // Once the export has ended, closing needs no question. Before that, a confirmed question only
    // raises the flag, and the dialog stays until Finished runs.
    if (m_finished) {
        QDialog::reject();
        return;
    }
    namespace winmsg = compat::winmsg;
    if (winmsg::MessageBox(nullptr, L"正在生成报表，您是否要退出？", L"取消生成",
                           winmsg::MB_OKCANCEL | winmsg::MB_ICONQUESTION) == winmsg::IDOK)
        m_cancel = true;
}

QString CNumericProgress::PercentText() const
{
    return ProgressPercentText(m_bar->value(), m_total);
}

void CNumericProgress::Step()
{
    // The bar moves first, because PercentText reads its value.
    m_bar->setValue(m_bar->value() + 1);
    m_percent->setText(PercentText());
}

void CNumericProgress::Finished(ExportResult result)
{
    m_result = result;
    // From here on reject() closes the dialog without asking.
    m_finished = true;
    if (result.status == ExportStatus::Abandoned) {
        // The qualified call goes straight to the base class, as there is no result left to show.
        QDialog::reject();
        return;
    }
    m_cancelButton->hide();
    m_doneButton->show();
    if (result.FileWritten()) {
        m_bar->setValue(m_bar->maximum());
        setWindowTitle(QStringLiteral("完成"));
        m_percent->setText(QStringLiteral("100%"));
        m_openButton->show();
    } else {
        // Nothing to open: the dialog says what failed in place of the progress, which was not completed.
        setWindowTitle(QStringLiteral("生成报表失败"));
        m_doneLabel->hide();
        m_bar->hide();
        // The percent label doubles as the failure text, stretched over the space of the hidden
        // label and bar.
        m_percent->setGeometry(22, 20, 428, 42);
        m_percent->setWordWrap(true);
        m_percent->setStyleSheet(QStringLiteral("color: #c00000;"));
        m_percent->setText(QString::fromStdString(ExportFailureText(result, m_template, m_target)));
    }
}

ExportResult ExportToSpreadsheet(std::shared_ptr<const FrameTableContent> content, const std::string& target,
                                 QWidget* parent, bool saveCancelled)
{
    CNumericProgress progress(std::move(content),
                              Utility::JoinPath(Utility::GetProgramFolder(), "Config/template.xlsx"), target,
                              parent, saveCancelled);
    // The dialog's return code is dropped: the stored ExportResult tells the outcome, whichever
    // way the user closed the finished dialog.
    progress.exec();
    return progress.Result();
}

} // namespace tabulon
