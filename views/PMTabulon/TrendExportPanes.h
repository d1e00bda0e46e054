#pragma once

// The two selection panes on the right of the power-meter trend export dialog. The item pane (caption
// "综合") lists the 22 normal and integration items with the export check, one check per element 1 to 3
// and one for ΣA; checks the recording's model lacks are disabled and their choices cleared. The harmonic
// pane (caption "谐波配置") lists the ten harmonic entries with the item, the element and six orders
// (0 the DC row, 1 to 50). A click on a check column's header ticks or clears the whole column. Every
// edit goes straight into the export dialog's TrendReportData. User-interface thread only.

#include "compat/ui/ReportControl.h"
#include "views/kit/report/ExportPaneParts.h"
#include "compat/ui/ReportNotify.h"

#include <QWidget>

#include <array>

namespace compat::ui {
class CReportItemCheck;
class CHarmCfgRecord;
} // namespace compat::ui

namespace pmtabulon {

struct TrendReportData;

class CItemCfgReport final : public tabulon::exportpane::FittedList, public compat::ui::ICheckChangedNotify {
public:
    CItemCfgReport(QWidget* parent, TrendReportData* table, int groupCount, int elementCount);
    // Kinds: 0 the row's export check, 1 to 3 elements 1 to 3, 4 ΣA.
    void OnCheckChanged(const compat::ui::ItemChangeInfo& info) override;
    // A click on the header of column 0 (export) or 2 to 5 (the element and ΣA checks).
    void HeaderClicked(int column);
    // The check of row r in column c (null where the row has none).
    compat::ui::CReportItemCheck* CheckAt(int r, int column) const;

private:
    void UpdateChosen(int r);

    TrendReportData* m_table;
    int m_groups;
    int m_elements;
    bool m_exportToggle = true;
    std::array<bool, 4> m_columnToggles{true, true, true, true};
};

class CHarmCfgReport final : public tabulon::exportpane::FittedList,
                             public compat::ui::ICheckChangedNotify,
                             public compat::ui::IComboChangedNotify {
public:
    CHarmCfgReport(QWidget* parent, TrendReportData* table, int elementCount);
    void OnCheckChanged(const compat::ui::ItemChangeInfo& info) override;
    // Kinds: 1 the item, 2 the element, 3 to 8 orders 1 to 6.
    void OnComboChanged(const compat::ui::ItemChangeInfo& info) override;
    void HeaderClicked(int column);
    compat::ui::CHarmCfgRecord* Row(int r) const;

private:
    TrendReportData* m_table;
    bool m_exportToggle = true;
};

// The panes: a child of the export dialog with its centred caption and the report below y 30.
class CNoOrderCfgDlg final : public QWidget {
public:
    explicit CNoOrderCfgDlg(QWidget* parent = nullptr) : QWidget(parent) {}
    // Creates the pane in rect of its parent; false (nothing made) without a parent or a table.
    bool Open(TrendReportData* table, const QRect& rect, int elementCount, int groupCount);
    CItemCfgReport* Report() const { return m_report; }

private:
    CItemCfgReport* m_report = nullptr;
};

class CHarmCfgDlg final : public QWidget {
public:
    explicit CHarmCfgDlg(QWidget* parent = nullptr) : QWidget(parent) {}
    // As CNoOrderCfgDlg::Open; every harmonic entry's element goes back to the first element.
    bool Open(TrendReportData* table, const QRect& rect, int elementCount);
    CHarmCfgReport* Report() const { return m_report; }

private:
    CHarmCfgReport* m_report = nullptr;
};

} // namespace pmtabulon
