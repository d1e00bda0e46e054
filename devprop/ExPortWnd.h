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
class CQW4XWnd;
class CproperWnd;

enum class Family { None, Recorder, PowerMeter, Analyser, Qw750 };

bool IsPowerMeterModel(const std::wstring& model);
bool IsAnalyserModel(const std::wstring& model);
bool IsQw750FamilyModel(const std::wstring& model);
bool IsRecorderModel(const std::wstring& model);
Family FamilyOf(const std::wstring& model);

class ExPortWnd : public QWidget {
public:
    ExPortWnd();
    ~ExPortWnd() override;

    void ShowDevice(IDevice* device);
    // Forgets device when it is the current one; whichever device it is, every family window forgets its
    // own (a device the tree deletes later must not stay held by a hidden window).
    void DetachDevice(IDevice* device);
    IDevice* CurrentDevice() const { return m_device; }

    // The family windows.
    CproperWnd* RecorderWindow() const { return m_recorder; }
    CQW4XWnd* PowerMeterWindow() const { return m_powerMeter; }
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
    // The range tables and menus come first: the power-meter window holds them until it goes.
    RangeMenus m_ranges;
    CproperWnd* m_recorder = nullptr;
    CQW4XWnd* m_powerMeter = nullptr;
    CQWDevWnd* m_analyser = nullptr;
    CNewQWDevWnd* m_qw750 = nullptr;
};

} // namespace devprop
