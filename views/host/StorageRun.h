#pragma once

// The instrument's own storage beside a live view's run (terminal storage of the QW750 series), as the
// numeric and the trend view run it under their own view names: the user wants it or not (a check box of
// the view's ribbon, changed while the view is idle); Start sets it up and starts it once the view's live
// reading runs; Stop resets it, lets the view end its live reading, and then offers to fetch the run's
// files from the instrument into a folder. User-interface thread only.

#include "views/host/Download.h"
#include "views/host/TerminalStorage.h"

#include <functional>
#include <memory>
#include <string>

class IDevice;
class QWidget;

namespace views {

class StorageRun {
public:
    // Keeps the device under the view's name and makes the download of its files; nothing without a device.
    void Bind(IDevice* device, const std::wstring& viewName);

    bool Wanted() const { return m_wanted; }
    void SetWanted(bool wanted) { m_wanted = wanted; }
    // A storage run was started by the view's current run and not yet reset.
    bool Started() const { return m_started; }
    TerminalStorage& Storage() { return m_storage; }
    CDownload* Download() const { return m_download.get(); }

    // When wanted: the start sequence (withDataType: values and waveforms are stored). A refusal is told in
    // a box "提示" and the view's run goes on without storage. Whether a storage run started.
    bool Start(bool withDataType);

    // The view's stop. A started storage run is reset first (a failed reset is told: "停止存储失败，请检查
    // 终端存储状态！"); then endLive ends the view's live reading (the device's StopView and Disconnect, the
    // running flag, the control pane), so that the device is no longer read while the user answers and the
    // files arrive; then, after a reset run and when offerDownload, the download of its files is offered
    // (OfferStorageDownload, its windows over parent).
    void Stop(QWidget* parent, bool offerDownload, const std::function<void()>& endLive);

private:
    TerminalStorage m_storage;
    std::unique_ptr<CDownload> m_download;
    bool m_wanted = false;
    bool m_started = false;
};

} // namespace views
