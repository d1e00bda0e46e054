#pragma once

// The settings interface of a data-recorder device: one operation per recorder setting or query of the
// device's connection object, plus the device's channel pairing table, external-sensor ratios and
// integration settings. An operation on the link whose code is 1 or 11 first runs the device's disconnect
// step, then returns the code. No cache. Operations run on the caller's thread, each exchange in the
// link's turn.

#include "app/device/InterfaceTable.h"
#include "app/sdk/IDevice.h"

#include <cstdint>
#include <functional>
#include <map>

class MXRScpiComm;
class MXRDevice;

class MXRDevController : public IMXRDevController {
public:
    explicit MXRDevController(MXRDevice* owner);
    virtual ~MXRDevController();
    MXRDevController(const MXRDevController&) = delete;
    MXRDevController& operator=(const MXRDevController&) = delete;

    // 10 the controller, 0 the owning device.
    bool QueryInterface(int id, void** out) override;
    // Set by the device's Create; until then every operation on the link returns 1 and sends nothing.
    void SetComm(MXRScpiComm* comm) { m_comm = comm; }

    // Slots 2, 3 and 5: the reply of the version, hardware-version and state queries into buffer (room
    // *length bytes, NUL added); 12 without any exchange when buffer is null or *length is not positive.
    int GetVersion(char* buffer, int* length) override;      // slot 2
    int GetHardVersion(char* buffer, int* length) override;  // slot 3
    int GetBoardNumber(int* number) override;                // slot 4
    virtual int GetRecorderState(char* buffer, int* length); // slot 5
    // list: room for MXRScpiComm::kMaxChannelListEntries.
    int GetChannels(int* list, int* count, bool active) override; // slot 6
    int SelectChannel(int channel) override;                      // slot 7, 1-based
    // Slots 8 to 17: the values through the recorder's argument tables; 12 for a null out pointer.
    int GetChannelScale(int* value) override;
    int GetChannelVoltage(int* value) override;
    virtual int GetChannelSave(int* value);
    int GetChannelLineFilter(int* value) override;
    int GetChannelMeasureFilter(int* value) override;
    int GetTriggerMode(int* value) override;
    int GetTriggerChannel(int* value) override;
    int GetTriggerType(int* value) override;
    int GetTriggerVoltageMax(double* value) override;
    int GetTriggerVoltageMin(double* value) override;
    // Slots 18 to 28.
    virtual int SetChannelOnOff(int value);
    int SetChannelScale(int value) override;
    int SetChannelMeasureVoltage(int value) override;
    virtual int SetChannelSave(int value);
    int SetChannelLineFilter(int value) override;
    int SetChannelMeasureFilter(int value) override;
    virtual int SetTriggerChannel(int value);
    int SetTriggerMode(int value) override;
    int SetTriggerType(int value) override;
    int SetTriggerVoltageMax(double value) override;
    int SetTriggerVoltageMin(double value) override;
    // Slot 29: the device's pairing table (6 entries of {first channel, second channel, on flag}); *out and
    // the result point at it (valid as long as the device), *count := 6. Null outs are skipped.
    const std::uint8_t* GetChannelPairs(const std::uint8_t** out, int* count) override;
    // Slot 30: copies count entries of 3 bytes (at most 6) into the table. 10 for null entries, else 0.
    int SetChannelPairs(const char* entries, int count) override;
    // Slot 31: at most 6 values into the information record's ext_ratio, then event 3; 10 for null values.
    virtual int SetExtRatios(const double* values, int count);
    // Slots 32 and 33: the integration settings the device keeps for its calculator (no exchange; see
    // MXRDevice::IntegrationSettings): mode 0 or 1, hours 0 to 23, minutes and seconds 0 to 59, as the
    // integration dialog edits them. Set: 10 for a value outside those, else 0. Get: 12 for a null out
    // pointer, else 0.
    virtual int SetIntegration(int mode, int hours, int minutes, int seconds);
    virtual int GetIntegration(int* mode, int* hours, int* minutes, int* seconds);

private:
    // The exchange in the link's turn; on 1 or 11 the device's disconnect step runs first.
    int Run(const std::function<int()>& exchange);
    int BufferQuery(int row, char* buffer, int* length);

    device::InterfaceTable m_interfaces;
    MXRDevice* m_owner;
    MXRScpiComm* m_comm = nullptr;
};
