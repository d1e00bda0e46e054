#pragma once

// The device object of the data recorder (MXR900): DeviceBase over a TCP link only, whose settings are read
// and written one by one through its controller (IID_DEV_CONTROLLER), and which polls no live frames: the
// recorder's data reach the suite as recordings (OpenRecordFile), whose frames the derived-value
// calculator completes. It connects only to a recorder with 6 elements: a device made for another model
// has a 4-element record and never connects.

#include "app/device/DeviceBase.h"
#include "app/device/DisplayList.h"
#include "app/device/MXRDevController.h"
#include "app/sdk/IDisplay.h"
#include "base/records/QwInfo.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class MXRScpiComm;
class MXRDataCalculator;
class MXRRecordCalculation;
namespace SCPI_COMM {
class QwDataHdrBlock;
class QwSampleBlock;
class QwDataExBlock;
} // namespace SCPI_COMM

class MXRDevice : public DeviceBase {
public:
    static constexpr int kChannelPairs = 6;
    static constexpr double kSamplingRate = 200000.0;

    MXRDevice();
    ~MXRDevice() override;

    bool Create(const DeviceCreateInfo* info) override;
    bool StartView(const std::wstring&, int, bool) override { return true; }
    // A recording (its meta-data file) as a record set whose records the calculator completes: 0 with the
    // set in *out, else the record set's result (1 when the recording cannot be read) and *out null.
    int OpenRecordFile(const wchar_t* path, IRecordSet** out) override;
    // 10 for a null buffer; 9 for a type outside 0 to 6; else a part of the information record (0, or 1
    // when the copy fails): 0 the element count, 1 the group count, 2 to 6 the record's setting blocks.
    int GetInfoData(int type, Utility::MemBuffer** buffer, int index) override;
    void AddDisplay(IBase* view) override;

    int GetUpdateRate() override;
    bool ReadDeviceSettings() override;
    void ExecuteConnect() override;
    void CloseConnection() override;
    int UpdatePollInterval() override;
    bool ReadFrame() override { return true; }
    int ApplyMode(int) override { return 0; }

    // A recording's device information: adopted when it has this device's element count (1: the
    // recording's update period reaches the calculator, events 2 to 5 are fired and the application object
    // is told), else 0 and nothing changes. Called by the record set on its thread when it reads a header.
    int UpdateMxrDeviceInfo(const QwInfo* info);

    // The integration settings: what the integration dialog edits (mode 0 stop at the end, 1 start again;
    // the integration time in hours, minutes and seconds; 0 for no end). The device keeps them and hands
    // them to the calculator, with the record's update_rate as the update period: the integration ends (or
    // starts again) at the first update whose end reaches the integration time.
    struct IntegrationSettings {
        int mode = 0;
        int hours = 0;
        int minutes = 0;
        int seconds = 0;
    };
    void SetIntegration(const IntegrationSettings& settings);
    IntegrationSettings Integration() const;

    // The controller's parts of the device.
    const std::array<std::uint8_t, 3 * kChannelPairs>& ChannelPairs() const { return m_pairs; }
    void SetChannelPairs(const std::uint8_t* entries, int count);
    void SetExtRatios(const double* values, int count);
    // The controller's step after a failed exchange: the disconnect step, only while the link it ran on has
    // not been opened again since.
    void DisconnectAfterFailure();

    MXRDevController& Controller() { return m_controller; }
    MXRScpiComm* Comm() { return m_comm.get(); }
    QwInfo* Record() { return m_record ? &*m_record : nullptr; }
    MXRDataCalculator* Calculator() { return m_calculator.get(); }
    size_t DisplayCount() const { return m_displays.Size(); }

protected:
    void ReleaseFamilyParts() override;

private:
    // Hands the integration settings and the record's update period to the calculator; the second with
    // m_integrationLock held, so that the settings last set are the ones the calculator keeps.
    void CarryIntegration();
    void CarryIntegrationLocked();

    device::DisplayList<IQwDisplay> m_displays;
    std::unique_ptr<MXRScpiComm> m_comm;
    MXRDevController m_controller;
    // The displays and the calculator read the record through the pointer they were given, without a
    // lock, from their own threads, while a recording's information is adopted on the record set's: so the
    // record is made once, at its full size, and only ever changed in place. Adopted texts come with a
    // string table of their own; the tables the record had stay alive (in m_keptTexts, copies that share
    // them) for as long as the device. m_recordLock orders the writers and the copies made of it.
    std::mutex m_recordLock;
    std::optional<QwInfo> m_record;
    std::vector<QwInfo> m_keptTexts;
    std::unique_ptr<SCPI_COMM::QwDataHdrBlock> m_header;
    std::unique_ptr<SCPI_COMM::QwSampleBlock> m_samples;
    std::unique_ptr<SCPI_COMM::QwDataExBlock> m_extended;
    std::array<std::uint8_t, 3 * kChannelPairs> m_pairs{};
    std::unique_ptr<MXRDataCalculator> m_calculator;
    std::unique_ptr<MXRRecordCalculation> m_recordCalculation;
    mutable std::mutex m_integrationLock; // guards m_integration
    IntegrationSettings m_integration;
};

IDevice* MakeMXRDevice();
