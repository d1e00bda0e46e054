#include "views/lvrt/online/OnlineAnalystControl.h"

#include "app/device/IDevController.h"
#include "app/device/IQwInfo.h"
#include "app/device/QwInfoLayout.h"
#include "app/sdk/IBase.h"
#include "app/sdk/IDevice.h"
#include "base/Logging.h"
#include "base/ProgramFolder.h"
#include "base/ReleasePtr.h"
#include "base/TextConvert.h"
#include "base/catalogue/ElementGroups.h"
#include "compat/winmsg/WinMsg.h"

#include <log4cplus/loggingmacros.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <filesystem>

namespace lvrt {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The instrument's enumeration values as the controller sends them.
constexpr int kDisplayWave = 1;
constexpr int kStoreStart = 0, kStoreStop = 1, kStoreReset = 2;
constexpr int kLimitSize = 1;
constexpr int kFileFloat = 1;
constexpr int kNamingSem = 2;
constexpr int kItemNumericWave = 2;
constexpr int kModeStore = 0;
constexpr int kSampleManual = 0;
constexpr int kOff = 0, kOn = 1;
constexpr int kSyncU1 = 0;
constexpr int kStoreFileSizeMb = 50;
constexpr int kWaveWindowEndMs = 20;
constexpr int kLastElement = 6;

// A transfer the monitor has said nothing about for this long is given up (the file manager reports a
// running transfer about once a second, and a file it could not start never appears).
constexpr auto kSilentTransferLimit = 30s;

log4cplus::Logger& Trace()
{
    // The ride-through view's debug trace: one logger by name for every library that writes to it.
    static log4cplus::Logger logger = Utility::CreateTempLogger("DebugTrace.log");
    return logger;
}

std::string Utf8(const std::wstring& text)
{
    return Utility::wstringToString(text, Utility::lenientConversion);
}

std::wstring Wide(const std::string& text)
{
    return Utility::stringToWstring(text, Utility::lenientConversion);
}

std::wstring JoinFolder(const std::wstring& folder, const std::wstring& name)
{
    return Wide(Utility::JoinPath(Utf8(folder), Utf8(name)));
}

// The first element of the wiring group that holds element e.
int FirstOfGroup(const IQwInfo& info, int e)
{
    std::array<std::int32_t, kLastElement + 1> kinds{};
    for (int k = 0; k <= kLastElement; ++k)
        kinds[static_cast<std::size_t>(k)] =
            records::get(info.GetElementInfo(k), device::layout::element::kWiring);
    return catalogue::WiringGroupOf(kinds, e).first;
}

} // namespace

COnlineAnalystControl::COnlineAnalystControl() = default;

COnlineAnalystControl::~COnlineAnalystControl()
{
    // A save still copying reads the list it took at its start; it ends before the files go.
    if (m_copyThread.joinable())
        m_copyThread.join();
    DeleteOldDownloads();
    StopAndResetStorage();
}

bool COnlineAnalystControl::Init(IDevice* device, IQwInfo* info, int dcElement)
{
    m_device = device;
    m_info = info;
    m_dcElement = dcElement;
    if (!m_library)
        m_library = compat::LoadModule("Linkway.dll");
    return true;
}

device::IDevController* COnlineAnalystControl::Controller() const
{
    void* controller = nullptr;
    if (!m_device || !m_device->QueryInterface(IID_DEV_CONTROLLER, &controller) || !controller)
        return nullptr;
    return static_cast<device::IDevController*>(static_cast<::IDevController*>(controller));
}

std::wstring COnlineAnalystControl::MakeStorageStem(const std::tm& local)
{
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return Wide(text);
}

