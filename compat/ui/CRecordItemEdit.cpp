/*
 * Edits a text cell in place and lets the listener refuse the result. A commit puts the new text
 * into the cell before it is reported, so the listener already finds it there; the old caption is
 * kept aside only to undo a refusal.
 */
#include "compat/ui/CRecordItemEdit.h"

#include <QLineEdit>

namespace compat::ui {

CRecordItemEdit::CRecordItemEdit(int kind, int row, ITextChangedNotify* notify, const QString& text)
    : ReportRecordItem(text), m_notify(notify), m_info{text, kind, row}
{
}

void CRecordItemEdit::SetTarget(int kind, int row, ITextChangedNotify* notify)
{
    m_info.kind = kind;
    m_info.row = row;
    m_notify = notify;
}

void CRecordItemEdit::OnClick(const ReportClickArgs&)
{
    if (CanEdit())
        BeginEdit();
}

QWidget* CRecordItemEdit::CreateEditor(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setFrame(false);
    edit->setText(GetCaption());
    edit->selectAll();
    return edit;
}

void CRecordItemEdit::CommitEditor(QWidget* editor)
{
    if (auto* edit = qobject_cast<QLineEdit*>(editor))
        OnEditChanged(edit->text());
}

void CRecordItemEdit::OnEditChanged(const QString& text)
{
    // Leaving the editor commits it; an edit that changed nothing is no change to report.
    QString before = GetCaption();
    if (text == before)
        return;
    SetCaption(text);
    m_info.text = text;
    if (!m_notify)
        return;
    // The listener may destroy this cell while it is told. It therefore gets a copy of the info,
    // and the life token is tested before any member is touched again.
    std::weak_ptr<const int> life = Life();
    TextChangeInfo info = m_info;
    bool taken = m_notify->OnTextChanged(info);
    if (life.expired() || taken)
        return;
    m_info.text = before;
    SetCaption(before);
}

} // namespace compat::ui
