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

    // The operations written by hand here: the cache and local slots of the slot table. The setters of
    // every element: the record follows the instrument for every element (and the all-element current
    // ranges leave every element on the input whose range they set).
#include "app/device/controller/ControllerSlots.own.inc"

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