int COnlineAnalystControl::RecordingGroupStart(const IQwInfo* info)
{
    if (!info)
        return 0;
    const int groups = static_cast<int>(static_cast<std::int32_t>(
        records::get(info->GetGeneralInfo(), device::layout::general::kWiringGroups)));
    int wired = 0;
    for (int i = 0; i < groups && i <= kLastElement; ++i) {
        const int wiring = records::get(info->GetElementInfo(i), device::layout::element::kWiring);
        if (wiring != 0)
            ++wired;
        if (wiring >= 2 && wiring <= 4 && wired >= 1 && wired <= 5)
            return FirstOfGroup(*info, wired);
    }
    return 0;
}

std::optional<std::wstring> COnlineAnalystControl::PlainListedName(const std::wstring& listed)
{
    std::wstring name = listed;
    // The end of the listing line is no part of the name.
    while (!name.empty() && (name.back() == L'\r' || name.back() == L'\n'))
        name.pop_back();
    if (name.empty() || name == L"." || name.find(L"..") != std::wstring::npos ||
        name.find_first_of(L"/\\") != std::wstring::npos)
        return std::nullopt;
    for (wchar_t c : name)
        if (c < 0x20 || c == 0x7F)
            return std::nullopt;
    return name;
}

bool COnlineAnalystControl::StartStorage(const std::wstring& localFolder, std::wstring& errorText)
{
    m_storageStem.clear();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    m_storageStem = MakeStorageStem(local);
    m_localFolder = localFolder;
    if (!m_device)
        return false;
    if (!m_device->IsConnected() && !m_device->Connect(kRequester)) {
        errorText = L"设备连接失败";
        return false;
    }
    device::IDevController* c = Controller();
    if (!c) {
        errorText = L"获取控制器失败";
        return false;
    }

    enum class OnFailure { Ignore, Continue, Stop };
    struct Step {
        std::function<int()> run;
        OnFailure onFailure;
        const wchar_t* text;
    };
    const std::string stem = Unicode2MBCS(m_storageStem.c_str());
    const Step setUp[] = {
        {[c] { return c->SetDisplayMode(kDisplayWave); }, OnFailure::Ignore, nullptr},
        {[c] { return c->StoreCommand(kStoreStop); }, OnFailure::Continue, L"发送停止储存命令失败"},
        {[c] { return c->StoreCommand(kStoreReset); }, OnFailure::Continue, L"发送重置储存命令失败"},
        {[c] { return c->SetStoreFileLimit(kLimitSize); }, OnFailure::Stop, L"设置储存文件大小类型失败"},
        {[c] { return c->SetStoreFileSize(kStoreFileSizeMb); }, OnFailure::Stop, L"设置储存文件大小失败"},
        {[c] { return c->SetStoreIntervalFrame(0); }, OnFailure::Stop, L"设置存储间隔失败"},
        {[c] { return c->SetStoreFileType(kFileFloat); }, OnFailure::Stop, L"设置存储文件类型失败"},
        {[c] { return c->SetStoreFileAutoNaming(kNamingSem); }, OnFailure::Stop, L"设置文件命名规则失败"},
        {[this, c] {
             const int r = c->SetStoreFileDirectory(kStoreDirectory, sizeof kStoreDirectory - 1);
             if (r == 0)
                 m_remoteFolder = L"/";
             return r;
         },
         OnFailure::Stop, L"设置文件保存路径失败"},
        {[c, &stem] { return c->SetStoreFileName(stem.c_str(), static_cast<std::uint32_t>(stem.size())); },
         OnFailure::Stop, L"设置文件名失败"},
        {[c] { return c->SetStoreAuto(1); }, OnFailure::Stop, L"设置连续储存失败"},
        {[c] { return c->SetStoreItem(kItemNumericWave); }, OnFailure::Stop, L"设置数据类型失败"},
        {[c] { return c->SetStoreMode(kModeStore); }, OnFailure::Stop, L"设置存储运行模式失败"},
        {[c] { return c->SetStoreSMode(kSampleManual); }, OnFailure::Stop, L"设置存储模式失败"},
        {[c] { return c->SetStoreNumericMotorAll(kOff); }, OnFailure::Stop, L"设置存储项失败，点击数据"},
        {[c] { return c->SetStoreNumericUserAll(kOff); }, OnFailure::Ignore, nullptr},
        {[c] { return c->SetStoreNumericHarmonicAll(kOff); }, OnFailure::Ignore, nullptr},
        {[c] { return c->SetStoreWaveAll(kOff); }, OnFailure::Ignore, nullptr},
    };
    auto run = [&](const Step& step) {
        if (step.run() == 0 || step.onFailure == OnFailure::Ignore)
            return true;
        errorText = step.text;
        if (step.onFailure == OnFailure::Continue)
            return true;
        m_device->SetState(0);
        return false;
    };
    for (const Step& step : setUp)
        if (!run(step))
            return false;

    // The ride-through analysis takes only 20 ms updates: the rate is set only when it differs, and then
    // must read back as 20.
    std::uint32_t rate = 0;
    if (!run({[&] { return c->GetRate(rate); }, OnFailure::Stop,
              L"获取更新率失败，请确认设备或者网络是否正常运行"}))
        return false;
    if (rate != kTargetRateMs) {
        if (!run({[c] { return c->SetRate(kTargetRateMs); }, OnFailure::Stop,
                  L"设置更新率失败,请确认设备或者网络是否运行正常"}))
            return false;
        std::uint32_t readBack = 0;
        if (!run({[&] { return c->GetRate(readBack) != 0 || readBack != kTargetRateMs ? 1 : 0; },
                  OnFailure::Stop,
                  L"设置更新率失败，请确认设备或者网络是否运行正常且设备是否支持20ms更新率"}))
            return false;
    }

    // The waveform window and the recorded channels: best effort as a group, a channel the instrument
    // refuses leaves the recording to go on without it.
    c->SetDisplayWaveTimeStart(0);
    c->SetDisplayWaveTimeEnd(kWaveWindowEndMs);
    const int g = RecordingGroupStart(m_info);
    for (int i = g; i <= kLastElement; ++i) {
        const int on = (i < g + 3 || i == m_dcElement) ? kOn : kOff;
        c->SetStoreWaveU(i + 1, on);
        c->SetStoreWaveI(i + 1, on);
    }
    c->SetInputCurrentAutoAll(kOff);
    c->SetInputSynchronizeAll(kSyncU1);

    if (!run({[c] { return c->StoreCommand(kStoreStart); }, OnFailure::Stop, L"开始储存失败"}))
        return false;
    DeleteOldDownloads();
    m_device->SetState(0);
    return true;
}

