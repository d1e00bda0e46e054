// Pickerdeck.so: the device file browser's exports.
#include "tools/Pickerdeck/Exports.h"

#include "compat/ini/PrivateProfile.h"
#include "base/ProgramFolder.h"
#include "tools/Pickerdeck/DataBrowsers.h"

#include <QApplication>

using namespace pickerdeck;

namespace {

QWidget* Owner()
{
    // This can be null when no window of the application is active; the browser then opens without
    // a parent.
    return QApplication::activeWindow();
}

std::vector<std::string>& DataResult()
{
    // A static gives the caller a pointer that outlives the browser; the next call overwrites what
    // it points to.
    static std::vector<std::string> result;
    return result;
}

std::wstring& MXRResult()
{
    static std::wstring result;
    return result;
}

// The kept browsers of the Get functions, built on the first call.
template <class Browser> Browser* Kept(const std::wstring& address, const wchar_t* filter, bool window)
{
    // Never destroyed: the library stays loaded until the process ends, after the UI is gone.
    static Browser* browser = nullptr;
    // There is one browser per class. Address and filter count on the first call alone: a later
    // call with another address gets the same browser.
    if (!browser) {
        browser = new Browser(address, filter, nullptr);
        // Without this step the browser is returned neither connected nor shown.
        if (window)
            browser->StartModeless();
    }
    return browser;
}

// The address OpenFileBrowser uses: [Browser] DefaultAddress of Config/Ftp.ini, 192.168.1.100 when unset.
std::wstring DefaultAddress()
{
    char text[256] = {};
    const std::string file = Utility::JoinPath(Utility::GetConfigFolder(), "Ftp.ini");
    GetPrivateProfileString("Browser", "DefaultAddress", "192.168.1.100", text, sizeof text, file.c_str());
    return QString::fromUtf8(text).toStdWString();
}

} // namespace

extern "C" {

ORVIX_EXPORT const std::vector<std::string>* OpenDataBrowser(std::wstring address)
{
    DataResult().clear();
    CDataBrowser browser(std::move(address), L"*.qwd|*.csv", Owner());
    browser.exec();
    // Copied while the browser still exists; it is destroyed on return.
    DataResult() = browser.Result();
    return &DataResult();
}

ORVIX_EXPORT CPickerdeck* GetDataBrowser(std::wstring address)
{
    return Kept<CDataBrowser>(address, L"*.qwd", false);
}

ORVIX_EXPORT void OpenDeviceBrowser(std::wstring address)
{
    CDeviceBrowser browser(std::move(address), L"*.*", Owner());
    browser.exec();
}

ORVIX_EXPORT CPickerdeck* GetDeviceBrowser(std::wstring address)
{
    return Kept<CDeviceBrowser>(address, L"*.qwd", true);
}

// The argument is ignored in favour of the configured address. The plain base class is used, whose
// DownloadItem does nothing, so this browser shows folders without downloading.
ORVIX_EXPORT void OpenFileBrowser(std::wstring)
{
    CPickerdeck browser(DefaultAddress(), L"*.*", Owner());
    browser.exec();
}

ORVIX_EXPORT const std::wstring* OpenMXRDataBrowser(std::wstring address, bool* idle)
{
    MXRResult().clear();
    CMXRDataBrowser browser(std::move(address), L"*.*", Owner());
    browser.exec();
    MXRResult() = browser.Result();
    // The caller may pass null when it does not need the flag.
    if (idle)
        *idle = browser.Idle();
    return &MXRResult();
}

ORVIX_EXPORT void OpenMXRDeviceBrowser(std::wstring address)
{
    // "Folder" sets showAll in ParseFilter, which lists all files and enables the download entry
    // for folders.
    CMXRDeviceBrower browser(std::move(address), L"Folder", Owner());
    browser.exec();
}

ORVIX_EXPORT CPickerdeck* GetMXRDeviceBrowser(std::wstring address)
{
    return Kept<CMXRDeviceBrower>(address, L"*.mxs", true);
}

} // extern "C"
