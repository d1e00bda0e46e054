#include "views/fieldvane/QwdFileLoader.h"

#include "views/kit/progress/ProgressRun.h"

#include <QProgressBar>

#include <chrono>
#include <thread>

namespace fieldvane {

CLoadQwdProgress::CLoadQwdProgress(QWidget* parent) : QProgressDialog(parent)
{
    setObjectName(QStringLiteral("1009"));
    setWindowTitle(QStringLiteral("正在加载数据..."));
    setCancelButton(nullptr);
    setWindowModality(Qt::ApplicationModal);
    setMinimumDuration(0);
    setAutoReset(false);
    setAutoClose(false);
    // Range 0 to 0 is the busy marquee.
    setRange(0, 0);
    setValue(0);
    if (auto* bar = findChild<QProgressBar*>())
        bar->setObjectName(QStringLiteral("1000"));
}

void CLoadQwdProgress::LoadEnded()
{
    done(QDialog::Rejected);
}

tabulon::QwReaderRef qwd_file_loader::Load(const std::vector<std::string>& paths, const QwInfo* info,
                                           QWidget* parent)
{
    if (paths.empty()) {
        m_status = tabulon::kReaderEmptyList;
        return {};
    }
    if (!info) {
        m_status = tabulon::kReaderEmptyHeader;
        return {};
    }
    m_reader.reset();
    m_paths = paths;
    m_info = info;
    m_status = 0;

    CLoadQwdProgress dialog(parent);
    views::ProgressRun run(dialog);
    // The dialog ends only at the worker's end, so the worker is at its end or past it when Exec returns.
    run.Exec(
        [this](const views::ProgressWorker&) {
            LoadThreadProc();
            return true;
        },
        [&dialog](const views::ProgressOutcome&) { dialog.LoadEnded(); });
    tabulon::QwReaderRef reader = m_reader;
    m_reader.reset();
    if (m_status != 0)
        reader.reset(); // a rejected set leaves no reader behind
    return reader;
}

void qwd_file_loader::LoadThreadProc()
{
    // The busy dialog shows for a moment even for a small set.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    tabulon::QwReaderRef reader(new tabulon::QW_multi_file_reader);
    reader->SetGapTolerance(kGapToleranceMs);
    m_status = reader->Open(m_paths, m_info);
    m_reader = std::move(reader);
}

} // namespace fieldvane
