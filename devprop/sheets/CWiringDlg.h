#pragma once

// The wiring sheet ("接线相关设置"): its first page groups neighbouring elements into wirings through a
// picture chooser and labels the groups over the element buttons; its second page sets the wiring
// compensation per element, the efficiency compensation and the switch that lets elements of different
// input types form a group.

#include "devprop/sheets/SheetFrame.h"
#include "devprop/sheets/Wiring.h"
#include "devprop/sheets/WiringCompGroup.h"
#include "devprop/sheets/WiringGrid.h"

#include <array>

class QAbstractButton;
class QLabel;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace devprop {

// The picture chooser: the five wirings as pictures on black, the preset one highlighted, drawn
// see-through (200/255) where a compositor allows. A click on a picture ends it with that wiring; a click
// beside the pictures or Escape ends it with none (-1).
class CWireTypeDlg : public QDialog {
public:
    explicit CWireTypeDlg(QWidget* parent = nullptr);

    void SetChoice(int code) { m_choice = code; }
    int Choice() const { return m_choice; }
    int exec() override;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void SelectPicture(int code);

    int m_choice = -1;
    std::array<QToolButton*, 5> m_pictures{};
    std::array<QPixmap, 5> m_normal{}, m_selected{};
};

class CWireTypePage : public SheetPage {
public:
    CWireTypePage();
    void Init() override;

    // A chosen wiring k for the group starting at element e (0-based); -1 changes nothing.
    void OnWiringChanged(int e, int k);
    const wiring::Kinds& Kinds() const { return m_kinds; }

    // Runs the picture chooser for a button; tests replace it.
    std::function<int(int preset)> choose;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    wiring::Kinds m_kinds{};
    wiring::Instrument m_instrument;
    Installed m_installed{};
    WiringGrid m_grid;
};

class CWireCompPage : public SheetPage {
public:
    CWireCompPage();
    void Init() override;

private:
    WiringCompGroup m_groups;
};

class CWiringDlg : public SettingsSheet {
public:
    explicit CWiringDlg(QWidget* parent = nullptr);
    void InitPages();
};

} // namespace devprop
