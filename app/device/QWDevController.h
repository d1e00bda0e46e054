#pragma once

// The controller of the QW760-family analysers (QwDevice): the generated wrapping operations, and the
// operations that keep the device's information record in step with what the instrument took or reported.
// A setter whose element is outside the record has still been sent (the instrument took it): it answers 1.

#include "app/device/controller/ControllerBase.h"
#include "app/scpi/QW760SCPIComm.h"
#include "base/records/QwInfo.h"

#include <mutex>

namespace device {

// The information record with its lock held, or an empty holder (no lock) while the record is not
// allocated. Held only for one step of an operation, never across an exchange or an event.
class LockedRecord {
public:
    LockedRecord() = default;
    LockedRecord(std::unique_lock<std::recursive_mutex> lock, QwInfo* record)
        : m_lock(std::move(lock)), m_record(record)
    {
    }
    explicit operator bool() const { return m_record != nullptr; }
    QwInfo* operator->() const { return m_record; }
    QwInfo& operator*() const { return *m_record; }
    QwInfo* get() const { return m_record; }
    // Lets go of the record and its lock.
    void unlock()
    {
        m_record = nullptr;
        if (m_lock.owns_lock())
            m_lock.unlock();
    }

private:
    std::unique_lock<std::recursive_mutex> m_lock;
    QwInfo* m_record = nullptr;
};

// The QW760-family device as its controller needs it.
class QwRecordOwner : public ControllerOwner {
public:
    // The information record, locked, or empty while it is not allocated. Called on the thread of the
    // operation.
    virtual LockedRecord InfoRecord() = 0;

protected:
    ~QwRecordOwner() = default;
};

class QWDevController final : public ControllerBase<SCPI_COMM::QW760SCPIComm> {
public:
    explicit QWDevController(QwRecordOwner& owner);

    // The setters of every element: the record follows the instrument for every element (and the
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

    // Slot 359: the flicker dt limit once more, as slot 239.
    virtual int SetFlickerDtLimit2(int time, double limit);

private:
    // The record when allocated and element below its channel count (compared unsigned), else empty.
    LockedRecord Valid(int element);
    // After an all-element setter: on success every element of an allocated record takes the value (and
    // the change is announced when asked). The code.
    template <class T, class V> int KeepAll(int code, qwinfo::PerElement<T> field, V value, bool announce);
    QwRecordOwner& m_record;
};

} // namespace device
