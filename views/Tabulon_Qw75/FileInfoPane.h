#pragma once

// The file-information pane of the QW750 report view: a two-column tree (control 4039) of the rows
// FileInfo builds for the view's recording. A click on the group's "打开文件所在目录" opens the recording's
// folder with its files selected in the desktop's file manager, or else the folder itself.

#include "views/kit/report/core/Qw75Reader.h"

#include <QTreeWidget>

#include <string>
#include <vector>

namespace tabulon75 {

class FileInfoPane final : public QTreeWidget {
    Q_OBJECT
public:
    explicit FileInfoPane(QWidget* parent = nullptr);

    // Rebuilds every row from the recording (keeps its own reference); null empties nothing.
    void SetReader(tabulon::QW75_multi_file_reader* reader);
    // What a click on the link does.
    void OpenRecordingFolder();

private:
    tabulon::Qw75ReaderRef m_reader;
};

// Shows the files in their folder through the desktop's file manager (org.freedesktop.FileManager1), else
// opens the folder of the first; false when both fail.
bool ShowFilesInFolder(const std::vector<std::string>& files);

} // namespace tabulon75