bool COnlineAnalystControl::SetProgressCallback(std::shared_ptr<ProgressCallback> callback)
{
    if (!callback || !*callback)
        return false;
    std::scoped_lock lock(m_callbackLock);
    m_callback = std::move(callback);
    return true;
}

void COnlineAnalystControl::ResetProgressCallback()
{
    std::scoped_lock lock(m_callbackLock);
    m_callback.reset();
}

void COnlineAnalystControl::StopAndResetStorage()
{
    if (!m_device || !m_device->IsConnected())
        return;
    if (device::IDevController* c = Controller()) {
        c->StoreCommand(kStoreStop);
        c->StoreCommand(kStoreReset);
    }
}

void COnlineAnalystControl::ReportProgress(double value)
{
    std::shared_ptr<ProgressCallback> callback;
    {
        std::scoped_lock lock(m_callbackLock);
        callback = m_callback;
    }
    if (callback)
        (*callback)(&value);
}

bool COnlineAnalystControl::StopAndDownload(std::wstring& errorText)
{
    device::IDevController* c = Controller();
    if (!c)
        return false;
    if (c->StoreCommand(kStoreStop) != 0) {
        errorText = L"停止储存失败";
        return false;
    }
    if (c->StoreCommand(kStoreReset) != 0) {
        errorText = L"重置储存失败";
        return false;
    }
    // The instrument closes the recording's last file when it carries the reset out: a query behind the
    // reset on the same link comes back once it has; the files then settle on its storage.
    std::uint32_t rate = 0;
    c->GetRate(rate);
    std::this_thread::sleep_for(500ms);

    bool result = false;
    Utility::ReleasePtr<IFileManager> manager;
    if (auto create = compat::GetModuleFunction<CreateLinkwayFMFn>(m_library, "CreateLinkwayFM"))
        manager.reset(create());
    if (manager) {
        // The file manager is this download's only FTP connection: when it cannot log in, nothing is
        // listed and the text stays.
        if (manager->Connect(m_device->GetIpAddress().c_str()) != 0)
            return false;
        manager->StartMonitor(this);
        m_manager = manager.get();
        result = DownloadFiles(errorText);
        manager->StopMonitor();
        m_manager = nullptr;
    } else {
        result = DownloadFiles(errorText);
    }
    return result;
}

