#pragma once

// The stored tests of the history mode (dialog 6041): one row per test-data file of the test folder with
// its name, start time, duration, class and the two links "删除" and "分析", and the button "加载其他测试"
// that opens a file from elsewhere. The owning view loads a test through the load callback.
//
// User-interface thread only.

#include "compat/ui/ReportControl.h"

#include <QWidget>

#include <functional>
#include <string>

namespace overtonia {

class TestFileList;

// The operation cell: "[url]删除[/url]  [url]分析[/url]" drawn as two links; a click on one of them calls
// the handler with its number (0 删除, 1 分析).
class CLinkRecordItem : public compat::ui::ReportRecordItem {
public:
    explicit CLinkRecordItem(std::function<void(int link)> onLink);
    void Draw(compat::ui::ReportDrawArgs& args) const override;
    void OnClick(const compat::ui::ReportClickArgs& click) override;
    // Where link k is drawn inside a cell.
    static QRect LinkRect(const QRect& cell, const QFont& font, int link);

private:
    std::function<void(int)> m_onLink;
};

class CFileBrower : public QWidget {
public:
    using Loader = std::function<void(const std::string& path)>;

    CFileBrower(TestFileList* list, Loader load, QWidget* parent = nullptr);
    // Refills the rows from the list, in index order.
    void Fill();
    compat::ui::ReportControl* Report() const { return m_report; }
    // The links of a row (by list index), as a click on them does.
    void Delete(int index);
    void Analyse(int index);
    void LoadOther();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Colour();

    TestFileList* m_list;
    Loader m_load;
    compat::ui::ReportControl* m_report;
    QWidget* m_button;
};

} // namespace overtonia
