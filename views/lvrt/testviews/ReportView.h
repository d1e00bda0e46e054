#pragma once

// The report of a ride-through test: the document (CDocReportView) filled from the report template with the
// cover information and the evaluated result, shown read-only inside the preview dialog (CSummaryPreView)
// and exported as a copy; the report options (CReportConfig) that hold the cover dialog and ask the test
// view for the preview or the export.
//
// The documents and pictures live in a working folder of the view's own, made fresh under
// app_data/LVRT/, because that folder is also where the user's recordings lie by default: the view deletes
// only the files it made there, and the working folder itself when it is left empty.
//
// Threads: everything on the user-interface thread; progress goes to the test view as posted 1145.

#include "compat/ui/docpreview/CFramerControl.h"
#include "compat/winmsg/WinMsg.h"
#include "report/cover_info/ReportCoverInfo.h"
#include "views/lvrt/analysis/LvrtRecords.h"

#include <QDialog>

#include <set>
#include <string>

class IReportBase;
class QPushButton;

namespace lvrt {

// The template both test views name; it lies in Config/LVRT/ of the program folder.
inline constexpr const char* kReportTemplateName = "Norda_LVRT_REPORT.dotx";
// What the export says when the copy could not be written; it never goes on to say the export was done.
inline constexpr const wchar_t* kExportFailedText = L"导出报表失败，无法写入所选文件！";
inline constexpr const wchar_t* kExportDoneText = L"导出报表完成";

// The low-voltage response step nearest to the reactive current's lasting time (ms): 150, 625, 1018, 1410,
// 1804 or 2000; ties keep the earlier step, a value 2000 or more away from every step gives 150.
double NearestResponseStep(double milliseconds);

class CDocReportView : public compat::ui::CFramerControl {
public:
    CDocReportView();
    ~CDocReportView();
    CDocReportView(const CDocReportView&) = delete;
    CDocReportView& operator=(const CDocReportView&) = delete;

    // The template path, a fresh working folder, fresh names, and the template copied to the document so
    // that the preview shows the empty template until a report is made. False when the working folder
    // cannot be made.
    bool Init(const std::string& templateName);
    // Closes the shown document, deletes the previous test's pictures and takes fresh names.
    void ResetForNewTest();
    // Writes the document from the template (a fresh name each time); posts 1145 with 35, 45, 50, 55, 60
    // and 90 to the progress window. False when the template cannot be read (nothing is written).
    bool Generate(compat::winmsg::HWND progress, const ReportCoverInfo& cover,
                  const RideThroughResult& result);
    // Shows the document read-only over the parent's client area; the warning "证书预览功能异常！" when the
    // control cannot be made. True when it is shown.
    bool ShowPreview(QWidget* parent);
    // Opens the document again in an existing window that shows none.
    void ReshowPreview();
    // Asks where to save a copy of the document and copies it: 1 copied, 0 cancelled or failed (the
    // failure is said).
    int Export();

    std::string GetRideThroughPicturePath() const { return m_picture[0]; }
    std::string GetPowerRecoveryPicturePath() const { return m_picture[1]; }
    std::string GetReactiveResponsePicturePath() const { return m_picture[2]; }
    const std::string& DocumentPath() const { return m_document; }
    const std::string& TemplatePath() const { return m_template; }
    const std::string& WorkingFolder() const { return m_work; }
    bool IsOpen() const { return m_open; }
    // Closes the document (when open) and destroys the control's window.
    void CloseWindow();

private:
    // A stamp of the local time, made unique among the names this view has used.
    std::string TakeStamp();
    void NameDocument(const std::string& stamp);
    void NamePictures(const std::string& stamp);

    std::string m_template;
    std::string m_document;
    std::string m_picture[3];
    std::string m_work;
    bool m_open = false;
    std::set<std::string> m_stamps;
    std::set<std::string> m_made; // every file this view wrote into its working folder
};

// The preview dialog: the document over the client area, "导出" and "取消" below it.
class CSummaryPreView : public QDialog {
public:
    CSummaryPreView();
    ~CSummaryPreView() override;

    // The document view, whose window is made under this dialog when it has none.
    CDocReportView* GetReportWindow();
    CDocReportView& Document() { return m_document; }
    QPushButton* ExportButton() const { return m_export; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Layout();

    CDocReportView m_document;
    QPushButton* m_export;
    QPushButton* m_cancel;
};

// The report options: the cover dialog, "预览报表" (1147 to the test view) and "导出报表" (1148).
class CReportConfig : public QDialog {
public:
    CReportConfig(QWidget* parent, compat::winmsg::HWND view);
    ~CReportConfig() override;

    bool GetCoverInfo(ReportCoverInfo* out);
    // Shows the options and runs their own loop, with the owner disabled, until they are closed.
    void RunModal();
    IReportBase* Cover() const { return m_cover; }

private:
    void Request(compat::winmsg::UINT message);

    compat::winmsg::HWND m_view;
    IReportBase* m_cover = nullptr;
};

// The cover values compared as the report decides whether to rebuild: texts exactly, numbers for equality.
bool SameCover(const ReportCoverInfo& a, const ReportCoverInfo& b);

} // namespace lvrt
