#pragma once

// The harmonic settings sheet ("谐波设置"): the normal harmonic measurement's orders, THD formula and
// fundamental-frequency correction, and for each of the two PLL groups its orders, THD formula and PLL
// source, with the PLL group of each element.

#include "devprop/sheets/HarmonicGroups.h"
#include "devprop/sheets/HarmonicRules.h"
#include "devprop/sheets/SheetFrame.h"

class QLabel;
class QPushButton;
class QRadioButton;

namespace devprop {

class CNormalHarmicPage : public SheetPage {
public:
    CNormalHarmicPage();
    void Init() override;

private:
    void ReadOrders();
    void ReadThd();
    void ReadCorrection();
    void OnApplyMax();

    OrderControls m_orders;
    QComboBox* m_thd = nullptr;
    QRadioButton* m_correctionOn = nullptr;
    QRadioButton* m_correctionOff = nullptr;
};

class CHarmicHarmicPage : public SheetPage {
public:
    CHarmicHarmicPage();
    void Init() override;

private:
    struct Group {
        OrderControls orders;
        QComboBox* pll = nullptr; // item data: the channel code
        QComboBox* thd = nullptr;
    };
    void ReadOrders(int group);
    void ReadThd(int group);
    void ReadPll(int group);
    void OnApplyMax(int group);
    void ShowElementGroup();
    void OnElementGroupChosen(int position);

    Installed m_installed{};
    Group m_groups[2];
    ElementGroupControls m_element;
};

class CHarmicDlg : public SettingsSheet {
public:
    explicit CHarmicDlg(QWidget* parent = nullptr);
    void InitPages();
};

} // namespace devprop
