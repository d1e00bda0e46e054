#pragma once

// What the QW750 trend item list needs of the QW750 trend model: the model holds the sixteen trends of each
// data kind (1 normal, 2 IEC harmonic, 3 cycle, 5 flicker), and the list reads every cell from it and hands
// it every edit; which elements and orders an item offers is the model's to say, as it knows the
// recording's channels, wiring groups and motors.

#include "views/kit/report/TrendDisplay.h"

#include <cstdint>
#include <string>
#include <vector>

namespace compat::ui {
class CPropertyItemCombo;
} // namespace compat::ui

namespace tabulon75 {

// Where a list edit came from.
enum TrendEditSource : int { kTrendFromCheck = 0, kTrendFromColour = 1, kTrendFromCombo = 2 };

// The type codes of the trend rows' cells (the list's columns).
enum TrendCell : int {
    kTrendShownCell = 0,
    kTrendColourCell = 1,
    kTrendItemCell = 3,
    kTrendElementCell = 4,
    kTrendOrderCell = 5,
    kTrendScreenCell = 6
};

class IQw75TrendModel {
public:
    // A property (tabulon::TrendProperty) of trend 0..15 of the current data kind.
    virtual uint32_t GetTrendProperty(int property, int trend) const = 0;
    // An edit of the list: its source, the cell's type code (compat::ui::kGroupCheckKind for the check of
    // all trends), the trend and the new value (check state, COLORREF, chosen entry's value).
    virtual void ApplyTrendListEdit(int source, int kind, int trend, int value) = 0;
    // Fills the element choices of a trend for the item chosen in its item cell, and selects its element.
    virtual void FillTrendElementCombo(int trend, compat::ui::CPropertyItemCombo* element,
                                       const compat::ui::CPropertyItemCombo* item) = 0;
    // Refills one cell of a trend (the order cell: its choices for the trend's item, read-only where the
    // item has no orders) and selects the trend's value.
    virtual void RefreshTrendListCell(int trend, int cell, compat::ui::CPropertyItemCombo* combo) = 0;
    virtual int ScreenCount() const = 0;

protected:
    ~IQw75TrendModel() = default;
};

// The names of the test items of a data kind, in table order (their positions are the item values): 133
// normal items, the 25 IEC harmonic items, 19 cycle items, 7 flicker items; none for another kind.
std::vector<std::wstring> Qw75TrendItemNames(int kind);

} // namespace tabulon75
