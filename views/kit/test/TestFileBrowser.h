#pragma once

// The stored tests of a test's folder (dialog 6041): one row per file of the folder index with its name,
// the columns the test gives and the two links "删除" and "分析", and the button "加载其他测试" that opens a
// file from elsewhere. The owning view loads a test through the load callback.
//
// User-interface thread only.

#include "compat/ui/ReportControl.h"
#include "views/kit/test/core/TestStore.h"

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace testkit {

// The operation cell: "删除  分析" drawn as two links; a click on one of them calls the handler with its
// number (0 删除, 1 分析).
class LinkPairItem : public compat::ui::ReportRecordItem {
public:
    explicit LinkPairItem(std::function<void(int link)> onLink);
    void Draw(compat::ui::ReportDrawArgs& args) const override;
    void OnClick(const compat::ui::ReportClickArgs& click) override;
    // Where link k is drawn inside a cell.
    static QRect LinkRect(const QRect& cell, const QFont& font, int link);

private:
    std::function<void(int)> m_onLink;
};

// Where one test's browser looks unlike another's.
struct BrowserLook {
    // The object names of the window, its report and its button.
    QString window = QStringLiteral("6041"), report = QStringLiteral("6198"), button = QStringLiteral("6199");
    // Rows sorted by the first column after the name (the user may sort by another), else in index order.
    bool sorted = true;
    // Every column before the first layout.
    int initialWidth = 160;
    // Every column, the links' too, one even share of the width; else the links' 10 pixels narrower, and
    // one share more spread as the columns ask.
    bool evenShares = false;
    // The background of every other row.
    COLORREF stripe = RGB(227, 238, 255);
    // The window paints its own background.
    bool fillBackground = false;
};

class TestFileBrowser : public QWidget {
public:
    // A column between the file name and the links: its title, the width it takes beyond an even share
    // (pixels, may be negative), and its text for an entry.
    struct Column {
        QString title;
        int extraWidth = 0;
        std::function<QString(const TestFolderIndex::Entry&)> text;
    };
    using Loader = std::function<void(const std::string& path)>;

    // filter offers the test's files in the open dialog ("IEC谐波数据 (*.ihd_3_2)").
    TestFileBrowser(TestFolderIndex& index, std::vector<Column> columns, std::wstring filter, Loader load,
                    QWidget* parent = nullptr, BrowserLook look = BrowserLook());
    // Refills the rows from the index, in index order.
    void Fill();
    compat::ui::ReportControl* Report() const { return m_report; }
    // The links of a row (by index entry) and the button, as a click on them does.
    void Delete(int index);
    void Analyse(int index);
    void LoadOther();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Colour();

    TestFolderIndex& m_index;
    std::vector<Column> m_columns;
    std::wstring m_filter;
    Loader m_load;
    BrowserLook m_look;
    compat::ui::ReportControl* m_report;
    QWidget* m_button;
};

} // namespace testkit
