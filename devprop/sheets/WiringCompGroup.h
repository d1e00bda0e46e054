#pragma once

// The compensation groups the wiring sheet's compensation page and the one-key tool's wiring page both
// show, built and wired one way: "接线补偿" (the element list 7214, the compensation way 7215 and the way in
// force 7221), "效率补偿" (开 7217, 关 7218) and "接线组单独设置" (开 7220, 关 7219). A change is sent at
// once and read back. What differs between the two windows is passed in: how a set is sent and a failure
// shown, the order and alignment of the switches, and what a window keeps of each value read back.

#include <cstdint>
#include <functional>

class QComboBox;
class QLabel;
class QRadioButton;
class QVBoxLayout;
class QWidget;

namespace device {
class IDevController;
}

namespace devprop {

class WiringCompGroup {
public:
    struct Layout {
        // The independent switch shows 关 before 开.
        bool offFirst = false;
        // The groups' controls keep to the left, a stretch after them.
        bool leftAligned = false;
    };
    // Sends set and, when it went through, runs show (which reads the setting back); the window's own rule
    // for a failure or a lost connection.
    using Sender = std::function<void(const std::function<int()>& set, const std::function<void()>& show)>;
    // The controller while the window is connected, else null.
    using Controller = std::function<device::IDevController*()>;
    // What a window keeps of a value read back (each may be empty).
    struct Kept {
        std::function<void(int element, int code)> way;
        std::function<void(bool on)> efficiency;
        std::function<void(bool on)> independent;
    };

    // Builds the three groups on page into outer and connects their handlers.
    void Build(QWidget* page, QVBoxLayout* outer, const Layout& layout, Controller controller, Sender send,
               Kept kept = {});
    // Reads the element's compensation way, the efficiency and the independent switch and shows them.
    void ShowAll();
    void ShowWay();
    void ShowEfficiency();
    void ShowIndependent();

    QComboBox* elements = nullptr;
    QComboBox* ways = nullptr;
    QLabel* current = nullptr;
    QRadioButton* efficiencyOn = nullptr;
    QRadioButton* efficiencyOff = nullptr;
    QRadioButton* independentOn = nullptr;
    QRadioButton* independentOff = nullptr;

private:
    int m_element = 0;
    Controller m_controller;
    Sender m_send;
    Kept m_kept;
};

} // namespace devprop
