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

#include "app/device/AnalyserDevice.h"
#include "app/device/CQwInfo.h"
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

class Qw750Device final
    : public AnalyserDevice<Qw750CacheOwner, SCPI_COMM::QWSCPIComm, QW750DevController, IQw750Display> {
public:
    // The exclusive-use mode of StartView: granted only while no view runs, and never recorded.
    static constexpr int kExclusiveMode = 100;

    Qw750Device();
    ~Qw750Device() override;

    bool Create(const DeviceCreateInfo* info) override;
    // AnalyserDevice's StartView, and beside it the exclusive-use mode.
    bool StartView(const std::wstring& view, int mode, bool startReading) override;
    // This family opens no record files: 0, *out unchanged.
    int OpenRecordFile(const wchar_t* path, IRecordSet** out) override;
    void AddDisplay(IBase* view) override;
    int GetUpdateRate() override;

    // Hands one raw update to every attached display, outside the display-list lock.
    virtual void NotifyDisplays(const void* data, int length);

    static bool IsNormalMode(int mode);

    // For tests and tools in this process. The cache is null before Create and after Close; hold
    // CacheLock() while reading it on a thread other than the acquisition thread.
    CQwInfo* Cache() { return m_cache.get(); }
    std::unique_lock<std::recursive_mutex> CacheLock() { return std::unique_lock(m_cacheLock); }
    int ChannelCount();

protected:
    void ReleaseFamilyParts() override;

private:
    // The family's steps.
    InstrumentFit FitToInstrument() override;
    bool ReadSettings() override;
    bool ReadUpdate() override;
    int CopyInfo(int type, Utility::MemBuffer& buffer, int index) override;
    // The measurement class of the mode goes into the cache.
    void ModeEntered(int mode) override;
    // Unless the instrument holds its values, its extended-block queue is emptied before the reading starts.
    void BeforeReading() override;

    // Qw750CacheOwner
    CQwInfo* InfoCache() override { return m_cache.get(); }
    std::unique_lock<std::recursive_mutex> LockCache() override { return CacheLock(); }

    bool ReadCacheSettings();
    // Resets the cache to its defaults for the channel and motor-card counts, keeping the model text.
    void InitCache(int channels, int motorCards);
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

    std::recursive_mutex m_cacheLock;
    std::unique_ptr<CQwInfo> m_cache;
    std::string m_modelText;
    std::vector<std::uint8_t> m_update;
};

} // namespace device
