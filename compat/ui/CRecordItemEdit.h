#pragma once

// The edit cell of the control panes: a click opens a line edit over the cell with its text. When the edit
// is committed with a changed text, the cell shows the new text and reports {text, type code, row}; the pane
// answers whether the text is taken. A refused text gives way to the text the cell showed before the edit;
// a taken one stays, unless the pane set another caption while it was told (a pane that shows its own
// formatting of the value). An unchanged text, or an edit left with escape, reports nothing.

#include "compat/ui/ReportControl.h"
#include "compat/ui/ReportNotify.h"

namespace compat::ui {

class COMPAT_UI_EXPORT CRecordItemEdit : public ReportRecordItem {
public:
    CRecordItemEdit(int kind, int row, ITextChangedNotify* notify, const QString& text = {});

    void SetTarget(int kind, int row, ITextChangedNotify* notify);
    const TextChangeInfo& GetInfo() const { return m_info; }

    void OnClick(const ReportClickArgs& click) override;
    QWidget* CreateEditor(QWidget* parent) override;
    void CommitEditor(QWidget* editor) override;

    // The user committed text.
    virtual void OnEditChanged(const QString& text);

private:
    ITextChangedNotify* m_notify;
    TextChangeInfo m_info;
};

} // namespace compat::ui
