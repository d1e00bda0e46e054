/*
 * Shows an IPv4 address as four line edits and turns it to and from dotted text. The fields' texts
 * are the only state: numbers are parsed from them on each read, and SetFields and SetAddressText
 * write theirs through SetField.
 */
#include "devprop/dialogs/IpAddressEdit.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>

namespace devprop {

IpAddressEdit::IpAddressEdit(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    for (int i = 0; i < 4; ++i) {
        auto* field = new QLineEdit(this);
        field->setObjectName(QStringLiteral("field%1").arg(i));
        // The validator governs typing only; setText passes it by, so SetAddressText can show 255.
        field->setValidator(new QIntValidator(0, 254, field));
        field->setMaxLength(3);
        field->setAlignment(Qt::AlignCenter);
        field->setFixedWidth(40);
        m_fields[static_cast<size_t>(i)] = field;
        row->addWidget(field);
        if (i < 3)
            row->addWidget(new QLabel(QStringLiteral("."), this));
    }
}

int IpAddressEdit::Field(int i) const
{
    return m_fields[static_cast<size_t>(i)]->text().toInt();
}

void IpAddressEdit::SetField(int i, int value)
{
    m_fields[static_cast<size_t>(i)]->setText(QString::number(value));
}

void IpAddressEdit::SetFields(const std::array<int, 4>& fields)
{
    for (int i = 0; i < 4; ++i)
        SetField(i, fields[static_cast<size_t>(i)]);
}

bool IpAddressEdit::IsBlank() const
{
    for (const QLineEdit* field : m_fields)
        if (!field->text().isEmpty())
            return false;
    return true;
}

std::string IpAddressEdit::Text() const
{
    return std::to_string(Field(0)) + "." + std::to_string(Field(1)) + "." + std::to_string(Field(2)) + "." +
           std::to_string(Field(3));
}

bool IpAddressEdit::SetAddressText(const std::wstring& text)
{
    const QStringList parts = QString::fromStdWString(text).split(QLatin1Char('.'));
    // Tested before the first write, so a refused text leaves the fields as they were.
    if (parts.size() > 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        if (i < parts.size())
            SetField(i, parts[i].trimmed().toInt() & 0xFF);
        else
            m_fields[static_cast<size_t>(i)]->clear();
    }
    return true;
}

} // namespace devprop
