/*
 * Sends the storage commands and settings to the instrument's controller and turns the first
 * refusal into a text for the user. Start collects its commands as a list of steps and then runs
 * them in order, some with a read-back; Reset sends one command and a query behind it. Both work
 * on the device pointer that Bind kept, which is not owned here, so Bind comes first. Start
 * connects a device that is not connected, while Reset gives up on one.
 */
#include "views/host/TerminalStorage.h"

#include "app/device/IDevController.h"
#include "app/sdk/IBase.h"
#include "app/sdk/IDevice.h"
#include "views/host/LiveRun.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace views {

namespace {

// One step: the setter's result (0 done), then the read-back, which fails the step only when it succeeds
// with another value.
struct Step {
    std::function<int()> set;
    std::function<bool()> readBackDiffers; // empty: nothing to read back
    const wchar_t* failure;
};

// T has to be named at each call, as it cannot be deduced from a lambda. With 50 expected, a
// getter that returns 0 and writes 40 gives true and fails the step; one that returns 1 gives
// false, so a setting that cannot be read back passes.
template <class T> std::function<bool()> Differs(std::function<int(T&)> get, T expected)
{
    return [get = std::move(get), expected] {
        T value{};
        return get(value) == 0 && value != expected;
    };
}

} // namespace

bool TerminalStorage::Bind(IDevice* device, const std::wstring& viewName)
{
    // A null device leaves an earlier binding as it was.
    if (!device)
        return false;
    m_device = device;
    m_viewName = viewName;
    return true;
}

std::wstring TerminalStorage::MakeFileName(int year, int month, int day, int hour, int minute, int second)
{
    // Prints the fields as given, so the caller has already added 1900 to the year and 1 to the
    // month: 2031, 3, 7, 9, 5, 2 gives 20310307090502, 14 characters and well inside the buffer.
    wchar_t text[32];
    std::swprintf(text, 32, L"%04d%02d%02d%02d%02d%02d", year, month, day, hour, minute, second);
    return text;
}

bool TerminalStorage::Start(bool withDataType, std::wstring& text)
{
    if (!m_device || (!m_device->IsConnected() && !m_device->Connect(m_viewName))) {
        text = L"设备未连接";
        return false;
    }
    device::IDevController* c = AnalyserControllerOf(m_device);
    if (!c) {
        text = L"无法获取设备控制器";
        return false;
    }
    std::vector<Step> steps;
    steps.push_back({[c] { return c->StoreCommand(2); }, {}, L"重置存储失败!"});
    steps.push_back({[c] { return c->SetStoreFileLimit(1); },
                     Differs<int>([c](int& v) { return c->GetStoreFileLimit(v); }, 1),
                     L"设置储存文件大小类型失败!"});
    steps.push_back({[c] { return c->SetStoreFileSize(50); },
                     Differs<std::uint32_t>([c](std::uint32_t& v) { return c->GetStoreFileSize(v); }, 50),
                     L"设置储存文件大小失败!"});
    steps.push_back({[c] { return c->SetStoreIntervalFrame(0); },
                     Differs<std::uint32_t>([c](std::uint32_t& v) { return c->GetStoreIntervalFrame(v); }, 0),
                     L"设置存储间隔失败!"});
    steps.push_back({[c] { return c->SetStoreFileType(1); },
                     Differs<int>([c](int& v) { return c->GetStoreFileType(v); }, 1),
                     L"设置存储文件类型失败!"});
    steps.push_back({[c] { return c->SetStoreFileAutoNaming(2); },
                     Differs<int>([c](int& v) { return c->GetStoreFileAutoNaming(v); }, 2),
                     L"设置文件命名规则失败!"});
    // The 10 passed below is the length of this text without its NUL, the escaped backslash being
    // one character, so the two change together.
    static const char kFolder[] = "root\\local";
    steps.push_back({[c] { return c->SetStoreFileDirectory(kFolder, 10); }, {}, L"设置文件保存路径失败!"});
    // The name step holds this by reference, so it has to outlive the loop that runs the steps.
    std::string name8;
    steps.push_back({[this, c, &name8] {
                         // The name is made when the step runs, so that it is the time of this start.
                         const std::time_t now = std::time(nullptr);
                         std::tm local{};
                         localtime_r(&now, &local);
                         m_fileName = MakeFileName(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                                   local.tm_hour, local.tm_min, local.tm_sec);
                         name8.assign(m_fileName.begin(), m_fileName.end()); // digits only
                         return c->SetStoreFileName(name8.c_str(), static_cast<std::uint32_t>(name8.size()));
                     },
                     {},
                     L"设置文件名失败!"});
    steps.push_back({[c] { return c->SetStoreAuto(1); },
                     Differs<std::uint8_t>([c](std::uint8_t& v) { return c->GetStoreAuto(v); }, 1),
                     L"设置连续储存失败!"});
    if (withDataType)
        steps.push_back({[c] { return c->SetStoreItem(2); },
                         Differs<int>([c](int& v) { return c->GetStoreItem(v); }, 2), L"设置数据类型失败!"});
    steps.push_back({[c] { return c->SetStoreMode(0); },
                     Differs<int>([c](int& v) { return c->GetStoreMode(v); }, 0), L"设置存储运行模式失败!"});
    steps.push_back({[c] { return c->SetStoreSMode(0); },
                     Differs<int>([c](int& v) { return c->GetStoreSMode(v); }, 0), L"设置存储模式失败!"});
    steps.push_back({[c] { return c->SetStoreNumericUserAll(1); }, {}, L"设置存储用户数据失败"});
    steps.push_back({[c] { return c->SetStoreNumericHarmonicAll(1); }, {}, L"设置存储谐波数据失败"});
    steps.push_back({[c] { return c->SetStoreWaveAll(1); }, {}, L"设置存储波形数据失败"});
    steps.push_back({[c] { return c->SetStoreNumericNormalAll(1); }, {}, L"设置存储常规数据失败"});
    steps.push_back({[c] { return c->SetStoreNumericMotorAll(1); }, {}, L"设置存储电机数据失败"});
    // The start command stays last, so that it goes out only after the settings before it have
    // passed.
    steps.push_back({[c] { return c->StoreCommand(0); }, {}, L"开启存储失败!"});
    // The read-back runs only after its setter returned 0 and only where there is one, since
    // calling an empty std::function throws. Steps carried out before a failure are not undone.
    for (const Step& step : steps)
        if (step.set() != 0 || (step.readBackDiffers && step.readBackDiffers())) {
            text = step.failure;
            return false;
        }
    return true;
}

bool TerminalStorage::Reset(std::wstring& text)
{
    if (!m_device || !m_device->IsConnected())
        return false;
    device::IDevController* c = AnalyserControllerOf(m_device);
    if (!c)
        return false;
    // The reset has no answer of its own, and the download that follows lists the run's files, which the
    // instrument closes only when it carries the reset out: a query behind it on the same link returns
    // once it has.
    std::uint32_t count = 0;
    // The count itself is not looked at; the query is sent only when the reset was accepted, and a
    // failure of either gives the same text.
    if (c->StoreCommand(2) != 0 || c->GetStoreCount(count) != 0) {
        text = L"重置存储失败!";
        return false;
    }
    return true;
}

} // namespace views
