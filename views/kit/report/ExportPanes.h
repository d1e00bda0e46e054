#pragma once

// The two selection panes of the trend report's export dialog: the general pane (caption "综合") with
// CItemCfgReport, one row per item of the recording's kind with its export check and one check per
// present element and Σ group, and the harmonic pane (caption "谐波配置") with CHarmCfgReport, ten rows
// each choosing a harmonic item, an element and six orders. Every edit goes straight into the
// ExportItemConfig the dialog owns. Rows 101 to 112 of a normal recording ("F9" to "F20") have no model
// rows: they show without checks. User-interface thread only.

#include "compat/ui/ReportControl.h"
#include "views/kit/report/ExportPaneParts.h"
#include "compat/ui/ReportNotify.h"

#include <QWidget>

#include <array>

class QwInfo;

namespace compat::ui {
class CReportItemCheck;
class CHarmCfgRecord;
} // namespace compat::ui

namespace tabulon {

class ExportItemConfig;

class CItemCfgReport final : public exportpane::FittedList, public compat::ui::ICheckChangedNotify {
public:
    CItemCfgReport(QWidget* parent, ExportItemConfig* model, const QwInfo* info, int kind);
    void OnCheckChanged(const compat::ui::ItemChangeInfo& info) override;
    // A click on the header of column c (the export column or an element column).
    void HeaderClicked(int column);

    // The check of row r in column c (null where the row has none).
    compat::ui::CReportItemCheck* CheckAt(int r, int column) const;

private:
    void Build();
    bool* ElementFlag(int r, int position);
    bool* ExportFlag(int r);
    int RowLimit() const;
    void UpdateExport(int r);

    ExportItemConfig* m_model;
    const QwInfo* m_info;
    int m_kind;
    bool m_exportToggle = true;
    std::array<bool, 10> m_columnToggles{true, true, true, true, true, true, true, true, true, true};
    std::vector<int> m_columnPositions; // model position of each element column, from column 2
};

class CHarmCfgReport final : public exportpane::FittedList,
                             public compat::ui::ICheckChangedNotify,
                             public compat::ui::IComboChangedNotify {
public:
    CHarmCfgReport(QWidget* parent, ExportItemConfig* model, const QwInfo* info, int kind);
    void OnCheckChanged(const compat::ui::ItemChangeInfo& info) override;
    void OnComboChanged(const compat::ui::ItemChangeInfo& info) override;
    void HeaderClicked(int column);
    compat::ui::CHarmCfgRecord* Row(int r) const;

private:
    ExportItemConfig* m_model;
    int m_kind;
    bool m_exportToggle = true;
};

// The panes: a child widget with its centred caption and its report control below y 30.
class CNoOrderCfgDlg final : public QWidget {
public:
    explicit CNoOrderCfgDlg(QWidget* parent = nullptr) : QWidget(parent) {}
    // Creates the pane's contents in rect of the parent; false without a model or information.
    bool CreatePane(const QRect& rect, ExportItemConfig* model, const QwInfo* info, int kind);
    CItemCfgReport* Report() const { return m_report; }

private:
    CItemCfgReport* m_report = nullptr;
};

class CHarmCfgDlg final : public QWidget {
public:
    explicit CHarmCfgDlg(QWidget* parent = nullptr) : QWidget(parent) {}
    bool CreatePane(const QRect& rect, ExportItemConfig* model, const QwInfo* info, int kind);
    CHarmCfgReport* Report() const { return m_report; }

private:
    CHarmCfgReport* m_report = nullptr;
};

} // namespace tabulon
