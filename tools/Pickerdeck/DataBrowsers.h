#pragma once

// The browsers the exports open: the data browser, which downloads data files into the data folder and
// hands their paths back; the recorder's data browser, which downloads one recording folder; and the two
// device browsers, which save where the user chooses.

#include "tools/Pickerdeck/Pickerdeck.h"

#include <set>

namespace pickerdeck {

// Downloads the chosen data files into app_data/ (a file already there arrives as "复件 <name>" beside
// it) and ends with 8 once every started download has arrived. A file whose size differs from the
// listing's is fetched once more; still wrong, it is left out and its row shows "下载中断".
class CDataBrowser : public CPickerdeck {
public:
    CDataBrowser(std::wstring address, const wchar_t* filter, QWidget* parent);
    ~CDataBrowser() override;
    // The local paths of the files that arrived whole (UTF-8).
    const std::vector<std::string>& Result() const { return m_result; }
    void OnItemDoubleClick(int row) override;

protected:
    void ResetDownloadCounters() override;
    std::wstring DownloadItem(const ChosenRow& row, int mode, const std::wstring& folder) override;
    void OnDownloadFinished(const FTP_TRANSFER_INFO& entry) override;
    void OnDownloadsSettled() override;

private:
    void EndWhenAllArrived();

    std::vector<std::string> m_result;
    std::set<std::wstring> m_fetchedAgain; // local paths downloaded a second time
};

// Downloads one item of the data recorder, a recording folder above all, into app_data/MXR_Download/ and
// ends with OK when it has arrived whole: a folder once every file the instrument listed in it has.
// Result() is then the item's local path (for a folder, the folder that holds its meta-data file).
class CMXRDataBrowser : public CPickerdeck {
public:
    CMXRDataBrowser(std::wstring address, const wchar_t* filter, QWidget* parent);
    ~CMXRDataBrowser() override;
    const std::wstring& Result() const { return m_result; }
    void OnItemDoubleClick(int row) override;

protected:
    std::wstring DownloadItem(const ChosenRow& row, int mode, const std::wstring& folder) override;
    void OnDownloadFinished(const FTP_TRANSFER_INFO& entry) override;

private:
    // The files under a remote folder, sub-folders included (0 when it cannot be listed).
    std::size_t CountRemoteFiles(const std::wstring& remote, int depth);
    static constexpr int kMaxFolderDepth = 32;

    std::mutex m_itemLock; // the item being fetched, set on the download worker
    std::wstring m_result;
    std::wstring m_local;
    bool m_folder = false;
    std::size_t m_expected = 0;
    std::set<std::wstring> m_arrived;
};

// Saves each chosen file or folder under a name the user gives.
class CDeviceBrowser : public CPickerdeck {
public:
    using CPickerdeck::CPickerdeck;
    ~CDeviceBrowser() override;

protected:
    std::wstring DownloadItem(const ChosenRow& row, int mode, const std::wstring& folder) override;
};

// The recorder's device browser: saves an item under a name the user gives; double-click downloads.
class CMXRDeviceBrower : public CPickerdeck {
public:
    using CPickerdeck::CPickerdeck;
    ~CMXRDeviceBrower() override;
    void OnItemDoubleClick(int row) override;

protected:
    std::wstring DownloadItem(const ChosenRow& row, int mode, const std::wstring& folder) override;
};

// The folder under which the browsers store what they download (app_data/ and app_data/MXR_Download/),
// ending in '/'.
std::wstring DataDownloadFolder();
std::wstring RecorderDownloadFolder();

} // namespace pickerdeck
