#pragma once

// One loading job of the site list's files: the multi-file reader opens them on a worker thread (after a
// 300 ms start, so that the busy dialog is seen) while a modal busy dialog keeps the windows painting; the
// worker's end closes the dialog (1025) on the window thread. Load returns only after the worker ended.

#include "views/kit/report/core/MultiFileReader.h"

#include <QProgressDialog>

#include <string>
#include <vector>

class QwInfo;

namespace fieldvane {

// The busy dialog "正在加载数据...": a marquee bar and no cancel button; it ends at message 1025.
class CLoadQwdProgress final : public QProgressDialog {
public:
    explicit CLoadQwdProgress(QWidget* parent);
    // Message 1025: ends the dialog as a cancel.
    void LoadEnded();
};

class qwd_file_loader {
public:
    // Milliseconds by which the gap between two consecutive files of one set may differ from one update.
    static constexpr int64_t kGapToleranceMs = 3000;

    qwd_file_loader() = default;
    qwd_file_loader(const qwd_file_loader&) = delete;
    qwd_file_loader& operator=(const qwd_file_loader&) = delete;

    // The files' reader, or null with Status() set: 1 for an empty list and 7 without device information
    // (both before any dialog), else the reader's result. parent: the dialog's owner.
    tabulon::QwReaderRef Load(const std::vector<std::string>& paths, const QwInfo* info, QWidget* parent);
    int Status() const { return m_status; }

private:
    // The worker: opens the files.
    void LoadThreadProc();

    tabulon::QwReaderRef m_reader;
    const QwInfo* m_info = nullptr;
    int m_status = 0;
    std::vector<std::string> m_paths;
};

} // namespace fieldvane
