#pragma once

// The device object of the power meters QW41, QW41H, QW43, QW45, QW46 and QW46H: DeviceBase with the
// power-meter connection object, its controller (IID_DEV_CONTROLLER) and the measured-data frame. It tells
// the model on connect, polls at the instrument's update rate, and hands every poll's numeric record and
// sampled data to the attached power-meter views (IID_PM_VIEW), in attach order, on the acquisition thread.
//
// Views: a view is attached with AddDisplay and stays until IDevice::RemoveDisplay, which a view calls when
// it stops or is destroyed; once RemoveDisplay has returned the view is never called again.

#include "app/device/DeviceBase.h"
#include "app/device/PMDevController.h"
#include "app/sdk/IDisplay.h"

#include <memory>
#include <mutex>
#include <vector>

namespace SCPI_COMM {
class PMScpiComm;
}
namespace qw40 {
class MeasureFrame;
}

class PMDevice : public DeviceBase {
public:
    PMDevice();
    ~PMDevice() override;

    bool Create(const DeviceCreateInfo* info) override;
    bool StartView(const std::wstring& view, int mode, bool startReading) override;
    int OpenRecordFile(const wchar_t*, IRecordSet**) override { return 1; }
    int GetInfoData(int, Utility::MemBuffer**, int) override { return 1; }
    int GetInfoDataEx(int, Utility::MemBuffer**, int) override { return 1; }
    void AddDisplay(IBase* view) override;
    // Takes the view off the list and waits for a delivery to it in flight (unless called from inside
    // that delivery). Nothing happens for a view not on the list.
    void RemoveDisplay(IBase* view) override;
    size_t ViewCount() const;

    int GetUpdateRate() override { return 0; }
    bool ReadDeviceSettings() override;
    void ExecuteConnect() override;
    void CloseConnection() override;
    int UpdatePollInterval() override;
    bool ReadFrame() override;
    int ApplyMode(int) override { return 0; }

    PMDevController& Controller() { return m_controller; }
    SCPI_COMM::PMScpiComm* Comm() { return m_comm.get(); }
    // The controller's step after a failed exchange: the disconnect step and the link closed again, both
    // in the link's turn; nothing when the link has been opened again since that exchange (the failure was
    // the old link's).
    void DisconnectAfterFailure();

private:
    std::unique_ptr<SCPI_COMM::PMScpiComm> m_comm;
    PMDevController m_controller;
    mutable std::mutex m_viewsLock;
    std::vector<IPMView*> m_views;
    std::recursive_mutex m_deliverLock; // held while views are called
    std::unique_ptr<qw40::MeasureFrame> m_frame;
};

IDevice* MakePMDevice();
