#pragma once

// The chart lists of the QW750 report's configuration pane, one shown at a time by the recording's kind:
// CWaveConfigList (4032, waveform: U/I of the elements, 速度/扭矩 of the motors), CIECPowerWaveCfgList
// (4033, P/Q/S/Phi of the elements), CFlickerIFSConfigList (4046, IFS_n of the elements), each a group row
// over one row per channel (check, name, colour); CFFTWaveConfigList (0xE900: 显示, 项, 标签, FFT源, the
// hidden 位置) and CFlickerCPFConfigList (4047: 显示, CPF项, 单元) with their choice cells
// (CFftPropertyItemCombo). A change goes into the channel record (Qw75ChartTables, or the FFT display's
// configuration) and then to the chart. Only the first recording's first present channel starts shown;
// later recordings keep the user's choices and hide what they lack.
//
// User-interface thread only.

#include "compat/ui/CPropertyItemCombo.h"
#include "compat/ui/ReportControl.h"
#include "compat/ui/ReportNotify.h"
#include "views/kit/report/WaveLists.h"
#include "views/Tabulon_Qw75/ChartTables.h"

#include <array>
#include <vector>

namespace compat::ui {
class CRecordItemCheck;
class CRecordItemEdit;
class CRecordPropertyGroup;
} // namespace compat::ui

