#pragma once

// The device object of the QW750-series analysers (QW750, QW780): connects and identifies the instrument,
// reads its settings into the information cache (CQwInfo), arbitrates the measurement mode between the
// views that use it, and on the acquisition thread reads one raw update block per poll interval and hands
// those bytes unchanged to its displays (IQw750Display). Its controller (QW750DevController) answers
// IID_DEV_CONTROLLER.
//
// The cache is written by the connect worker (settings read), by controller calls (the thread that makes
// them) and by the acquisition thread (the rate query of each cycle); every write and every reader
// inside this library holds the cache lock (CacheLock). Displays get the cache at attach and read it
// during their data operation, on the acquisition thread.

#include "app/device/CQwInfo.h"
#include "app/device/DeviceBase.h"
#include "app/device/DisplayList.h"
#include "app/device/QW750DevController.h"
#include "app/scpi/QWSCPIComm.h"
#include "app/sdk/IDisplay.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace device {

// The fixed description of an input card type: its voltage and current ranges and the further tables the
// display plug-ins read. The two trailing tables have one zero entry per voltage and per current range.
struct CardDescriptor {
    std::array<std::uint8_t, 4> counts; // voltage ranges, current ranges, two further counts
    std::vector<double> voltageRanges;  // V
    std::vector<double> currentRanges;  // A
    std::vector<float> table1;
    std::vector<float> table2;
    std::vector<float> voltageZeros;
    std::vector<float> currentZeros;
    std::array<float, 2> values;
};

// The descriptor of card type 0 or 1; null for any other type.
const CardDescriptor* CardDescriptorOf(int cardType);

// The measurement class a screen mode runs in: 0 normal, 1 FFT, 2 harmonics, 3 IEC harmonics, 4 cycle,
// 5 flicker, 10 any other number.
int MeasurementClassOf(int mode);

class Qw750Device final : public DeviceBase, private Qw750CacheOwner {
public:
    // The exclusive-use mode of StartView: granted only while no view runs, and never recorded.
    static constexpr int kExclusiveMode = 100;

    Qw750Device();
    ~Qw750Device() override;

    bool Create(const DeviceCreateInfo* info) override;
    bool StartView(const std::wstring& view, int mode, bool startReading) override;
    // This family opens no record files: 0, *out unchanged.
    int OpenRecordFile(const wchar_t* path, IRecordSet** out) override;
    int GetInfoData(int type, Utility::MemBuffer** buffer, int index) override;
    void AddDisplay(IBase* view) override;
    // Takes the view's display off the list; once it returns the device calls it no more.
    void RemoveDisplay(IBase* view) override;

    int GetUpdateRate() override;
    bool ReadDeviceSettings() override;
    void ExecuteConnect() override;
    void CloseConnection() override;
    int UpdatePollInterval() override;
    bool ReadFrame() override;
    int ApplyMode(int mode) override;

    // Hands one raw update to every attached display, outside the display-list lock.
    virtual void NotifyDisplays(const void* data, int length);

    static bool IsNormalMode(int mode);

    // For tests and tools in this process. The cache is null before Create and after Close; hold
    // CacheLock() while reading it on a thread other than the acquisition thread.
    CQwInfo* Cache() { return m_cache.get(); }
    std::unique_lock<std::recursive_mutex> CacheLock() { return std::unique_lock(m_cacheLock); }
    QW750DevController& Controller() { return *m_controller; }
    SCPI_COMM::QWSCPIComm* Comm() { return m_comm.get(); }
    int ChannelCount();

protected:
    void ReleaseFamilyParts() override;

private:
    // Qw750CacheOwner
    int RunControllerCall(const std::function<int()>& exchange) override;
    void LinkFailed() override { DropFailedLink(); }
    void DisconnectAsked() override { DropLink(); }
    void AnnounceSettings() override;
    void RecomputePollInterval() override { UpdatePollInterval(); }
    IDevice* OwnerDevice() override { return this; }
    CQwInfo* InfoCache() override { return m_cache.get(); }
    std::unique_lock<std::recursive_mutex> LockCache() override { return CacheLock(); }

    bool ReadCacheSettings();
    // Resets the cache to its defaults for the channel and motor-card counts, keeping the model text.
    void InitCache(int channels, int motorCards);
    // One exchange of the connection object on the link.
    template <class F> int Link(F&& call)
    {
        return RunOnLink([&] { return call(*m_comm); });
    }
    // One exchange whose result goes into the cache: store(cache) under the cache lock when it succeeded.
    template <class F, class S> int Read(F&& call, S&& store)
    {
        const int code = Link(std::forward<F>(call));
        if (code == 0) {
            std::scoped_lock lock(m_cacheLock);
            if (m_cache)
                store(*m_cache);
        }
        return code;
    }

    std::unique_ptr<QW750DevController> m_controller;
    DisplayList<IQw750Display> m_displays;
    std::unique_ptr<SCPI_COMM::QWSCPIComm> m_comm;
    std::recursive_mutex m_cacheLock;
    std::unique_ptr<CQwInfo> m_cache;
    std::string m_modelText;
    std::vector<std::uint8_t> m_update;
};

} // namespace device
