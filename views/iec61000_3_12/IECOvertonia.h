#pragma once

// The IEC 61000-3-12 harmonic emission test view (CIECOvertonia) on the harmonic test views' shared body:
// its settings and test record, the judging of every recorded unit, the ".ihd_3_12" files and the units'
// reports, with its own result views.

#include "views/kit/harmonic/HarmonicTestView.h"
#include "views/iec61000_3_12/ResultViews.h"
#include "views/iec61000_3_12/core/TestFile.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace iec312 {

class CSetDlg;
class CFileList;

using overtonia::ViewMode;

class CIECOvertonia final : public overtonia::CHarmonicTestView {
public:
    static constexpr const wchar_t* kRequester = L"IEC61000-3-12谐波测试";

    explicit CIECOvertonia(ViewMode mode);
    ~CIECOvertonia() override;

    // For the tests and the demo.
    const Evaluators& GetEvaluators() const { return m_evaluators; }
    const CHarmonicTestFile& Record() const { return m_record; }
    TestSettings& LiveSettings();
    CSetDlg* SettingsDialog() const { return m_setDlg; }

private:
    const std::array<int32_t, 7>& UnitFlags() const override;
    int EnabledUnitCount() override { return LiveSettings().EnabledUnitCount(); }
    int TestTimeS() override { return LiveSettings().standard.durationS; }
    int64_t StartTime() override { return LiveSettings().standard.startTime; }
    void SetStartTime(int64_t seconds) override { LiveSettings().standard.startTime = seconds; }
    void SetModelName(const std::string& model) override { LiveSettings().instrument.SetModelName(model); }
    const void* SettingsData() override { return &LiveSettings(); }
    std::string EncodedSettings() override;
    QWidget* SettingsWidget() const override;
    void MakeSettingsDialog() override;
    std::string ApplyToAnalyser() override;
    void RecordFrame(const QW_DATA_EX& extended) override;
    overtonia::FrameList RecordFrames() override { return m_record.Frames(); }
    size_t RecordFrameCount() override { return m_record.FrameCount(); }
    void ClearRecord() override { m_record.Clear(); }
    int WriteRecord(const std::string& path) override;
    bool ReadRecord(const std::string& path, int* testTimeMs) override;
    std::string TestFolderPath() override { return TestFolder(); }
    void RescanFiles() override;
    const void* FileListData() override { return &m_index; }
    QWidget* MakeBrowser() override;
    void FillBrowser() override;
    QWidget* BrowserWidget() const override;
    void PrepareEvaluation(int testTimeMs) override;
    void RunEvaluation() override;
    bool AnyUnitFailed() override;
    void CreateEvaluationViews() override;
    std::unique_ptr<overtonia::CChartViewManager> MakeManager(QScrollArea* area) override;
    std::unique_ptr<overtonia::ISummaryDocument> MakeUnitReport(int unit, const std::string& folder,
                                                                const std::string& stamp) override;
    size_t ReportUnitCount() override { return static_cast<size_t>(EnabledUnitCount()); }

    Evaluators m_evaluators;
    CHarmonicTestFile m_record;
    ViewData m_viewData{&m_evaluators, &m_frames};
    TestFileIndex m_index;
    TestSettings m_fallbackSettings; // before the settings dialog exists
    CSetDlg* m_setDlg = nullptr;
    CFileList* m_browser = nullptr;
};

} // namespace iec312
