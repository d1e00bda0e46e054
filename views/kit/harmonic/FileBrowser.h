#pragma once

// The stored tests of the history mode (dialog 6041): one row per test-data file of the test folder with
// its name, start time, duration, class and the two links "删除" and "分析", and the button "加载其他测试"
// that opens a file from elsewhere. The owning view loads a test through the load callback.
//
// User-interface thread only.

#include "compat/ui/ReportControl.h"

#include <QWidget>

#include <functional>
#include <initializer_list>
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

// What the stored tests' browsers of every standard do alike.
using TestLoader = std::function<void(const std::string& path)>;
// The 删除 link's question and, when the file stays on the disk, the box saying so: true when the user said
// yes and remove took the file. remove is not called without the yes; a null one ends there.
bool ConfirmRemoval(const std::function<bool()>& remove);
// The 分析 link: the list's test at index, when there is one, loaded after the browser hides.
template <class List> void AnalyseStored(QWidget* browser, List* list, int index, const TestLoader& load)
{
    auto* file = list ? list->Find(index) : nullptr;
    if (!file || !load)
        return;
    const std::string path = file->GetFilePath();
    browser->hide();
    load(path);
}
// 加载其他测试: asks for a test file (filter) and, when one is chosen, loads it after the browser hides.
void LoadOtherTest(QWidget* browser, const wchar_t* filter, const TestLoader& load);
// The report above the button, which stands centred 4 pixels above the bottom; the columns at widths.
void PlaceBrowser(QWidget* browser, compat::ui::ReportControl* report, QWidget* button,
                  std::initializer_list<int> widths);

class CFileBrower : public QWidget {
public:
    using Loader = TestLoader;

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
