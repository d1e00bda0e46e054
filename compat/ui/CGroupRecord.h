#pragma once

// A record of an item list above the rows (the root, a category, an element or a group): its display
// check in column 0 (tag 0), its caption in column 1, its filter check in column 2 (tag 1), two empty
// cells. No cell opens an editor.

#include "compat/ui/CCheckRecordItem.h"
#include "compat/ui/ReportControl.h"

namespace compat::ui {

class COMPAT_UI_EXPORT CGroupRecord : public ReportRecord {
public:
    CGroupRecord(const QString& caption, int indent);

    CCheckRecordItem* GetFirstCheckItem() const { return m_first; }
    CCheckRecordItem* GetSecondCheckItem() const { return m_second; }
    bool GetFirstCheck() const { return m_first->IsChecked(); }
    bool GetSecondCheck() const { return m_second->IsChecked(); }
    void SetFirstCheck(bool checked) { m_first->SetChecked(checked); }
    void SetSecondCheck(bool checked) { m_second->SetChecked(checked); }

private:
    CCheckRecordItem* m_first;
    CCheckRecordItem* m_second;
};

} // namespace compat::ui