bool COnlineAnalystControl::DownloadFiles(std::wstring& errorText)
{
    m_FinishDownloadCount = 0;
    {
        // The retry list is this download's: a file of an earlier recording fetched now would count as
        // one of this recording's and stay in the data folder, which no list of ours names any more.
        std::scoped_lock lock(m_listLock);
        m_failedNames.clear();
    }
    std::vector<std::pair<std::wstring, std::wstring>> selected; // remote name, local path
    if (m_manager) {
        std::list<FTP_FILE_ITEM> listing;
        if (m_manager->List(m_remoteFolder.c_str(), &listing) != 0) {
            errorText = L"无法获取文件目录";
            return false;
        }
        DeleteOldDownloads();
        std::wstring refused;
        for (const FTP_FILE_ITEM& item : listing) {
            if (item.type != 1)
                continue;
            const auto name = PlainListedName(item.name);
            if (!name) {
                LOG4CPLUS_WARN(Trace(),
                               "online download: refused the listed name \"" << Utf8(item.name) << "\"");
                if (!refused.empty())
                    refused += L", ";
                refused += item.name;
                continue;
            }
            const size_t underscore = name->rfind(L'_');
            const std::wstring prefix =
                underscore == std::wstring::npos ? *name : name->substr(0, underscore);
            if (prefix == m_storageStem)
                selected.emplace_back(*name, JoinFolder(m_localFolder, *name));
        }
        if (!refused.empty())
            errorText = L"仪器列出的文件名不合法，未下载: " + refused;
        std::scoped_lock lock(m_listLock);
        for (const auto& [remote, local] : selected) {
            m_localFiles.push_back(local);
            m_remoteNames.push_back(remote);
        }
    }
    if (selected.empty()) {
        ReportProgress(1.0);
        errorText = L"无下载文件";
        return false;
    }

    m_nFilesCount = static_cast<int>(selected.size());
    m_FinishDownloadCount = 0;
    for (const auto& [remote, local] : selected) {
        if (Fetch(m_remoteFolder + remote, local)) {
            ++m_FinishDownloadCount;
            // The link works again: what failed before gets another chance.
            RetryFailed();
        } else {
            std::scoped_lock lock(m_listLock);
            m_failedNames.push_back(remote);
        }
        double percent = 100.0 * m_FinishDownloadCount / m_nFilesCount;
        if (percent >= 99.9)
            percent = 100;
        ReportProgress(percent / 100);
    }
    return true;
}

void COnlineAnalystControl::RetryFailed()
{
    std::vector<std::wstring> failed;
    {
        std::scoped_lock lock(m_listLock);
        failed = m_failedNames;
    }
    for (const std::wstring& name : failed) {
        if (!Fetch(m_remoteFolder + name, JoinFolder(m_localFolder, name)))
            continue;
        ++m_FinishDownloadCount;
        std::scoped_lock lock(m_listLock);
        m_failedNames.erase(std::remove(m_failedNames.begin(), m_failedNames.end(), name),
                            m_failedNames.end());
    }
}

