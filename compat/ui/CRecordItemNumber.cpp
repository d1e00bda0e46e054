/*
 * Keeps the number itself as the cell's state and formats the caption from it on each call, so
 * typed text is never stored as such. A commit parses the editor's text back into the value.
 */
#include "compat/ui/CRecordItemNumber.h"

#include "base/StringFunctions.h"

#include <QLineEdit>

#include <cstdio>

namespace compat::ui {

CRecordItemNumber::CRecordItemNumber(double value, std::string format)
    : m_value(value), m_format(std::move(format))
{
}

void CRecordItemNumber::SetValue(double value)
{
    m_value = value;
    Redraw();
}

QString CRecordItemNumber::GetCaption() const
{
    char text[512];
    // A result longer than 511 bytes is cut there, leaving room for the terminating zero.
    std::snprintf(text, sizeof text, m_format.c_str(), m_value);
    return QString::fromUtf8(text);
}

double CRecordItemNumber::ParseNumber(const QString& text)
{
    return Utility::LeadingNumber(text.trimmed().toStdString());
}

void CRecordItemNumber::OnClick(const ReportClickArgs&)
{
    if (CanEdit())
        BeginEdit();
}

QWidget* CRecordItemNumber::CreateEditor(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setFrame(false);
    edit->setText(GetCaption());
    edit->selectAll();
    return edit;
}

void CRecordItemNumber::CommitEditor(QWidget* editor)
{
    auto* edit = qobject_cast<QLineEdit*>(editor);
    if (!edit)
        return;
    // The value is set before the control is told, so the handler already reads the new number
    // from the item.
    SetValue(ParseNumber(edit->text()));
    if (ReportControl* control = GetControl())
        control->NotifyValueChanged(*this);
}

} // namespace compat::ui
