#pragma once

// The controller of the QW750-series analysers (Qw750Device): the generated wrapping operations, and the
// operations that keep the device's information cache (CQwInfo) in step with what the instrument took or
// reported, telling the cache's listeners the field id of every change. This family has no voltage or
// current measuring modes: those slots answer 15 and send nothing.

#include "app/device/controller/ControllerBase.h"
#include "app/scpi/QWSCPIComm.h"

#include <mutex>

class CQwInfo;

namespace device {

// The QW750-series device as its controller needs it.
class Qw750CacheOwner : public ControllerOwner {
public:
    // The information cache, or null before Create and after Close. Called on the thread of the operation.
    virtual CQwInfo* InfoCache() = 0;
    // The lock over the cache, held around every read and write of it and never across an exchange.
    virtual std::unique_lock<std::recursive_mutex> LockCache() = 0;

protected:
    ~Qw750CacheOwner() = default;
};

class QW750DevController final : public ControllerBase<SCPI_COMM::QWSCPIComm> {
public:
    explicit QW750DevController(Qw750CacheOwner& owner);

    // The setters of every element: the cache follows the instrument for every element (and the
    // all-element current ranges leave every element on the input whose range they set).
    int SetInputCurrentAutoAll(std::int8_t state) override;
    int SetInputCurrentExtSensorAll(std::int8_t state) override;
    int SetInputCurrentRangeDirectAll(float amperes) override;
    int SetInputCurrentRangeExtSensorAll(float volts) override;
    int SetInputFilterCurrentFrequencyAll(int filter) override;
    int SetInputFilterCurrentLineAll(int filter) override;
    int SetInputFilterVoltageFrequencyAll(int filter) override;
    int SetInputFilterVoltageLineAll(int filter) override;
    int SetInputSynchronizeAll(int source) override;
    int SetInputVoltageAutoAll(std::int8_t state) override;
    int SetInputVoltageRangeAll(float range) override;

    int SetDisplayMode(int mode) override;
    int GetDisplayMode(int& value) override;
    int SetHarmonicsPllSource(int source, int group) override;
    int GetHarmonicsPllSource(int& value, int group) override;
    int SetHold(std::int8_t state) override;
    int GetHold(bool& value) override;
    int SetInputCurrentAuto(int element, std::int8_t state) override;
    int GetInputCurrentAuto(int element, bool& value) override;
    int SetInputCurrentExtSensor(int element, std::int8_t state) override;
    int GetInputCurrentExtSensor(int element, bool& value) override;
    int SetInputCurrentModeAll(int mode) override;
    int SetInputCurrentMode(int element, int mode) override;
    int GetInputCurrentMode(int element, int& value) override;
    int SetInputCurrentRangeDirect(int element, float amperes) override;
    int GetInputCurrentRangeDirect(int element, float& value) override;
    int SetInputCurrentRangeExtSensor(int element, float volts) override;
    int GetInputCurrentRangeExtSensor(int element, float& value) override;
    int SetInputFilterCurrentFrequency(int element, int filter) override;
    int GetInputFilterCurrentFrequency(int element, int& value) override;
    int SetInputFilterCurrentLine(int element, int filter) override;
    int GetInputFilterCurrentLine(int element, int& value) override;
    int SetInputFilterVoltageFrequency(int element, int filter) override;
    int GetInputFilterVoltageFrequency(int element, int& value) override;
    int SetInputFilterVoltageLine(int element, int filter) override;
    int GetInputFilterVoltageLine(int element, int& value) override;
    int GetCachedInfoByte(unsigned char* out) override;
    int GetCachedElementValue1(int element, float* out) override;
    int GetCachedElementValue2(int element, float* out) override;
    int GetCachedElementValue3(int element, float* out) override;
    int SetInputSynchronize(int element, int source) override;
    int GetInputSynchronize(int element, int& value) override;
    int SetInputVoltageAuto(int element, std::int8_t state) override;
    int GetInputVoltageAuto(int element, bool& value) override;
    int SetInputVoltageModeAll(int mode) override;
    int SetInputVoltageMode(int element, int mode) override;
    int GetInputVoltageMode(int element, int& value) override;
    int SetInputVoltageRange(int element, float range) override;
    int GetInputVoltageRange(int element, float& value) override;
    int SetInputWiring(const int32_t* wirings, int elementCount) override;
    int SetRate(uint32_t milliseconds) override;
    int GetRate(uint32_t& milliseconds) override;
    int Disconnect(int first, int second) override;
    int GetInputIndependent(bool& value) override;
    int Reserved279(void* data) override;
    int Reserved280(void* data) override;
    int Reserved281(void* data) override;
    int GetElementInstalled(int element, unsigned char* out) override;
    int GetElementInstalledList(std::uint8_t* buffer, int capacity) override;
    int GetSystemVersionCardMotor(char* motor) override;

private:
    // The exchange through the failure rule, then, on success and with a cache, step(cache). The
    // exchange's code.
    template <class Exchange, class Step> int Keep(Exchange&& exchange, Step&& step);
    // The interval steps shared by SetRate and GetRate: the interval stored and told, and the
    // measurement-mode code recomputed from it unless the measurement record keeps its code.
    static void StoreInterval(CQwInfo& cache, uint32_t milliseconds);

    Qw750CacheOwner& m_cache;
};

} // namespace device
