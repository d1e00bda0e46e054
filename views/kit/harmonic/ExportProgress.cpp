/*
 * Writes the report documents on a worker thread while the dialog's loop keeps running. exec
 * starts Job, which for each document creates the report, has the views add their parts through
 * ExportView, posts a Step after each part and saves the file; JobEnded then closes a cancelled
 * dialog or offers to open the result. The threads share the m_cancel flag, which the job reads
 * between views, and the lists of written documents and problems, which m_lock guards.
 */
#include "views/kit/harmonic/ExportProgress.h"

#include "compat/winmsg/WinMsg.h"
#include "report/word_report/Docwright.h"
#include "views/kit/harmonic/BaseChart.h"
#include "views/kit/progress/ProgressRun.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>

namespace overtonia {

namespace wm = compat::winmsg;

namespace {
std::wstring UnitName(int channel)
{
    return L"单元" + std::to_wstring(channel);
}
} // namespace

CExportProgress::CExportProgress(QWidget* parent, std::wstring basePath, std::vector<ExportUnit> units,
                                 std::vector<CBaseChart*> views)
    : QDialog(parent), m_base(std::move(basePath)), m_units(std::move(units)), m_views(std::move(views))
{
    // One step for creating a document and one for each view: 2 units with 3 views make 4 * 2 = 8.
    // The comparison counts just its views, at least 1, and Step's cap absorbs the extra one.
    m_steps = static_cast<int>(m_views.size() + 1) * std::max<int>(1, static_cast<int>(m_units.size()));
    if (m_units.empty())
        m_steps = std::max<int>(1, static_cast<int>(m_views.size()));
    setObjectName(QStringLiteral("6025"));
    setWindowTitle(QStringLiteral("正在生成中..."));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("已完成:"), this));
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("6024"));
    m_bar->setTextVisible(false);
    m_bar->setMinimumWidth(260);
    row->addWidget(m_bar, 1);
    m_percent = new QLabel(QStringLiteral("0%"), this);
    m_percent->setObjectName(QStringLiteral("6023"));
    row->addWidget(m_percent);
    layout->addLayout(row);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_open = new QPushButton(QStringLiteral("打开报表(&O)"), this);
    m_open->setObjectName(QStringLiteral("6022"));
    m_ok = new QPushButton(QStringLiteral("确定(&D)"), this);
    m_ok->setObjectName(QStringLiteral("1"));
    m_cancelButton = new QPushButton(QStringLiteral("取消(&C)"), this);
    m_cancelButton->setObjectName(QStringLiteral("2"));
    m_cancelButton->hide();
    m_open->hide();
    m_ok->hide();
    buttons->addWidget(m_open);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancelButton);
    layout->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancelButton, &QPushButton::clicked, this, &CExportProgress::reject);
    connect(m_open, &QPushButton::clicked, this, [this] {
        const std::wstring path = ReportToOpen();
        if (!path.empty())
            wm::OpenDocument(path);
        accept();
    });
}

CExportProgress::~CExportProgress()
{
    // The job uses the dialog's members: it has ended before they go.
    m_cancel = true;
    if (m_run)
        m_run->Join();
}

std::wstring CExportProgress::UnitDocument(const std::wstring& basePath, int channel)
{
    return basePath + L"_" + UnitName(channel) + L".docx";
}

std::wstring CExportProgress::BasePath(const std::wstring& chosen)
{
    // The dot counts only after the last slash: "/a/r.docx" has dot 4 and slash 2 and gives
    // "/a/r", while in "/a.b/r" dot 2 lies before slash 4 and the name stays whole.
    const std::size_t dot = chosen.rfind(L'.');
    const std::size_t slash = chosen.rfind(L'/');
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash))
        return chosen;
    return chosen.substr(0, dot);
}

int CExportProgress::exec()
{
    if (parentWidget() != nullptr) {
        // A third in from the parent's top left: 400, 300 in a 1200 by 900 parent. The dialog is a
        // window of its own, so move needs the screen position.
        const QRect client = parentWidget()->rect();
        move(parentWidget()->mapToGlobal(QPoint(client.width() / 3, client.height() / 3)));
    }
    m_bar->setRange(0, m_steps);
    m_bar->setValue(0);
    // The dialog leaves its loop only on the job's end, so the run's join does not wait on it.
    return views::ProgressRun::ExecDialog(
        *this, m_run, [this](const views::ProgressWorker& worker) { return Job(worker); },
        [this](const views::ProgressOutcome&) { JobEnded(); }, [this]() { return QDialog::exec(); });
}

// Escape and the window's close button both arrive here by way of QDialog. While the job runs this
// only raises the flag: the loop has to stay, since the views write themselves through it.
void CExportProgress::reject()
{
    if (m_finished) {
        QDialog::reject();
        return;
    }
    m_cancel = true;
}

int CExportProgress::Position() const
{
    return m_bar->value();
}

QString CExportProgress::PercentText() const
{
    return m_percent->text();
}