namespace tabulon75 {

class CHarmControl;
class CWaveformDisplay;
class CIECPowerWaveDisplay;
class CFlickerIFSView;
class CFlickerCPFView;

// A choice cell: its choices in order (entry value = position), the data value of each, the selection.
class CFftPropertyItemCombo final : public compat::ui::CPropertyItemCombo {
public:
    CFftPropertyItemCombo(int kind, int row, compat::ui::IComboChangedNotify* notify);
    void ClearChoices();
    void AddChoice(const QString& text, int data);
    void FinishChoices();
    // The data value of choice index; -1 for a negative index, no choices or an index past the last.
    int GetChoiceData(int index) const;
    int Selection() const { return GetSelectedValue(); }
    void Select(int index) { SetSelectedValue(index); }

private:
    std::vector<int> m_data;
};

// A row of the FFT list: check (type 0), item text, caption (type 2), source choice (type 3) and the hidden
// screen choice (type 4), each reporting to the list with the row's index.
class CFftRow final : public compat::ui::ReportRecord {
public:
    CFftRow(int row, const QString& caption, bool shown, compat::ui::CRecordItemCheck* parent,
            compat::ui::ICheckChangedNotify* checks, compat::ui::ITextChangedNotify* texts,
            compat::ui::IComboChangedNotify* combos);
    compat::ui::CRecordItemCheck* Check() const { return m_check; }
    CFftPropertyItemCombo* Source() const { return m_source; }
    CFftPropertyItemCombo* Screen() const { return m_screen; }
    // The item text and the caption cell show the entry's caption.
    void SetLabelText(const QString& caption);

private:
    compat::ui::CRecordItemCheck* m_check;
    compat::ui::ReportRecordItem* m_item;
    compat::ui::CRecordItemEdit* m_caption;
    CFftPropertyItemCombo* m_source;
    CFftPropertyItemCombo* m_screen;
};

class CWaveConfigList final : public tabulon::WaveItemList {
public:
    CWaveConfigList(Qw75ChartTables& tables, QWidget* parent);
    void SetOwner(CWaveformDisplay* owner) { m_owner = owner; }
    void AttachSource(const IQwInfo* source);
    // The record of (channel, kind); false for a channel the recording lacks (the motor channel 7 always
    // counts).
    bool GetTraceEntry(int channel, int kind, TraceRecord& out) const;

protected:
    TraceRecord* Entry(int element, int kind) const override;
    bool HasDisplay() const override { return m_owner != nullptr; }
    void ShowItems(const std::vector<std::pair<int, int>>& items, bool show) override;
    void RecolourItems() override;

private:
    Qw75ChartTables& m_tables;
    tabulon::WaveItemTables m_unused;
    const IQwInfo* m_source = nullptr;
    CWaveformDisplay* m_owner = nullptr;
};

class CIECPowerWaveCfgList final : public tabulon::WaveItemList {
public:
    CIECPowerWaveCfgList(Qw75ChartTables& tables, QWidget* parent);
    void SetOwner(CIECPowerWaveDisplay* owner) { m_owner = owner; }
    void AttachSource(const IQwInfo* source);

protected:
    TraceRecord* Entry(int element, int kind) const override;
    bool HasDisplay() const override { return m_owner != nullptr; }
    void ShowItems(const std::vector<std::pair<int, int>>& items, bool show) override;
    void RecolourItems() override;

private:
    Qw75ChartTables& m_tables;
    tabulon::WaveItemTables m_unused;
    const IQwInfo* m_source = nullptr;
    CIECPowerWaveDisplay* m_owner = nullptr;
};

class CFlickerIFSConfigList final : public tabulon::WaveItemList {
public:
    CFlickerIFSConfigList(Qw75ChartTables& tables, QWidget* parent);
    void SetOwner(CFlickerIFSView* owner) { m_owner = owner; }
    void AttachSource(const IQwInfo* source);

protected:
    TraceRecord* Entry(int element, int kind) const override;
    // The IFS list stores a shown flag without a chart too.
    bool HasDisplay() const override { return true; }
    void ShowItems(const std::vector<std::pair<int, int>>& items, bool show) override;
    void RecolourItems() override {}

private:
    Qw75ChartTables& m_tables;
    tabulon::WaveItemTables m_unused;
    mutable std::array<TraceRecord, 7> m_mirror;
    CFlickerIFSView* m_owner = nullptr;
};

class CFFTWaveConfigList final : public compat::ui::ReportControl,
                                 public compat::ui::ICheckChangedNotify,
                                 public compat::ui::IComboChangedNotify,
                                 public compat::ui::ITextChangedNotify {
public:
    explicit CFFTWaveConfigList(QWidget* parent);
    void SetOwner(CHarmControl* owner) { m_owner = owner; }
    void SetupList();
    // The source cells' choices from the owner's configuration (every row the same), each row's selection.
    void RefreshSources(Qw75FrameSource* source);
    void RefreshScreens();
    CFftPropertyItemCombo* SourceCell(int row) const;
    compat::ui::CRecordItemCheck* RowCheck(int row) const;
    compat::ui::CRecordItemCheck* HeaderCheck() const;

    void OnCheckChanged(const compat::ui::ItemChangeInfo& info) override;
    void OnComboChanged(const compat::ui::ItemChangeInfo& info) override;
    bool OnTextChanged(const compat::ui::TextChangeInfo& info) override;

private:
    void Reload();
    CHarmControl* m_owner = nullptr;
    compat::ui::CRecordPropertyGroup* m_header = nullptr;
    std::array<CFftRow*, 8> m_rows{};
};

class CFlickerCPFConfigList final : public compat::ui::ReportControl,
                                    public compat::ui::ICheckChangedNotify,
                                    public compat::ui::IComboChangedNotify {
public:
    CFlickerCPFConfigList(Qw75ChartTables& tables, QWidget* parent);
    void SetOwner(CFlickerCPFView* owner) { m_owner = owner; }
    void AttachSource(const IQwInfo* source);
    bool GetRowElement(int row, int& element) const;
    CFftPropertyItemCombo* ElementCell(int row) const;
    compat::ui::CRecordItemCheck* HeaderCheck() const;

    void OnCheckChanged(const compat::ui::ItemChangeInfo& info) override;
    void OnComboChanged(const compat::ui::ItemChangeInfo& info) override;

private:
    void FillElementChoices();
    void Reload();
    Qw75ChartTables& m_tables;
    const IQwInfo* m_source = nullptr;
    CFlickerCPFView* m_owner = nullptr;
    compat::ui::CRecordPropertyGroup* m_header = nullptr;
    std::array<compat::ui::ReportRecord*, 12> m_rows{};
};

} // namespace tabulon75
