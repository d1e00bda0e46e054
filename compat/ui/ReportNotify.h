#pragma once

// What the cells of a control pane tell the pane. Each cell is built with its row, a type code (the pane's
// name for the kind of cell, usually its column; -999 marks the check box of a group row) and the pane to
// notify; it fills in the new value just before each call. The pane implements the interfaces it needs;
// every call comes on the user-interface thread, while the cell is still in its row.

#include <QString>

namespace compat::ui {

// The type code of a group row's check box: the check of all rows under it.
inline constexpr int kGroupCheckKind = -999;

struct ItemChangeInfo {
    int value =
        0; // 1 or 0 for a check box, the chosen entry's value for a drop-down, the COLORREF of a colour
    int kind = 0; // the type code
    int row = 0;  // the pane's index of the row
};

struct TextChangeInfo {
    QString text; // the new text
    int kind = 0;
    int row = 0;
};

class ICheckChangedNotify {
public:
    virtual void OnCheckChanged(const ItemChangeInfo& info) = 0;

protected:
    ~ICheckChangedNotify() = default;
};

class IColorChangedNotify {
public:
    virtual void OnColorChanged(const ItemChangeInfo& info) = 0;

protected:
    ~IColorChangedNotify() = default;
};

class IComboChangedNotify {
public:
    virtual void OnComboChanged(const ItemChangeInfo& info) = 0;

protected:
    ~IComboChangedNotify() = default;
};

// Answers whether the cell keeps the new text; a refused text gives way to the one the cell showed before.
class ITextChangedNotify {
public:
    virtual bool OnTextChanged(const TextChangeInfo& info) = 0;

protected:
    ~ITextChangedNotify() = default;
};

} // namespace compat::ui
