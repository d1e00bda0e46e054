#pragma once

// The bar-graph view's control pane: one row per strip, where the user shows or hides the strip and
// chooses its colour, quantity and element.

#include <QTableWidget>

class QComboBox;

namespace columnpane {

class ColumnpaneImpl;

class BarGraphCtrl final : public QTableWidget {
public:
    enum Column : int { kShown, kCaption, kColour, kQuantity, kElement, kStripText, kColumns };

    explicit BarGraphCtrl(ColumnpaneImpl* view);
    // The three rows from the view's strips and the device's model.
    void Build();
    void RefreshStripTexts();
    // The colour cell of strip k takes the strip's colour (after a pick in the ribbon's gallery).
    void ShowColour(int strip);
    QComboBox* Combo(int strip, int column) const;

private:
    ColumnpaneImpl* m_view;
};

} // namespace columnpane
