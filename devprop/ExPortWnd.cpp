/*
 * Sorts a device into a family by parts of its model name and shows that family's window over the
 * whole panel. ShowDevice records the device, sizes its window, hides all four, clears those of
 * other families and only then shows and attaches the right one. The windows live as long as the
 * panel, so a hidden one keeps its device until ClearDevice is called on it.
 */
#include "devprop/ExPortWnd.h"

#include "app/sdk/IDevice.h"
#include "devprop/analyser/CQWDevWnd.h"
#include "devprop/powermeter/CQW4XWnd.h"
#include "devprop/recorder/CproperWnd.h"
#include "devprop/qw750/CNewQWDevWnd.h"

#include <QPainter>

namespace devprop {

namespace {

bool Contains(const std::wstring& text, const wchar_t* part)
{
    return text.find(part) != std::wstring::npos;
}

const QColor kPanelColour(191, 218, 255);

} // namespace

bool IsPowerMeterModel(const std::wstring& model)
{
    // A match anywhere in the name counts, so QW46 also takes in QW46H.
    for (const wchar_t* name : {L"QW41H", L"QW41", L"QW45", L"QW46H", L"QW46", L"QW43"})
        if (Contains(model, name))
            return true;
    return false;
}

bool IsAnalyserModel(const std::wstring& model)
{
    // The power meters carry QW in their names too and have to be excluded: QW45 is no analyser,
    // QW750 is one.
    return Contains(model, L"QW") && !IsPowerMeterModel(model);
}

bool IsQw750FamilyModel(const std::wstring& model)
{
    return Contains(model, L"QW750") || Contains(model, L"QW780");
}

bool IsRecorderModel(const std::wstring& model)
{
    return Contains(model, L"MXR");
}

Family FamilyOf(const std::wstring& model)
{
    // Qw750 models pass the analyser test as well, so the narrower test sits inside it. A name
    // with neither QW nor MXR ends as None.
    if (IsAnalyserModel(model))
        return IsQw750FamilyModel(model) ? Family::Qw750 : Family::Analyser;
    if (IsRecorderModel(model))
        return Family::Recorder;
    if (IsPowerMeterModel(model))
        return Family::PowerMeter;
    return Family::None;
}

ExPortWnd::ExPortWnd()
{
    setObjectName(QStringLiteral("7002"));
    resize(320, 480);
    // In creation order, each hidden.
    m_recorder = new CproperWnd(this);
    m_powerMeter = new CQW4XWnd(this, m_ranges);
    m_analyser = new CQWDevWnd(this);
    m_qw750 = new CNewQWDevWnd(this);
}

// Left to QWidget, the children would be deleted only after the members, m_ranges among them, are
// gone. A deleted child leaves its parent's list, so none is deleted twice.
ExPortWnd::~ExPortWnd()
{
    // The family windows go before the range menus the power-meter window holds.
    delete m_qw750;
    delete m_analyser;
    delete m_powerMeter;
    delete m_recorder;
}

QWidget* ExPortWnd::FamilyWindow(Family family) const
{
    switch (family) {
    case Family::Recorder:
        return m_recorder;
    case Family::PowerMeter:
        return m_powerMeter;
    case Family::Analyser:
        return m_analyser;
    case Family::Qw750:
        return m_qw750;
    case Family::None:
        break;
    }
    return nullptr;
}

void ExPortWnd::ShowDevice(IDevice* device)
{
    m_device = device;
    // Works from m_device, so it has to follow the assignment above.
    FitFamilyWindow();
    m_recorder->hide();
    m_analyser->hide();
    m_powerMeter->hide();
    m_qw750->hide();
    // The shell attaches a new device without detaching the one shown before, and detaches only the
    // device the panel shows: a family window that is not the new device's lets go of its device now.
    const Family family = device ? FamilyOf(device->GetModel()) : Family::None;
    if (family != Family::Analyser)
        m_analyser->ClearDevice();
    if (family != Family::Qw750)
        m_qw750->ClearDevice();
    if (family != Family::PowerMeter)
        m_powerMeter->ClearDevice();
    if (family != Family::Recorder)
        m_recorder->ClearDevice();
    if (!device)
        return;
    // Null for a model of no family: no window is shown then, though m_device still names the
    // device.
    QWidget* window = FamilyWindow(family);
    if (!window)
        return;
    window->show();
    window->setFocus();
    switch (family) {
    case Family::Qw750:
        m_qw750->AttachDevice(device);
        break;
    case Family::Analyser:
        m_analyser->AttachDevice(device);
        break;
    case Family::Recorder:
        m_recorder->AttachDevice(device);
        break;
    case Family::PowerMeter:
        m_powerMeter->AttachDevice(device);
        break;
    case Family::None:
        break;
    }
}

void ExPortWnd::DetachDevice(IDevice* device)
{
    if (device == m_device)
        m_device = nullptr;
    m_powerMeter->ClearDevice();
    m_analyser->ClearDevice();
    m_qw750->ClearDevice();
    m_recorder->ClearDevice();
}

void ExPortWnd::FitFamilyWindow()
{
    // Only the current device's window is sized; the others keep their old size until ShowDevice
    // picks them.
    if (!m_device)
        return;
    if (QWidget* window = FamilyWindow(FamilyOf(m_device->GetModel())))
        window->setGeometry(0, 0, width(), height());
}

void ExPortWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FitFamilyWindow();
}

void ExPortWnd::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), kPanelColour);
}

} // namespace devprop
