#pragma once

// The standby-power report dialog (5302, "报表配置"): the cover dialog of Dossier embedded at the left, the
// report items' check boxes (one per row of ReportItemTable, ids as object names) at the right, "预览报表"
// (5120), "导出报表" (5122) and "完 成". Each preview or export writes the document afresh, from the template
// or as tables, into a private temporary folder that goes with the dialog; the progress window (5304) shows
// while it is written; the preview (5028) shows it read-only. User-interface thread only.

#include "report/cover_info/ReportCoverInfo.h"
#include "views/gaugepane/core/StandbyReport.h"

#include <QDialog>

#include <map>
#include <memory>
#include <string>

class IReportBase;
class QCheckBox;
class QLabel;
class QProgressBar;
class dll_loader;

namespace compat::ui {
class CFramerControl;
}

namespace gaugepane {

class MeasureConfigPane;
class MeasurePanel;

// The progress window (5304): a bar (5149), the percentage (5150) and "报表已生成".
class CProcessDlg final : public QDialog {
public:
    explicit CProcessDlg(QWidget* owner);
    // "%d %%" and the bar, drawn at once.
    void SetProgress(int percent);
    QString PercentText() const;

private:
    QProgressBar* m_bar = nullptr;
    QLabel* m_percent = nullptr;
};

// The preview (5028, "测试报告——预览"): the document shown read-only over the whole client area.
class ReportReview final : public QDialog {
public:
    ReportReview(QWidget* parent, const QString& path);
    ~ReportReview() override;
    int exec() override;
    void done(int result) override;
    // Whether the document is shown, and the control's reason when it is not.
    bool Shown() const { return m_open; }
    compat::ui::CFramerControl& Framer() { return *m_framer; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool OpenPreview();
    void ClosePreview();

    QString m_path;
    std::unique_ptr<compat::ui::CFramerControl> m_framer;
    bool m_open = false;
};

class CMeasureReport final : public QDialog {
public:
    // mode: -1 standby power, any other value appliance efficiency; coverLibrary: the cover dialog's library
    // in the program folder.
    CMeasureReport(MeasureConfigPane* config, MeasurePanel* panel, QWidget* parent, int mode,
                   const std::string& coverLibrary = "Dossier.dll");
    ~CMeasureReport() override;

    int exec() override;
    // Once, before the dialog is first shown: the cover dialog, the ticks from the item-state file.
    void OnInitDialog();
    void OnPreview();
    void OnExport();
    void OnFinish();
    void OnItemClicked(int id);
    void OnSelectAll(ItemGroup group);
    void CollectItems();
    // 1 done (the document stands in PreviewFile()), 0 failed.
    int GenerateReport();

    const ItemStates& States() const { return m_states; }
    std::string PreviewFile() const { return m_previewFile; }
    QCheckBox* Box(int id) const;
    bool HasCover() const { return m_cover != nullptr; }
    CProcessDlg* Progress() const { return m_progress.get(); }

    // Esc: the ticks kept, the dialog ends.
    void reject() override;

private:
    void ReadControls();
    void WriteControls();
    void LoadItemConfig();
    void SaveItemConfig();
    void ReleaseCover();
    CoverTexts Cover() const;
    bool Ready() const;
    // The private folder of the preview document, made on the first generation.
    std::string PreviewFolder();

    MeasureConfigPane* m_config;
    MeasurePanel* m_panel;
    int m_mode;
    ItemStates m_states;
    std::map<int, QCheckBox*> m_boxes;
    std::unique_ptr<CProcessDlg> m_progress;
    std::unique_ptr<dll_loader> m_dossier;
    IReportBase* m_cover = nullptr;
    ReportCoverInfo m_coverInfo;
    QLabel* m_coverMissing = nullptr;
    std::string m_previewFolder;
    std::string m_previewFile;
    bool m_initialised = false;
};

} // namespace gaugepane