bool COnlineAnalystControl::Fetch(const std::wstring& remote, const std::wstring& local)
{
    {
        std::scoped_lock lock(m_fetchLock);
        m_fetchLocal = local;
        m_fetchState = kFtpWaiting;
        m_fetchPercent = 0;
        m_fetchReports = 0;
        m_fetchId = -1;
    }
    {
        std::scoped_lock lock(m_listLock);
        m_written.insert(local);
    }
    // An existing local file is overwritten: a transfer resumes only from its own note.
    std::error_code ignored;
    fs::remove(fs::path(Utf8(local) + ".dhm"), ignored);
    if (!m_manager)
        return false;
    if (m_manager->Download(remote.c_str(), local.c_str()) != 0) {
        // A transfer that could not even start failed as much as one the monitor reports.
        ReportProgress(-1);
        return false;
    }
    std::unique_lock lock(m_fetchLock);
    // The monitor may already have told the end while Download returned: the state, reset above, says it.
    unsigned seen = 0;
    for (;;) {
        const bool ended = m_fetchWake.wait_for(lock, kSilentTransferLimit, [&] {
            return m_fetchState != kFtpDownloading && m_fetchState != kFtpWaiting;
        });
        if (ended)
            break;
        if (m_fetchReports == seen) {
            m_fetchState = kFtpFailed;
            break;
        }
        seen = m_fetchReports;
    }
    const bool ok = m_fetchState == kFtpFinished;
    m_fetchLocal.clear();
    const int id = m_fetchId, fileIndex = m_fetchIndex;
    lock.unlock();
    // A transfer that ended early stays in the manager's list (and on the disk) until it is cancelled: it
    // would be reported again and again, and its part of the file is no use to the analysis.
    if (!ok && id >= 0)
        m_manager->CancelTransfer(id, fileIndex);
    return ok;
}

int COnlineAnalystControl::OnProgress(std::list<FTP_TRANSFER_INFO>* transfers)
{
    // The manager's lock is held here: note what is needed and return.
    if (!transfers)
        return 0;
    std::optional<FTP_TRANSFER_INFO> current;
    {
        std::scoped_lock lock(m_fetchLock);
        for (const FTP_TRANSFER_INFO& t : *transfers)
            if (!m_fetchLocal.empty() && t.local == m_fetchLocal)
                current = t;
    }
    if (!current)
        return 0;
    // The download thread counts a file that arrived once it hears of it, and then reports the count
    // itself; what is told here is told before that thread is woken, so that a report of the monitor
    // never comes after the download thread's newer count.
    const bool running = current->state == kFtpDownloading || current->state == kFtpWaiting;
    const bool failed = !running && current->state != kFtpFinished;
    const int files = m_nFilesCount;
    const int finished = m_FinishDownloadCount;
    if (files != 0 && (running || failed)) {
        double percent = (100.0 * finished + (running ? std::max(0.0, current->percent) : 0.0)) / files;
        if (percent >= 99.9)
            percent = 100;
        const double value = failed ? -1 : percent / 100;
        ReportProgress(value);
        LOG4CPLUS_DEBUG(Trace(), "msg.size():" << transfers->size() << " percent:" << value
                                               << " m_FinishDownloadCount:" << finished
                                               << ",m_nFilesCount:" << files);
    }
    {
        std::scoped_lock lock(m_fetchLock);
        // The download thread may have given the transfer up meanwhile and begun the next one.
        if (m_fetchLocal.empty() || current->local != m_fetchLocal)
            return 0;
        m_fetchState = current->state;
        m_fetchPercent = current->percent;
        m_fetchId = current->id;
        m_fetchIndex = current->fileIndex;
        ++m_fetchReports;
    }
    m_fetchWake.notify_all();
    return 0;
}

