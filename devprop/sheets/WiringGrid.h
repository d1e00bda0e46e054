#pragma once

// The wiring group ("接线方式") the wiring sheet and the one-key tool's wiring page both show, built and
// painted one way: a button per element in one row, and under it the band where each wiring group's
// bracket and label are painted. What a button's click chooses and sends is each window's own.

#include "devprop/sheets/Wiring.h"

#include <array>
#include <cstdint>

class QPushButton;
class QRect;
class QVBoxLayout;
class QWidget;

namespace device {
class IDevController;
}

namespace devprop {

class WiringGrid {
public:
    // Builds the group on page into outer.
    void Build(QWidget* page, QVBoxLayout* outer);
    // Paints, on page, each group of kinds among the first count elements under its buttons; called from
    // the page's paint event.
    void PaintLabels(QWidget* page, const wiring::Kinds& kinds, unsigned count) const;

    std::array<QPushButton*, 7> buttons{};

private:
    // The line just under the element's button, in page coordinates.
    QRect LabelBand(const QWidget* page, int element) const;
};

// A wiring code chosen for the group starting at element e (-1 changes nothing), sent as the grouping rules
// allow with the instrument's independent switch read first: controller is the window's while it is
// connected (null otherwise); installed flags element n + 1 at n. The boxes of a lost connection, of a
// group the rules refuse and of a wiring the instrument refused (kinds then as before) are shown here;
// what a window does after a change is its own. None also without a connection.
wiring::WiringChange SendWiringChoice(device::IDevController* controller, wiring::Kinds& kinds,
                                      wiring::Instrument& instrument,
                                      const std::array<std::uint8_t, 7>& installed, int e, int code);

} // namespace devprop
