/*
 * Runs storage on the instrument beside a live view: Bind supplies the device, Start begins a run
 * if one is wanted, and Stop resets it, ends the live reading and may offer the files for
 * download.
 */
#include "views/host/StorageRun.h"

#include "compat/winmsg/WinMsg.h"
#include "views/host/AnalysisProg.h"

namespace views {

namespace {

void Tell(const std::wstring& text)
{
    namespace wm = compat::winmsg;
    wm::MessageBox(nullptr, text, L"提示", wm::MB_OK);
}

} // namespace

void StorageRun::Bind(IDevice* device, const std::wstring& viewName)
{
    if (!device)
        return;
    m_storage.Bind(device, viewName);
    m_download = std::make_unique<CDownload>(device);
}

bool StorageRun::Start(bool withDataType)
{
    m_started = false;
    if (!m_wanted)
        return false;
    std::wstring text;
    m_started = m_storage.Start(withDataType, text);
    if (!m_started)
        Tell(text);
    return m_started;
}

void StorageRun::Stop(QWidget* parent, bool offerDownload, const std::function<void()>& endLive)
{
    bool reset = false;
    if (m_wanted && m_started) {
        // Cleared before the reset, so a second Stop does not reset again even when this one
        // fails.
        m_started = false;
        std::wstring text;
        reset = m_storage.Reset(text);
        if (!reset)
            Tell(L"停止存储失败，请检查终端存储状态！");
    }
    // Runs whether or not storage was started or its reset succeeded, and before the download
    // offer, so the live reading has been ended by then.
    if (endLive)
        endLive();
    // The reset has closed the run's files on the instrument: they can be fetched now.
    if (reset && offerDownload && m_download)
        OfferStorageDownload(parent, *m_download, m_storage.GetFileName());
}

} // namespace views
