#pragma once

// The saved 3-12 tests of the history mode: one row per file of the test folder with its name, start
// time, evaluated test time, limit table and the links "删除" and "分析" (the 3-2 framework's link cell),
// and the button "加载其他测试" that opens a file from elsewhere. The owning view loads a test through the
// load callback.
//
// User-interface thread only.

#include "compat/ui/ReportControl.h"
#include "views/kit/harmonic/FileBrowser.h"

#include <QWidget>

#include <functional>
#include <string>

namespace iec312 {

class TestFileIndex;

class CFileList : public QWidget {
public:
    using Loader = overtonia::TestLoader;
    CFileList(TestFileIndex* index, Loader load, QWidget* parent = nullptr);
    void Fill();
    compat::ui::ReportControl* Report() const { return m_report; }
    void Delete(int index);
    void Analyse(int index);
    void LoadOther();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    TestFileIndex* m_index;
    Loader m_load;
    compat::ui::ReportControl* m_report;
    QWidget* m_button;
};

} // namespace iec312
