/*
 * Ties the shared harmonic view body to this test at compile time: Iec312Types names the types and
 * static helpers the template works with, and CIECOvertonia overrides the steps that differ. The
 * short overrides read and write through LiveSettings() and cache nothing. The one member of its
 * own, m_viewData, joins the inherited evaluators and frames for the result views.
 */
#pragma once

// The IEC 61000-3-12 harmonic emission test view (CIECOvertonia) on the harmonic test views' shared body:
// its settings and test record, the judging of every recorded unit, the ".ihd_3_12" files and the units'
// reports, with its own result views.

#include "views/iec61000_3_12/FileList.h"
#include "views/iec61000_3_12/ResultViews.h"
#include "views/iec61000_3_12/SettingsPages.h"
#include "views/iec61000_3_12/core/TestFile.h"
#include "views/kit/harmonic/SettingsDialog.h"
#include "views/kit/harmonic/StandardTestView.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace iec312 {

using overtonia::ViewMode;

struct Iec312Types {
    using Settings = TestSettings;
    using SetDlg = CSetDlg;
    using Record = CHarmonicTestFile;
    using FileIndex = TestFileIndex;
    using Evaluators = iec312::Evaluators;
    static testkit::TestFileBrowser* MakeBrowser(FileIndex& index, testkit::TestFileBrowser::Loader load,
                                                 QWidget* parent)
    {
        return MakeFileList(index, std::move(load), parent);
    }
    // The namespace has to be written out; a bare TestFolder() would find this member and call
    // itself without end.
    static std::string TestFolder() { return iec312::TestFolder(); }
    static const std::array<int32_t, 7>& UnitFlags(const Settings& s) { return s.instrument.unitFlags; }
    static int TestTimeMs(const Settings& s) { return s.standard.testTimeMs; }
    // Empty on purpose: this test carries nothing from one settings object into the other.
    static void KeepAfterSetUp(Settings&, const Settings&) {}
};

class CIECOvertonia final : public overtonia::CStandardTestView<Iec312Types> {
public:
    static constexpr const wchar_t* kRequester = L"IEC61000-3-12谐波测试";

    explicit CIECOvertonia(ViewMode mode);
    ~CIECOvertonia() override;

private:
    int EnabledUnitCount() override { return LiveSettings().EnabledUnitCount(); }
    // The planned length in seconds. The length reached is testTimeMs, in milliseconds, which
    // MakeUnitsEvaluation() writes.
    int TestTimeS() override { return LiveSettings().standard.durationS; }
    int64_t StartTime() override { return LiveSettings().standard.startTime; }
    void SetStartTime(int64_t seconds) override { LiveSettings().standard.startTime = seconds; }
    void SetModelName(const std::string& model) override { LiveSettings().instrument.SetModelName(model); }
    void RecordFrame(const QW_DATA_EX& extended) override;
    void RescanFiles() override;
    testkit::Evaluation MakeUnitsEvaluation(int testTimeMs) override;
    void CreateEvaluationViews() override;
    std::unique_ptr<overtonia::CChartViewManager> MakeManager(QScrollArea* area) override;
    std::unique_ptr<overtonia::ISummaryDocument> MakeUnitReport(int unit, const std::string& folder,
                                                                const std::string& stamp) override;
    // Reports cover the same units as the evaluation, indexes 0 to EnabledUnitCount() - 1.
    size_t ReportUnitCount() override { return static_cast<size_t>(EnabledUnitCount()); }

    // Points into the base class, whose members are built before this one and destroyed after it.
    ViewData m_viewData{&m_evaluators, &m_frames};
};

} // namespace iec312
