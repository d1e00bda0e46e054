#pragma once

// The waveform item lists of the lower right pane: which items the picked frames' displays draw, and in
// which colour. CWaveConfigList (control 4043) serves the waveform display (U and I of every installed
// element, speed and torque when the recording has motor samples), CIECPowerWaveCfgList (control 4046) the
// IEC power-spectrum display (P, Q, S and Phi of every installed element). Under a group row whose check
// stands for every item, one row per item: its check, its name and its colour swatch.
//
// The lists keep no state of their own: the shown flags and colours live in the view's item tables,
// which the displays read, and which outlive each recording (the first-fill flags make only the first
// recording show its default items). A tick, a cleared check or a new colour changes the table entry and
// tells the display (SetItemsVisible, UpdateItemColors); the group's check does so for every item in one
// call, so ticking it draws every item still missing in one progress run. A click on a swatch opens the
// control's colour choice (ReportControl::SetColorChooser); a cancelled choice changes nothing.
//
// User-interface thread only.

#include "compat/ui/ReportControl.h"
#include "views/kit/report/ReportWaveform.h"

#include <utility>
#include <vector>

namespace compat::ui {
class CChannelRecord;
class CWaveCheckRecordItem;
} // namespace compat::ui

namespace tabulon {

class WaveItemList : public compat::ui::ReportControl {
public:
    static constexpr int kIndent = 4;

    // Columns "显示" (check, tree column), "波形项" and "颜色", the paint manager and the grid; once, after
    // the control is made.
    void InitItemListColumns();

    // The group row (null before the first fill) and the item rows below it.
    compat::ui::CChannelRecord* Group() const { return m_group; }
    std::vector<compat::ui::CChannelRecord*> ItemRows() const;
    // The item row of (element, kind or quantity), or null.
    compat::ui::CChannelRecord* FindRow(int element, int kind) const;

protected:
    WaveItemList(WaveItemTables& items, QWidget* parent);

    // The table entry of an item, or null for one out of range.
    virtual WaveItemEntry* Entry(int element, int kind) const = 0;
    virtual bool HasDisplay() const = 0;
    virtual void ShowItems(const std::vector<std::pair<int, int>>& items, bool show) = 0;
    virtual void RecolourItems() = 0;

    // Empties the list and adds the group row.
    void BeginRows();
    // An item row below the group, from its table entry.
    void AddItemRow(const QString& caption, int element, int kind);
    // The group's check, the shading, the tree opened.
    void EndRows();

    WaveItemTables& m_items;

private:
    void OnGroupCheck();
    void OnItemCheck(int element, int kind);
    void OnColourClick(int element, int kind);
    void UpdateRootCheck();
    void ShadeItemRows();

    compat::ui::CChannelRecord* m_group = nullptr;
};

class CWaveConfigList final : public WaveItemList {
public:
    CWaveConfigList(WaveItemTables& items, QWidget* parent);

    void SetDisplay(CWaveformDisplay* display) { m_display = display; }
    // Rebuilds the rows for the source's recording: U and I of each installed element, 速度 and 扭矩 when
    // frame 0 has motor samples. Nothing without a source.
    void LoadItems(QW_multi_file_reader* source);

protected:
    WaveItemEntry* Entry(int element, int kind) const override;
    bool HasDisplay() const override { return m_display != nullptr; }
    void ShowItems(const std::vector<std::pair<int, int>>& items, bool show) override;
    void RecolourItems() override;

private:
    CWaveformDisplay* m_display = nullptr;
};

class CIECPowerWaveCfgList final : public WaveItemList {
public:
    CIECPowerWaveCfgList(WaveItemTables& items, QWidget* parent);

    void SetDisplay(CIECPowerWaveDisplay* display) { m_display = display; }
    // Rebuilds the rows for the recording: P, Q, S and Phi of each installed element. Nothing without
    // device information.
    void LoadItems(const QwInfo* info);

protected:
    WaveItemEntry* Entry(int element, int quantity) const override;
    bool HasDisplay() const override { return m_display != nullptr; }
    void ShowItems(const std::vector<std::pair<int, int>>& items, bool show) override;
    void RecolourItems() override;

private:
    CIECPowerWaveDisplay* m_display = nullptr;
};

} // namespace tabulon
