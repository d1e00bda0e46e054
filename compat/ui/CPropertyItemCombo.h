#pragma once

// The drop-down cell of the control panes: a list of (text, value) entries and the selected value (-1 for
// none). The cell shows the text of the first entry that carries the selected value, and nothing when no
// entry does. Its list drops down only once the cell has its drop-down button (ShowComboButton); a choice
// from the list selects the entry's value and reports {value, type code, row}. Setting the selection from
// code reports nothing.

#include "compat/ui/ReportControl.h"
#include "compat/ui/ReportNotify.h"

#include <vector>

namespace compat::ui {

class COMPAT_UI_EXPORT CPropertyItemCombo : public ReportRecordItem {
public:
    struct Entry {
        QString text;
        int value;
    };

    CPropertyItemCombo(int kind, int row, IComboChangedNotify* notify);

    // Appends an entry; the selection stays as it is.
    void AddComboItem(const QString& text, int value);
    // Selects the smallest value of the entries (when there are any) and gives the cell its drop-down button
    // once.
    void ShowComboButton();
    // Removes every entry and selects none; the button stays.
    void ClearComboItems();
    bool HasComboButton() const { return m_button; }
    const std::vector<Entry>& GetEntries() const { return m_entries; }

    int GetSelectedValue() const { return m_selected; }
    void SetSelectedValue(int value);

    void SetTarget(int kind, int row, IComboChangedNotify* notify);
    const ItemChangeInfo& GetInfo() const { return m_info; }

    QString GetCaption() const override;
    void Draw(ReportDrawArgs& args) const override;
    void OnClick(const ReportClickArgs& click) override;
    QWidget* CreateEditor(QWidget* parent) override;

    // The user chose entry index from the list.
    virtual void OnConstraintChanged(int index);

private:
    std::vector<Entry> m_entries;
    int m_selected = -1;
    bool m_button = false;
    IComboChangedNotify* m_notify;
    ItemChangeInfo m_info;
};

} // namespace compat::ui
