#pragma once

// The harmonic settings sheet ("谐波设置"): the normal harmonic measurement's orders, THD formula and
// fundamental-frequency correction, and for each of the two PLL groups its orders, THD formula and PLL
// source, with the PLL group of each element.

#include "devprop/sheets/HarmonicRules.h"
#include "devprop/sheets/SheetFrame.h"

class QLabel;
class QPushButton;
class QRadioButton;

namespace devprop {

// Shows and sends one harmonic order setting: a minimum of 0 or 1 and a maximum of 1 to 500.
struct OrderControls {
    QRadioButton* min0 = nullptr;
    QRadioButton* min1 = nullptr;
    QLineEdit* edit = nullptr;
    QLabel* current = nullptr;
    QPushButton* apply = nullptr;
    int min = 0; // the last orders read, to complete the next setting
    int max = 1;

    void Show(int lowest, int highest);
};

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
    QComboBox* m_elements = nullptr;
    QComboBox* m_elementGroup = nullptr;
};

class CHarmicDlg : public SettingsSheet {
public:
    explicit CHarmicDlg(QWidget* parent = nullptr);
    void InitPages();
};

} // namespace devprop
