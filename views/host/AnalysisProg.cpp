/*
 * Runs a download behind a modal progress dialog: it asks first, prepares the target folder,
 * starts the transfer and detaches from it at the end. Showing the dialog fires startAction.
 * Reports arrive through OnStart, OnProgress and OnFinish, which pass them to the dialog's own
 * thread, where Total, Percent and End change the widgets. The first call of End settles the
 * outcome, and later progress is ignored. The success text must be set before the report of 100,
 * because End shows it then.
 */
#include "views/host/AnalysisProg.h"

#include "base/ProgramFolder.h"
#include "base/TextConvert.h"
#include "compat/winmsg/WinMsg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <filesystem>

namespace views {

// The pixel size comes from 1.5 per horizontal unit and 1.625 per vertical one: 316 x 1.5 = 474,
// and 79 x 1.625 = 128.375, cut to 128.
CAnalysisProg::CAnalysisProg(QWidget* parent) : QDialog(parent)
{
    setObjectName("4003");
    setWindowTitle(QString::fromUtf8("下载中..."));
    // 316 x 79 dialog units.
    resize(474, 128);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    m_doneLabel = new QLabel(QString::fromUtf8("已完成："), this);
    m_doneLabel->setObjectName("-1");
    m_percentLabel = new QLabel("0%", this);
    m_percentLabel->setObjectName("4037");
    row->addWidget(m_doneLabel);
    row->addWidget(m_percentLabel);
    row->addStretch();
    layout->addLayout(row);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName("4036");
    m_bar->setTextVisible(false);
    m_bar->setRange(0, 100);
    // A new QProgressBar stands below its minimum; Percent adds differences to the current value,
    // so it has to start at 0.
    m_bar->setValue(0);
    layout->addWidget(m_bar);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName("2012");
    m_edit->setReadOnly(true);
    m_edit->hide();
    layout->addWidget(m_edit);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_button = new QPushButton(QString::fromUtf8("取消(&C)"), this);
    m_button->setObjectName("2");
    buttons->addWidget(m_button);
    layout->addLayout(buttons);
    connect(m_button, &QPushButton::clicked, this, [this] { Button(); });
}

void CAnalysisProg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialog can get several show events, but the download may start only once.
    if (m_started)
        return;
    m_started = true;
    m_edit->hide();
    m_percentLabel->show();
    if (startAction)
        startAction();
}

void CAnalysisProg::OnStart(int total)
{
    QPointer<CAnalysisProg> self(this);
    QMetaObject::invokeMethod(this, [self, total] {
        if (self)
            self->Total(total);
    });
}

void CAnalysisProg::OnProgress(int percent)
{
    // Only a percentage above the one shown moves the bar; 100 ends the download.
    if (percent != 100 && percent <= m_shownPercent.load())
        return;
    // Stored on the caller's thread before the hand-over, so a repeated percentage is dropped
    // without posting another call.
    m_shownPercent = percent;
    QPointer<CAnalysisProg> self(this);
    QMetaObject::invokeMethod(this, [self, percent] {
        if (!self)
            return;
        if (percent == 100)
            self->End(self->m_message, false);
        else
            self->Percent(percent);
    });
}

// Reports a failure, whatever the text; success comes as OnProgress(100).
void CAnalysisProg::OnFinish(const std::wstring& text)
{
    QPointer<CAnalysisProg> self(this);
    QMetaObject::invokeMethod(this, [self, text] {
        if (self)
            self->End(text, true);
    });
}

void CAnalysisProg::Total(int total)
{
    m_total = total;
    m_bar->setRange(0, total);
    m_bar->setValue(0);
    m_last = 0;
}

void CAnalysisProg::Percent(int percent)
{
    if (m_ended)
        return;
    // Moves the bar by the difference from the last report: after 10, a report of 35 adds 25.
    // QProgressBar ignores a value above its maximum, hence the cap.
    m_bar->setValue(std::min(m_bar->value() + (percent - m_last), m_bar->maximum()));
    m_last = percent;
    m_percentLabel->setText(QString::number(m_bar->value()) + "%");
}

void CAnalysisProg::End(const std::wstring& text, bool failed)
{
    if (m_ended)
        return;
    m_ended = true;
    m_failed = failed;
    m_percentLabel->hide();
    if (failed) {
        // Nothing was completed: the reason stands where the progress stood.
        setWindowTitle(QString::fromUtf8("下载失败"));
        m_doneLabel->hide();
        m_bar->hide();
        m_edit->setStyleSheet(QStringLiteral("color: #c00000;"));
    } else {
        m_bar->setValue(m_bar->maximum());
    }
    m_edit->setText(QString::fromStdWString(text));
    m_edit->setToolTip(m_edit->text());
    // setText leaves the cursor at the end; moving it back shows the start of a long text, and the
    // tooltip holds the whole.
    m_edit->setCursorPosition(0);
    m_edit->show();
    m_button->setText(QString::fromUtf8("确定"));
}

void CAnalysisProg::Button()
{
    if (closeAction)
        closeAction();
    QPointer<CAnalysisProg> self(this);
    // Queued, so the click handler returns before the dialog closes, and reports already posted to
    // it are handled first.
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self)
                self->accept();
        },
        Qt::QueuedConnection);
}

void OfferStorageDownload(QWidget* parent, CDownload& download, const std::wstring& storageName)
{
    namespace wm = compat::winmsg;
    if (wm::MessageBox(nullptr, L"是否下载终端数据?", L"提示", wm::MB_OKCANCEL) != wm::IDOK)
        return;
    wm::FileQuestion question;
    question.kind = wm::FileQuestionKind::Folder;
    question.caption = L"目录选择";
    question.name = L"目录选择";
    // The question opens on the suite's data folder, not on whatever folder the program was started from.
    const std::string data = Utility::GetAppDataFolder();
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(data), ignored);
    question.start = Utility::stringToWstring(data, Utility::lenientConversion);
    const std::vector<std::wstring> chosen = wm::AskFiles(question);
    if (chosen.empty() || chosen.front().empty())
        return;
    std::wstring folder = chosen.front();
    if (folder.back() != L'/')
        folder += L'/';
    folder += storageName;
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(folder), error);
    // create_directories also returns false for a folder that already exists, so the folder itself
    // is tested.
    if (!std::filesystem::is_directory(std::filesystem::path(folder), error)) {
        wm::MessageBox(nullptr, L"创建目标文件夹失败,因路径有误或无创建权限!", L"路径提示", wm::MB_OK);
        return;
    }
    CAnalysisProg dialog(parent);
    wchar_t message[1200];
    std::swprintf(message, std::size(message), L"文件位于%ls 目录下", folder.c_str());
    dialog.SetMessage(message);
    const std::wstring local = folder + L"/";
    download.SetProgressTarget(&dialog);
    dialog.startAction = [&download, local, storageName] { download.Start(local, storageName); };
    dialog.closeAction = [&download, &dialog] {
        if (!dialog.Ended())
            download.Cancel();
    };
    // exec shows the dialog and thereby starts the download, so the target, message and both
    // actions must be set by now.
    dialog.exec();
    // The dialog goes: the download reports to nobody from here on.
    download.SetProgressTarget(nullptr);
    // Both closing calls run while the local dialog still exists.
    download.Drain();
}

} // namespace views