std::vector<std::wstring> CExportProgress::Written() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_written;
}

std::wstring CExportProgress::ReportToOpen() const
{
    if (m_units.empty())
        return m_base + L".docx";
    return UnitDocument(m_base, m_units.front().channel);
}

void CExportProgress::Step()
{
    m_bar->setValue(std::min(m_steps, m_bar->value() + 1));
    char text[32];
    // m_steps is at least 1, so the division holds; 3 of 8 steps give "37.50%".
    std::snprintf(text, sizeof text, "%.2f%%", 100.0 * m_bar->value() / m_steps);
    m_percent->setText(QString::fromLatin1(text));
}

void CExportProgress::JobEnded()
{
    // Set first, since reject closes the dialog only from here on. The cancelled case calls
    // QDialog's reject directly and closes without showing the problems.
    m_finished = true;
    if (m_cancel) {
        QDialog::reject();
        return;
    }
    // Skipped units make no steps, so the bar is filled here.
    m_bar->setValue(m_steps);
    m_percent->setText(QStringLiteral("100.00%"));
    setWindowTitle(QStringLiteral("完成"));
    m_ok->show();
    m_open->show();
    m_cancelButton->hide();
    std::vector<std::wstring> problems;
    {
        // Copied so that the lock is released before the message box waits for the user.
        std::lock_guard<std::mutex> hold(m_lock);
        problems = m_problems;
    }
    if (!problems.empty()) {
        std::wstring text;
        for (const std::wstring& problem : problems)
            text += (text.empty() ? L"" : L"\n") + problem;
        wm::MessageBox(nullptr, text, L"导出报表", wm::MB_OK | wm::MB_ICONWARNING);
    }
}

bool CExportProgress::ExportView(const views::ProgressWorker& worker, CBaseChart* view, void* report,
                                 int unit)
{
    // The view is a window of the user-interface thread, which runs this dialog's loop meanwhile.
    QPointer<CBaseChart> alive(view);
    return worker.Send([alive, report, unit] {
        if (alive)
            alive->ExportTo(static_cast<report::IReport*>(report), unit);
    });
}

bool CExportProgress::Job(const views::ProgressWorker& worker)
{
    // Posted, not sent: the job does not wait for the bar, and the widgets are touched on their
    // own thread.
    const auto step = [this, &worker]() { worker.Post([this]() { Step(); }); };
    auto problem = [this](std::wstring text) {
        std::lock_guard<std::mutex> hold(m_lock);
        m_problems.push_back(std::move(text));
    };
    // One document: made from the template (empty: a new document), every view written, then saved. A
    // cancel or a failure saves nothing, so no half-written document is left.
    auto write = [&](const std::wstring& templatePath, int unit, const std::wstring& target,
                     const std::wstring& name) -> bool {
        // The report belongs to this function from here on: each return below has to destroy it
        // first.
        report::IReport* report = CreateReportObj(templatePath);
        if (report == nullptr) {
            problem(name + L"的报表文档无法建立，未导出。");
            return false;
        }
        step();
        for (CBaseChart* view : m_views) {
            if (m_cancel) {
                DestroyReportObj(report);
                return false;
            }
            ExportView(worker, view, report, unit);
            step();
        }
        // A cancel during the last view is seen only here, after the loop's own checks.
        if (m_cancel) {
            DestroyReportObj(report);
            return false;
        }
        // Saved beside the target, "r.docx" as "r.docx.part.docx", and then renamed. The file's
        // existence tells whether the save worked. QFile::rename does not overwrite, hence the
        // remove before it.
        const std::wstring part = target + L".part.docx";
        report->SaveAsDocument(part);
        DestroyReportObj(report);
        const QString partName = QString::fromStdWString(part);
        const QString targetName = QString::fromStdWString(target);
        QFile::remove(targetName);
        if (!QFile::exists(partName) || !QFile::rename(partName, targetName)) {
            QFile::remove(partName);
            problem(name + L"的报表文档无法保存，未导出。");
            return false;
        }
        // Added after the rename, so Written lists only documents that reached their final name.
        std::lock_guard<std::mutex> hold(m_lock);
        m_written.push_back(target);
        return true;
    };
    if (m_units.empty()) {
        write(std::wstring(), 0, m_base + L".docx", L"对比报表");
    } else {
        for (const ExportUnit& unit : m_units) {
            if (m_cancel)
                break;
            // A unit without a summary costs only its own document; the loop goes on to the next.
            if (unit.summary.empty() || !QFile::exists(QString::fromStdWString(unit.summary))) {
                problem(UnitName(unit.channel) + L"没有摘要文档，未导出。");
                continue;
            }
            if (!write(unit.summary, unit.unit, UnitDocument(m_base, unit.channel), UnitName(unit.channel)) &&
                !m_cancel)
                break; // the document engine failed: the other units would fail alike
        }
    }
    // Problems do not make this false; they wait in m_problems for JobEnded.
    return !m_cancel;
}

} // namespace overtonia
