#pragma once

// The device object of the QW760-family analysers (QW760, QW760mini, QW720, QW720mini, QW730, QW770):
// connects and identifies the instrument, reads its settings into the information record, arbitrates
// the measurement mode between the views that use it, and on the acquisition thread reads one update
// (header, extended and sample blocks) per poll interval and hands it to the data callback and the
// attached displays. Its controller (QWDevController) answers IID_DEV_CONTROLLER.

#include "app/device/AnalyserDevice.h"
#include "app/device/QWDevController.h"
#include "app/scpi/QW760SCPIComm.h"
#include "app/sdk/DisplayHostTable.h"
#include "app/sdk/IDisplay.h"
#include "base/records/QwInfo.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class IRecordSet;

namespace device {

// The record-set factory the device opens record files with: the result code and possibly a set.
using RecordSetFactory =
    std::function<int(const wchar_t* path, IDevice* device, QwInfo* info, IRecordSet** out)>;
// Installs the factory (the record code does at start-up; tests give a double).
void SetRecordSetFactory(RecordSetFactory factory);

class QwDevice final
    : public AnalyserDevice<QwRecordOwner, SCPI_COMM::QW760SCPIComm, QWDevController, IQwDisplay> {
public:
    QwDevice();
    ~QwDevice() override;

    bool Create(const DeviceCreateInfo* info) override;
    int OpenRecordFile(const wchar_t* path, IRecordSet** out) override;
    void AddDisplay(IBase* view) override;
    int GetUpdateRate() override;

    // A record file's device information: adopted when it has this device's channel count (1), else 0.
    int UpdateDeviceInfo(const QwInfo* info);

    static bool IsNormalMode(int mode);

    // For tests and tools in this process: the record (null while not allocated) and the controller.
    // The record's pointer and its buffer stay the same from Create until Close; hold RecordLock() for a
    // reading that must not see an update half made.
    QwInfo* Record() { return RecordPointer(); }
    std::unique_lock<std::recursive_mutex> RecordLock() { return std::unique_lock(m_recordLock); }
    // The table every attached display gets (its address stays the same for the device's life). A host
    // program in this process may replace entries before it attaches its displays: the soft-key entries,
    // or the request entry with one that passes what it does not serve on to the one it replaced.
    DisplayHostTable& HostTable() { return m_hostTable; }
    int ChannelCount() const { return m_channels; }
    int GroupCount() const { return m_groups; }

protected:
    void ReleaseFamilyParts() override;

private:
    // The family's steps.
    InstrumentFit FitToInstrument() override;
    bool ReadSettings() override;
    bool ReadUpdate() override;
    int CopyInfo(int type, Utility::MemBuffer& buffer, int index) override;

    // QwRecordOwner
    LockedRecord InfoRecord() override
    {
        std::unique_lock lock(m_recordLock);
        if (!m_allocated)
            return {};
        return {std::move(lock), &*m_record};
    }
    QwInfo* RecordPointer() { return m_allocated ? &*m_record : nullptr; }

    void Allocate(int channels, int groups);
    // Opens the display stores the host offers (those not open yet) and fills the host table.
    void PrepareHostTable();
    // Makes the record equal to next in place (the caller holds the record lock): false, nothing changed,
    // when next has more channels than the record has room for.
    bool StoreRecord(const QwInfo& next);
    bool ReadRecordSettingsInto(QwInfo& record);

    // The displays' settings stores (current, defaults, skin): from Create until the device is destroyed,
    // as the host table that points at them. Null when the host has none.
    std::shared_ptr<DisplayConfiger> m_currentStore;
    std::shared_ptr<DisplayConfiger> m_defaultStore;
    std::shared_ptr<DisplayConfiger> m_skinStore;
    DisplayHostTable m_hostTable;
    // The record is written by the connect worker, the controller's callers and the record set, and read
    // by them and the acquisition thread: every access in this library holds the lock. The displays read
    // it through the pointer they got at attach, without the lock, from any thread: so the record is
    // only ever changed in place. Its buffer is made once, with room for the most channels a connect
    // accepts, and keeps its address until Close; a change of texts swaps the string table, and the
    // tables it had before stay alive (in m_keptTexts, copies that share them) until Close as well.
    std::recursive_mutex m_recordLock;
    std::optional<QwInfo> m_record;
    bool m_allocated = false;
    std::vector<QwInfo> m_keptTexts;
    std::unique_ptr<SCPI_COMM::QwDataHdrBlock> m_header;
    std::unique_ptr<SCPI_COMM::QwSampleBlock> m_samples;
    std::unique_ptr<SCPI_COMM::QwDataExBlock> m_extended;
    int m_channels = 0;
    int m_groups = 0;
};

} // namespace device
