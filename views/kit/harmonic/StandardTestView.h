#pragma once

// What a harmonic test view of one standard holds over the shared body, written once over that standard's
// types: the settings it runs on (the settings dialog's once the dialog exists, the fallback settings
// before), the test record, the stored tests' list and its browser, and the evaluators the record is
// written with.
//
// Types names the standard's types and the few places their settings differ:
//   Settings, SetDlg (the settings dialog: Settings(), SetUp(device, units, record), MeasurePage()),
//   Record (the test file: Read, Write, Frames, FrameCount, Clear), FileIndex (the stored tests),
//   Evaluators;
//   static MakeBrowser(index, loader, parent), the stored tests' browser with the standard's columns;
//   static TestFolder(), where the standard's tests are stored;
//   static UnitFlags(const Settings&), the enabled units' flags;
//   static TestTimeMs(Settings&), the evaluated test time a read file sets;
//   static KeepAfterSetUp(Settings& made, const Settings& fallback), what the dialog's SetUp wrote that
//   the fallback settings keep.
//
// User-interface thread only, as the shared body.

#include "views/kit/harmonic/HarmonicTestView.h"
#include "views/kit/test/TestFileBrowser.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>

namespace overtonia {

template <class Types> class CStandardTestView : public CHarmonicTestView {
public:
    using Settings = typename Types::Settings;
    using SetDlg = typename Types::SetDlg;
    using TestRecord = typename Types::Record;
    using FileIndex = typename Types::FileIndex;
    using BrowserWindow = testkit::TestFileBrowser;
    using StandardEvaluators = typename Types::Evaluators;

    using CHarmonicTestView::CHarmonicTestView;

    // For the tests and the demo.
    Settings& LiveSettings() { return m_setDlg ? m_setDlg->Settings() : m_fallbackSettings; }
    const StandardEvaluators& GetEvaluators() const { return m_evaluators; }
    const TestRecord& Record() const { return m_record; }
    SetDlg* SettingsDialog() const { return m_setDlg; }
    BrowserWindow* Browser() const { return m_browser; }

protected:
    const std::array<int32_t, 7>& UnitFlags() const override
    {
        return Types::UnitFlags(m_setDlg ? m_setDlg->Settings() : m_fallbackSettings);
    }
    const void* SettingsData() override { return &LiveSettings(); }
    std::string EncodedSettings() override
    {
        const auto block = LiveSettings().Encode();
        return std::string(block.begin(), block.end());
    }
    QWidget* SettingsWidget() const override { return m_setDlg; }
    void MakeSettingsDialog() override
    {
        m_setDlg = new SetDlg(m_window);
        m_setDlg->Settings() = m_fallbackSettings;
        m_setDlg->SetUp(m_device, m_unitCount, &m_record);
        Types::KeepAfterSetUp(m_setDlg->Settings(), m_fallbackSettings);
    }
    std::string ApplyToAnalyser() override { return m_setDlg->MeasurePage()->ApplyToAnalyser(); }

    FrameList RecordFrames() override { return m_record.Frames(); }
    size_t RecordFrameCount() override { return m_record.FrameCount(); }
    void ClearRecord() override { m_record.Clear(); }
    int WriteRecord(const std::string& path) override
    {
        return m_record.Write(LiveSettings(), path, m_evaluators);
    }
    bool ReadRecord(const std::string& path, int* testTimeMs) override
    {
        // A file without frames, or one that does not read, leaves the record and the settings as they were.
        TestRecord probe;
        const auto ok = decltype(probe.Read(path))::ok;
        if (probe.Read(path) != ok || probe.FrameCount() == 0 || m_record.Read(path) != ok)
            return false;
        LiveSettings() = m_record.Settings();
        *testTimeMs = Types::TestTimeMs(m_record.Settings());
        return true;
    }

    std::string TestFolderPath() override { return Types::TestFolder(); }
    const void* FileListData() override { return &m_fileList; }
    QWidget* MakeBrowser() override
    {
        m_browser = Types::MakeBrowser(
            m_fileList, [this](const std::string& path) { LoadTestFile(path); }, m_window);
        return m_browser;
    }
    void FillBrowser() override { m_browser->Fill(); }
    QWidget* BrowserWidget() const override { return m_browser; }

    StandardEvaluators m_evaluators;
    TestRecord m_record;
    FileIndex m_fileList;
    Settings m_fallbackSettings; // before the settings dialog exists
    SetDlg* m_setDlg = nullptr;
    BrowserWindow* m_browser = nullptr;
};

} // namespace overtonia
