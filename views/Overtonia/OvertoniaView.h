#pragma once

// The IEC 61000-3-2 harmonic emission test view (COrvixOvertonia) on the harmonic test views' shared body:
// its settings and test record, the limit table from the host, class A to D judging of every order of every
// enabled unit, the ".ihd_3_2" files and the units' summaries.

#include "views/kit/harmonic/FileBrowser.h"
#include "views/kit/harmonic/SettingsDialog.h"
#include "views/kit/harmonic/StandardTestView.h"
#include "views/kit/harmonic/core/HarmonicLimitTable.h"
#include "views/kit/harmonic/core/HarmonicTestFile.h"
#include "views/kit/harmonic/core/QueryLimits.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace overtonia {

struct OvertoniaTypes {
    using Settings = HarmonicTestSettings;
    using SetDlg = CSetDlg;
    using Record = CHarmonicTestFile;
    using FileIndex = TestFileList;
    using Evaluators = overtonia::Evaluators;
    static testkit::TestFileBrowser* MakeBrowser(FileIndex& list, testkit::TestFileBrowser::Loader load,
                                                 QWidget* parent)
    {
        return MakeTestBrowser(list, std::move(load), parent);
    }
    static std::string TestFolder() { return overtonia::TestFolder(); }
    static const std::array<int32_t, 7>& UnitFlags(const Settings& s) { return s.unitFlags; }
    static int TestTimeMs(const Settings& s) { return s.standard.durationMs; }
    // The dialog's SetUp names the analyser it found; the model name the view was told stays.
    static void KeepAfterSetUp(Settings& made, const Settings& fallback)
    {
        made.SetModelName(fallback.ModelName());
    }
};

class COrvixOvertonia final : public CStandardTestView<OvertoniaTypes> {
public:
    static constexpr const wchar_t* kRequester = L"IEC谐波视图";

    explicit COrvixOvertonia(ViewMode mode);
    ~COrvixOvertonia() override;

    // Refills the list from the test folder.
    void LoadTestFileList(TestFileList& list) const;

    // For the tests and the demo.
    const HarmonicLimitTable& Limits() const { return m_limits; }
    // The units' summary template: the program folder's, unless a test names another.
    static std::string SummaryTemplate();
    void SetSummaryTemplate(std::string path) { m_summaryTemplate = std::move(path); }
    const std::string& SummaryTemplatePath() const { return m_summaryTemplate; }

private:
    int EnabledUnitCount() override { return LiveSettings().EnabledUnitCount(); }
    int TestTimeS() override { return LiveSettings().standard.testTime; }
    int64_t StartTime() override { return LiveSettings().standard.startTime; }
    void SetStartTime(int64_t seconds) override { LiveSettings().standard.startTime = seconds; }
    void SetModelName(const std::string& model) override { LiveSettings().SetModelName(model); }
    void RecordFrame(const QW_DATA_EX& extended) override;
    void RescanFiles() override { LoadTestFileList(m_fileList); }
    testkit::Evaluation MakeUnitsEvaluation(int testTimeMs) override;
    void CreateEvaluationViews() override;
    std::unique_ptr<CChartViewManager> MakeManager(QScrollArea* area) override;
    std::unique_ptr<ISummaryDocument> MakeUnitReport(int unit, const std::string& folder,
                                                     const std::string& stamp) override;
    size_t ReportUnitCount() override { return m_evaluators.size(); }
    void OnAttach(const void* hostTable) override;

    HarmonicLimitTable m_limits;
    std::string m_summaryTemplate = SummaryTemplate();
};

} // namespace overtonia
