#pragma once

// The harmonic controls the harmonic sheet and the one-key tool's harmonic page both show, built and shown
// one way: one measurement's orders (the lowest order's two radios, the typed highest order, the order in
// force and its apply button) and the group of each element. What is read, sent and stored, and when, is
// each window's own.

#include <QString>

class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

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

    // How the rows look where the windows differ: room after the radios, and the edit's fixed width
    // (0: as wide as the grid gives it).
    struct Look {
        bool radioStretch = false;
        int editWidth = 0;
    };
    // The controls in a grid row pair of parent's grid from row: "最小下标:" with the two radios,
    // "最大下标:" with the edit, the order in force and the apply button; ids are the five controls' ids
    // in that order.
    void Build(QWidget* parent, QGridLayout* grid, int row, const int ids[5], Look look);
    // The orders read: a lowest order other than 0 or 1 leaves the radios and min as they were.
    void Show(int lowest, int highest);
};

// The element configuration group ("单元配置"): an element and its harmonic group.
struct ElementGroupControls {
    QComboBox* elements = nullptr;
    QComboBox* group = nullptr;

    // The group box on parent; stretch gives its last column the spare width.
    QGroupBox* Build(QWidget* parent, bool stretch);
};

} // namespace devprop
