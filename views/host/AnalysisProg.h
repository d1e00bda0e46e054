#pragma once

// The modal progress window of a download ("下载中..."): "已完成：" with the percentage and a progress bar
// while the files arrive, then, in the read-only edit, where the files are, and the button turns from
// "取消(&C)" into "确定". A failed download says why in the edit in place of the progress (no "已完成：",
// no bar, the caption "下载失败"), so that it never reads as a finished one. It is the download's progress
// target: the IDownloadPrecent calls arrive on the download's thread and are posted to the window.
// Controls keep their ids as object names: button 2, percent label 4037, progress bar 4036, edit 2012.

#include "views/host/Download.h"

#include <QDialog>

#include <atomic>
#include <functional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace views {

class CAnalysisProg : public QDialog, public IDownloadPrecent {
public:
    explicit CAnalysisProg(QWidget* parent = nullptr);

    // Run when the window is first shown (it starts the download), and by the button (before the window
    // closes).
    std::function<void()> startAction;
    std::function<void()> closeAction;
    // The text shown when the download finished.
    void SetMessage(const std::wstring& text) { m_message = text; }

    // ---- IDownloadPrecent, from any thread
    void OnStart(int total) override;
    void OnProgress(int percent) override;
    void OnFinish(const std::wstring& text) override;

    // Whether the download ended (finished or failed); the button then only closes.
    bool Ended() const { return m_ended; }
    bool Failed() const { return m_failed; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Total(int total);
    void Percent(int percent);
    void End(const std::wstring& text, bool failed);
    void Button();

    QLabel* m_doneLabel;
    QLabel* m_percentLabel;
    QProgressBar* m_bar;
    QLineEdit* m_edit;
    QPushButton* m_button;
    int m_total = 0;
    int m_last = 0;
    std::wstring m_message;
    bool m_started = false;
    std::atomic<int> m_shownPercent{0};
    bool m_ended = false;
    bool m_failed = false;
};

// After a storage run: asks "是否下载终端数据?", then for a folder ("目录选择"), and downloads the run's
// files into the folder's sub-folder of the storage name in the modal progress window. A sub-folder that
// cannot be made is told ("路径提示") and nothing is downloaded. The button of an unfinished download cancels
// it.
void OfferStorageDownload(QWidget* parent, CDownload& download, const std::wstring& storageName);

} // namespace views
