#pragma once

// The connection dialog's IPv4 address control: four fields of 0 to 254 side by side, and the observer
// interface through which an address text reaches it.

#include <QWidget>

#include <array>
#include <string>

class QLineEdit;

namespace devprop {

// Receives an address as dotted text.
class IPObserver {
public:
    virtual void SetAddressText(const std::wstring& text) = 0;

protected:
    ~IPObserver() = default;
};

class IpAddressEdit : public QWidget {
public:
    explicit IpAddressEdit(QWidget* parent = nullptr);

    // Field i (0 to 3), 0 when it is empty.
    int Field(int i) const;
    void SetField(int i, int value);
    void SetFields(const std::array<int, 4>& fields);
    bool IsBlank() const;
    // "a.b.c.d" of the four fields.
    std::string Text() const;

    // Splits text at '.', reads each part as a decimal number and keeps its low 8 bits. False, nothing
    // changed, for a text of more than four parts (the control has room for four, and a fifth would mean
    // the text is no address); a shorter text fills its fields from the left and empties the rest.
    bool SetAddressText(const std::wstring& text);

private:
    std::array<QLineEdit*, 4> m_fields{};
};

} // namespace devprop
