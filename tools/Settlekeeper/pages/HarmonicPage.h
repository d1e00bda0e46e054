#pragma once

// The harmonic page of the configuration sheet: the normal harmonic measurement's orders, THD formula and
// fundamental-frequency correction, the two PLL groups' sources, orders and THD formulas, and each
// element's harmonic group. The rule for typed orders is the harmonic sheet's own
// (devprop/sheets/HarmonicRules.h); every value shown is stored in the record the next export writes.

#include "devprop/sheets/HarmonicGroups.h"
#include "tools/Settlekeeper/pages/RatePages.h"

class QRadioButton;

namespace settlekeeper {

class COneKeyCfgHarmicPage final : public OneKeyPage {
public:
    explicit COneKeyCfgHarmicPage(OneKeyCfgRecord* record);
    void Init() override;

private:
    // One measurement's orders: the normal one (group 0) or PLL1 and PLL2 (groups 1 and 2). The
    // instrument takes both orders in one command, so a change of one sends the other as last shown.
    using Orders = devprop::OrderControls;

    int GetOrder(int group, int& lowest, int& highest);
    int SetOrder(int group, int lowest, int highest);
    void ShowOrder(int group);
    void ShowThd(int group);
    void ShowCorrection(bool on);
    void ShowPllSource(int pll);
    void ShowElementGroup(int element);
    void OnMinOrder(int group, int lowest);
    void OnApplyMax(int group);
    void OnThd(int group, int row);
    void OnCorrection(bool on);
    void OnPllSource(int pll, int entry);
    void OnElement();
    void OnElementGroup(int row);

    Orders m_orders[3];
    QComboBox* m_thd[3];
    QRadioButton* m_correctionOn;
    QRadioButton* m_correctionOff;
    QComboBox* m_pll[2]; // item data: the channel code
    devprop::ElementGroupControls m_element;
};

} // namespace settlekeeper