void COnlineAnalystControl::DeleteOldDownloads()
{
    std::scoped_lock fileLock(m_fileLock);
    std::scoped_lock lock(m_listLock);
    std::error_code ignored;
    // Only what a transfer of this control wrote goes: a listed file that was never fetched may name a
    // file of the folder that is not ours.
    for (const std::wstring& local : m_localFiles) {
        if (!m_written.count(local))
            continue;
        fs::remove(fs::path(Utf8(local)), ignored);
        fs::remove(fs::path(Utf8(local) + ".dhm"), ignored);
    }
    m_written.clear();
    m_localFiles.clear();
    m_remoteNames.clear();
}

std::vector<std::wstring> COnlineAnalystControl::LocalFiles() const
{
    std::scoped_lock lock(m_listLock);
    return m_localFiles;
}

std::vector<std::wstring> COnlineAnalystControl::RemoteNames() const
{
    std::scoped_lock lock(m_listLock);
    return m_remoteNames;
}

std::vector<std::wstring> COnlineAnalystControl::FailedNames() const
{
    std::scoped_lock lock(m_listLock);
    return m_failedNames;
}

bool COnlineAnalystControl::SaveData(const std::wstring& destFolder, const std::wstring& baseName)
{
    m_saveFolder = destFolder;
    m_saveBaseName = baseName;
    if (m_saveProgress)
        m_saveProgress->Show();
    if (m_copyThread.joinable())
        m_copyThread.join();
    // The copy works on the list as it is now: a later set-up or download cannot change it under the copy.
    m_copyThread = std::thread([this, files = LocalFiles(), folder = destFolder, base = baseName] {
        const bool ok = Copy(files, folder, base);
        m_saveResult = ok;
        compat::winmsg::MessageBox(nullptr, ok ? L"保存数据成功" : L"保存数据失败", ok ? L"完成" : L"失败",
                                   compat::winmsg::MB_OK);
    });
    return true;
}

bool COnlineAnalystControl::WaitSave()
{
    if (!m_copyThread.joinable())
        return false;
    m_copyThread.join();
    return m_saveResult;
}

bool COnlineAnalystControl::Copy(const std::vector<std::wstring>& files, const std::wstring& folder,
                                 const std::wstring& base)
{
    m_saveResult = false;
    std::error_code error;
    if (!fs::is_directory(fs::path(Utf8(folder)), error) || files.empty())
        return false;
    m_lastPercent = 0;
    if (m_saveProgress)
        m_saveProgress->SetPercent(0);
    const size_t count = files.size();
    for (size_t index = 0; index < count; ++index) {
        const fs::path source(Utf8(files[index]));
        if (!fs::is_regular_file(source, error))
            return false;
        const std::string name = source.filename().string();
        const size_t underscore = name.rfind('_');
        const std::string suffix =
            underscore == std::string::npos ? source.extension().string() : name.substr(underscore);
        const std::string target = Utility::JoinPath(Utf8(folder), Utf8(base) + suffix);
        const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0)
            return false;
        // The copy never replaces a file of the chosen folder.
        const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (out < 0) {
            ::close(in);
            return false;
        }
        struct stat st {};
        ::fstat(in, &st);
        const double size = st.st_size > 0 ? double(st.st_size) : 1.0;
        std::vector<char> buffer(1 << 20);
        std::uint64_t done = 0;
        bool ok = true;
        for (;;) {
            const ssize_t n = ::read(in, buffer.data(), buffer.size());
            if (n == 0)
                break;
            if (n < 0 || ::write(out, buffer.data(), static_cast<size_t>(n)) != n) {
                ok = false;
                break;
            }
            done += static_cast<std::uint64_t>(n);
            const int percent = static_cast<int>((double(done) / size + double(index)) * 100 / double(count));
            if (percent > m_lastPercent) {
                m_lastPercent = percent;
                if (m_saveProgress)
                    m_saveProgress->SetPercent(percent);
            }
        }
        ok = ::close(out) == 0 && ok;
        ::close(in);
        if (!ok)
            return false;
    }
    if (m_saveProgress)
        m_saveProgress->Hide();
    m_lastPercent = 0;
    return true;
}

} // namespace lvrt
