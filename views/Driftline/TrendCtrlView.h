#pragma once

// The trend view's control pane: one row per trend, where the user switches trends on and off and
// chooses colour, item, element, harmonic order, y limits and screen. Every edit becomes a setting change
// of the trend engine; while the view runs, the edits that would change what is measured are refused.

#include <QTableWidget>

class QComboBox;

namespace driftline {

class CTrendInvokeView;

class TrendCtrlView final : public QTableWidget {
public:
    enum Column : int { kOn, kCaption, kColour, kItem, kElement, kOrder, kUpper, kLower, kScreen, kColumns };

    explicit TrendCtrlView(CTrendInvokeView* view);

    // Rows loaded from the engine (when the device information arrives).
    void Fill();
    // The item and element lists of every row (device connected, motor cards known).
    void RefreshLists();
    void RebuildScreenLists();
    void SetLocked(bool locked) { m_locked = locked; }
    bool Locked() const { return m_locked; }

    // The edits as the user makes them (also the tests' way in); false when refused.
    bool CheckTrend(int trend, bool on);
    bool ChooseItem(int trend, int item);
    bool ChooseElement(int trend, int index);
    bool EnterLimit(int trend, bool upper, const QString& text);

    QComboBox* Combo(int trend, int column) const;

private:
    void FillOrders(int trend);
    void FillElements(int trend);
    void ShowLimits(int trend);
    bool RefuseWhileLocked();

    CTrendInvokeView* m_view;
    bool m_locked = false;
    bool m_filling = false;
};

} // namespace driftline
