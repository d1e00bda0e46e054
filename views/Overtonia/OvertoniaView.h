#pragma once

// The IEC 61000-3-2 harmonic emission test view (COrvixOvertonia) on the harmonic test views' shared body:
// its settings and test record, the limit table from the host, class A to D judging of every order of every
// enabled unit, the ".ihd_3_2" files and the units' summaries.

#include "views/kit/harmonic/core/HarmonicLimitTable.h"
#include "views/kit/harmonic/core/HarmonicTestFile.h"
#include "views/kit/harmonic/HarmonicTestView.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace overtonia {

class CFileBrower;
class CSetDlg;

class COrvixOvertonia final : public CHarmonicTestView {
public:
    static constexpr const wchar_t* kRequester = L"IEC谐波视图";

    explicit COrvixOvertonia(ViewMode mode);
    ~COrvixOvertonia() override;

    // Refills the list from the test folder.
    void LoadTestFileList(TestFileList& list) const;

    // For the tests and the demo.
    const Evaluators& GetEvaluators() const { return m_evaluators; }
    const CHarmonicTestFile& Record() const { return m_record; }
    HarmonicTestSettings& LiveSettings();
    CSetDlg* SettingsDialog() const { return m_setDlg; }
    CFileBrower* Browser() const { return m_browser; }
    const HarmonicLimitTable& Limits() const { return m_limits; }
    // The units' summary template: the program folder's, unless a test names another.
    static std::string SummaryTemplate();
    void SetSummaryTemplate(std::string path) { m_summaryTemplate = std::move(path); }
    const std::string& SummaryTemplatePath() const { return m_summaryTemplate; }

private:
    const std::array<int32_t, 7>& UnitFlags() const override;
    int EnabledUnitCount() override { return LiveSettings().EnabledUnitCount(); }
    int TestTimeS() override { return LiveSettings().standard.testTime; }
    int64_t StartTime() override { return LiveSettings().standard.startTime; }
    void SetStartTime(int64_t seconds) override { LiveSettings().standard.startTime = seconds; }
    void SetModelName(const std::string& model) override { LiveSettings().SetModelName(model); }
    const void* SettingsData() override { return &LiveSettings(); }
    std::string EncodedSettings() override;
    QWidget* SettingsWidget() const override;
    void MakeSettingsDialog() override;
    std::string ApplyToAnalyser() override;
    void RecordFrame(const QW_DATA_EX& extended) override;
    FrameList RecordFrames() override { return m_record.Frames(); }
    size_t RecordFrameCount() override { return m_record.FrameCount(); }
    void ClearRecord() override { m_record.Clear(); }
    int WriteRecord(const std::string& path) override;
    bool ReadRecord(const std::string& path, int* testTimeMs) override;
    std::string TestFolderPath() override { return TestFolder(); }
    void RescanFiles() override { LoadTestFileList(m_fileList); }
    const void* FileListData() override { return &m_fileList; }
    QWidget* MakeBrowser() override;
    void FillBrowser() override;
    QWidget* BrowserWidget() const override;
    void PrepareEvaluation(int testTimeMs) override;
    void RunEvaluation() override;
    bool AnyUnitFailed() override;
    void CreateEvaluationViews() override;
    std::unique_ptr<CChartViewManager> MakeManager(QScrollArea* area) override;
    std::unique_ptr<ISummaryDocument> MakeUnitReport(int unit, const std::string& folder,
                                                     const std::string& stamp) override;
    size_t ReportUnitCount() override { return m_evaluators.size(); }
    void OnAttach(const void* hostTable) override;

    HarmonicLimitTable m_limits;
    Evaluators m_evaluators;
    CHarmonicTestFile m_record;
    TestFileList m_fileList;
    HarmonicTestSettings m_fallbackSettings; // before the settings dialog exists
    std::string m_summaryTemplate = SummaryTemplate();
    CSetDlg* m_setDlg = nullptr;
    CFileBrower* m_browser = nullptr;
};

} // namespace overtonia
