#pragma once

// The colour cell of the control panes: its colour fills the cell, inset by a fifth of the cell's width and
// height on each side. A click opens the colour choice of its control at the current colour; when the user
// confirms and the cell has a pane to tell, the cell takes the chosen colour and reports {COLORREF, type
// code, row}. A cancelled choice changes nothing.

#include "compat/ui/ReportControl.h"
#include "compat/ui/ReportNotify.h"

namespace compat::ui {

class COMPAT_UI_EXPORT CRecordColorItem : public ReportRecordItem {
public:
    CRecordColorItem(int kind, int row, IColorChangedNotify* notify, COLORREF colour = 0);

    COLORREF GetColor() const { return static_cast<COLORREF>(m_info.value) & 0xFFFFFF; }
    void SetColor(COLORREF colour);

    void SetTarget(int kind, int row, IColorChangedNotify* notify);
    const ItemChangeInfo& GetInfo() const { return m_info; }

    void Draw(ReportDrawArgs& args) const override;
    void OnClick(const ReportClickArgs& click) override;

private:
    IColorChangedNotify* m_notify;
    ItemChangeInfo m_info; // value: the colour shown
};

} // namespace compat::ui
