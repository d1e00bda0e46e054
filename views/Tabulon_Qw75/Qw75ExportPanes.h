#pragma once

// The selection panes of the QW750 trend report's export dialog: the general pane ("综合": the items of
// the report kind with the export check, one check per present element and, for normal and cycle items,
// per Σ group), the motor pane ("电机": motor items or cycle motor items with seven motor checks, those
// beyond the recording's motors disabled and cleared) and the harmonic pane ("谐波配置": ten rows each
// choosing an item, an element and six orders 0 to 500). A click on a check column's header ticks or
// clears the whole column, and every row's export check follows its slots afterwards. Every edit goes
// straight into the dialog's Qw75ExportItemConfig. User-interface thread only.

#include "compat/ui/ReportControl.h"
#include "compat/ui/ReportNotify.h"
#include "views/Tabulon_Qw75/Qw75ExportItems.h"

#include <QWidget>

#include <array>
#include <vector>

namespace compat::ui {
class CReportItemCheck;
class CHarmCfgRecord;
} // namespace compat::ui

namespace tabulon75 {

// The general and the motor pane's list: rows of one item-row section, a check column per slot.
class CItemCfgReport final : public compat::ui::ReportControl, public compat::ui::ICheckChangedNotify {
public:
    // motor: the motor pane's list (section motor or cycle motor items, seven motor columns).
    CItemCfgReport(QWidget* parent, Qw75ExportItemConfig* model, const Qw75ExportLayout& layout, int kind,
                   bool motor);
    // Kinds: 0 the export check, 1 to 7 slot 0 to 6 (element or motor), 8 + j Σ group j.
    void OnCheckChanged(const compat::ui::ItemChangeInfo& info) override;
    void HeaderClicked(int column);
    compat::ui::CReportItemCheck* CheckAt(int r, int column) const;
    int Section() const { return m_section; }
    // The slot of column c (2 on), or -1.
    int SlotOfColumn(int column) const;

private:
    void UpdateExport(int r);

    Qw75ExportItemConfig* m_model;
    int m_section;
    std::vector<int> m_slots; // slot of each check column from column 2
    bool m_exportToggle = true;
    std::array<bool, 10> m_columnToggles{true, true, true, true, true, true, true, true, true, true};
};

class CHarmCfgReport final : public compat::ui::ReportControl,
                             public compat::ui::ICheckChangedNotify,
                             public compat::ui::IComboChangedNotify {
public:
    CHarmCfgReport(QWidget* parent, Qw75ExportItemConfig* model, const Qw75ExportLayout& layout, int kind);
    void OnCheckChanged(const compat::ui::ItemChangeInfo& info) override;
    void OnComboChanged(const compat::ui::ItemChangeInfo& info) override;
    void HeaderClicked(int column);
    compat::ui::CHarmCfgRecord* Row(int r) const;

private:
    Qw75ExportItemConfig* m_model;
    int m_section;
    bool m_exportToggle = true;
};

// A pane: a child of the dialog with its centred caption and its list below.
class Qw75ExportPane final : public QWidget {
public:
    enum Which { General, Motor, Harmonic };
    explicit Qw75ExportPane(QWidget* parent) : QWidget(parent) {}
    // Creates the pane in rect of the parent with n visible rows (general and motor panes); false, with
    // nothing made, without a model or where the kind has no such pane.
    bool CreatePane(Which which, const QRect& rect, Qw75ExportItemConfig* model,
                    const Qw75ExportLayout& layout, int kind, int rows);
    CItemCfgReport* Items() const { return m_items; }
    CHarmCfgReport* Harmonics() const { return m_harmonics; }

private:
    CItemCfgReport* m_items = nullptr;
    CHarmCfgReport* m_harmonics = nullptr;
};

// Which panes a report kind shows, with their rectangles and visible rows.
struct Qw75PanePlace {
    Qw75ExportPane::Which which;
    QRect rect;
    int rows;
};
std::vector<Qw75PanePlace> Qw75PanesOfKind(int kind);

} // namespace tabulon75
