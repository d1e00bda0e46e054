#include "compat/ui/CRecordItemNumber.h"

#include <QLineEdit>

#include <charconv>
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
    std::snprintf(text, sizeof text, m_format.c_str(), m_value);
    return QString::fromUtf8(text);
}

double CRecordItemNumber::ParseNumber(const QString& text)
{
    const std::string utf8 = text.trimmed().toStdString();
    const char* first = utf8.data();
    const char* last = first + utf8.size();
    if (first != last && *first == '+')
        ++first;
    double value = 0.0;
    if (std::from_chars(first, last, value).ec != std::errc())
        return 0.0;
    return value;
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
    SetValue(ParseNumber(edit->text()));
    if (ReportControl* control = GetControl())
        control->NotifyValueChanged(*this);
}

} // namespace compat::ui
