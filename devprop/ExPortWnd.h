#pragma once

// The one window of the property panel, docked beside the device tree: it holds one property window per
// device family and shows the one of the selected device's family. It talks to no instrument itself.

#include "devprop/RangeMenus.h"

#include <QWidget>

#include <memory>
#include <string>

class IDevice;

namespace devprop {

class CQWDevWnd;
class CNewQWDevWnd;

enum class Family { None, Recorder, PowerMeter, Analyser, Qw750 };

bool IsPowerMeterModel(const std::wstring& model);
bool IsAnalyserModel(const std::wstring& model);
bool IsQw750FamilyModel(const std::wstring& model);
bool IsRecorderModel(const std::wstring& model);
Family FamilyOf(const std::wstring& model);

// A family window whose content comes later: it keeps the device it was given until the panel clears it.
class FamilyPage : public QWidget {
public:
    FamilyPage(QWidget* panel, const QString& name);
    void AttachDevice(IDevice* device) { m_device = device; }
    void ClearDevice() { m_device = nullptr; }
    IDevice* Device() const { return m_device; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    IDevice* m_device = nullptr;
};

class ExPortWnd : public QWidget {
public:
    ExPortWnd();
    ~ExPortWnd() override;

    void ShowDevice(IDevice* device);
    // Forgets device when it is the current one; whichever device it is, the power-meter and analyser
    // windows forget theirs (the recorder window keeps its own).
    void DetachDevice(IDevice* device);
    IDevice* CurrentDevice() const { return m_device; }

    // The family windows.
    FamilyPage* RecorderWindow() const { return m_recorder; }
    FamilyPage* PowerMeterWindow() const { return m_powerMeter; }
    CQWDevWnd* AnalyserWindow() const { return m_analyser; }
    CNewQWDevWnd* Qw750Window() const { return m_qw750; }
    RangeMenus& Ranges() { return m_ranges; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* FamilyWindow(Family family) const;
    void FitFamilyWindow();

    IDevice* m_device = nullptr;
    FamilyPage* m_recorder = nullptr;
    FamilyPage* m_powerMeter = nullptr;
    CQWDevWnd* m_analyser = nullptr;
    CNewQWDevWnd* m_qw750 = nullptr;
    RangeMenus m_ranges;
};

} // namespace devprop
