#pragma once

// The ready-made rows of the report views' selection lists, and the cells only they use:
// - CColorRecordItem: a colour cell that may be hidden; a click only calls its callback (the owner opens
//   its own colour choice).
// - CReportItemCombox: the drop-down of a selection row; beside the drop-down cell's behaviour it selects
//   by value (SetCurSel) and counts its distinct values.
// - CChannelRecord: a waveform channel row: its check and caption, its colour; it knows its channel and
//   kind.
// - CHarmCfgRecord: a row of the report's item selection: the export check, the item (family 1 the 17
//   harmonic items "U()" .. "Phdf()", family 2 the 8 IEC items "HrmU" .. "IIp100", each valued by its
//   position), the unit and six orders.

#include "compat/ui/CCheckRecordItem.h"
#include "compat/ui/CPropertyItemCombo.h"
#include "compat/ui/ReportControl.h"

#include <array>
#include <functional>

namespace compat::ui {

class COMPAT_UI_EXPORT CColorRecordItem : public ReportRecordItem {
public:
    using ClickCallback = std::function<void(CColorRecordItem& item)>;

    CColorRecordItem(COLORREF colour, bool visible);
    COLORREF GetColor() const { return m_colour; }
    void SetColor(COLORREF colour);
    bool IsColorVisible() const { return m_visible; }
    void SetClickCallback(ClickCallback callback) { m_callback = std::move(callback); }

    void Draw(ReportDrawArgs& args) const override;
    void OnClick(const ReportClickArgs& click) override;

private:
    COLORREF m_colour;
    bool m_visible;
    ClickCallback m_callback;
};

class COMPAT_UI_EXPORT CReportItemCombox : public CPropertyItemCombo {
public:
    CReportItemCombox() : CPropertyItemCombo(0, 0, nullptr) {}
    // Selects value when, taken as unsigned, it is below the number of distinct values; else nothing.
    void SetCurSel(int value);
    int GetItemCount() const;
};

class COMPAT_UI_EXPORT CChannelRecord : public ReportRecord {
public:
    CChannelRecord(const QString& caption, COLORREF colour, int indent, int channel, int kind, bool checked,
                   bool colourVisible);

    CWaveCheckRecordItem* GetCheck() const { return m_check; }
    CColorRecordItem* GetColorItem() const { return m_colour; }
    COLORREF GetColor() const { return m_colour->GetColor(); }
    void SetColor(COLORREF colour) { m_colour->SetColor(colour); }
    int GetChannel() const { return m_channel; }
    int GetKind() const { return m_kind; }

private:
    CWaveCheckRecordItem* m_check;
    CColorRecordItem* m_colour;
    int m_channel;
    int m_kind;
};

class COMPAT_UI_EXPORT CHarmCfgRecord : public ReportRecord {
public:
    explicit CHarmCfgRecord(int family);

    CReportItemCheck* GetCheck() const { return m_check; }
    CReportItemCombox* GetItemCombo() const { return m_item; }
    CReportItemCombox* GetUnitCombo() const { return m_unit; }
    const std::array<CReportItemCombox*, 6>& GetOrderCombos() const { return m_orders; }
    // Gives the six order combos, in column order, the kinds start.kind, start.kind + 1, ..., the row and
    // value of start and the listener; start.kind advances by six.
    void BindOrderCombos(ItemChangeInfo& start, IComboChangedNotify* listener);

private:
    CReportItemCheck* m_check;
    CReportItemCombox* m_item;
    CReportItemCombox* m_unit;
    std::array<CReportItemCombox*, 6> m_orders{};
};

} // namespace compat::ui
