#pragma once

// The QW750 family's window of the property panel: a command panel that connects and disconnects the
// instrument, toggles its hold (the hold button's picture shows the state) and opens one setting dialog
// or sheet per button, each of which talks to the instrument itself. It shows no other setting.

#include "devprop/analyser/AnalyserWindow.h"

#include <map>

class QPushButton;

namespace devprop {

class CNewQWDevWnd : public AnalyserWindow {
public:
    explicit CNewQWDevWnd(QWidget* panel);

    void AttachDevice(IDevice* device);

    // The buttons that follow the connected state.
    static const std::vector<const char*>& ConnectedButtons();

protected:
    void OnConnectionReport(bool connected) override;
    // The panel scrolls nothing: the wheel is swallowed.
    void wheelEvent(QWheelEvent* event) override;

private:
    void SetControlsEnabled(bool connected);
    void RefreshHoldPicture();
    void OnClick(const QString& name);
    void ToggleHold();

    std::map<QString, QPushButton*> m_buttons;
    QWidget* m_connectSet = nullptr;
};

} // namespace devprop
