/*
 * Supplies the steps of the harmonic test view that are particular to this test: keeping live
 * frames, judging the recorded units, and creating result views and unit reports. Live frames go
 * into m_record. The evaluation job reads m_frames and fills m_evaluators, from which the result
 * views and UnitSummary then take their figures, so a report needs an evaluation before it.
 */
#include "views/iec61000_3_12/IECOvertonia.h"

#include "compat/winmsg/WinMsg.h"
#include "views/kit/harmonic/ReportExport.h"
#include "views/iec61000_3_12/UnitReport.h"

namespace iec312 {
namespace {

namespace wm = compat::winmsg;

// Cancelling the start tip takes the analyser out of the harmonic mode again.
constexpr overtonia::HarmonicViewTraits kTraits{CIECOvertonia::kRequester, "CIECOvertonia", kTestFileSuffix,
                                                wm::MB_ICONWARNING, true};

// A recorded unit's report from the view's settings and its evaluator, read when the summary job runs (the
// view waits in the modal report dialog meanwhile).
class UnitSummary final : public overtonia::ISummaryDocument {
public:
    UnitSummary(CIECOvertonia& view, int unit, const std::string& folder, const std::string& stamp)
        : m_view(view), m_report(unit, folder, stamp, ReportTemplatePath())
    {
    }
    void Generate(const ReportCoverInfo& cover) override
    {
        const size_t u = static_cast<size_t>(m_report.Unit());
        // A unit beyond the evaluators produces nothing; a negative one turns into a huge size_t
        // and fails the same test.
        if (u < m_view.GetEvaluators().size())
            m_report.Generate(m_view.LiveSettings(), cover, m_view.GetEvaluators()[u]);
    }
    bool Ready() const override { return m_report.Ready(); }
    std::string DocumentPath() const override { return m_report.DocumentPath(); }
    std::string CopyPath() const override { return m_report.CopyPath(); }

private:
    CIECOvertonia& m_view;
    CUnitReport m_report;
};

} // namespace

CIECOvertonia::CIECOvertonia(ViewMode mode) : CStandardTestView(mode, kTraits) {}

CIECOvertonia::~CIECOvertonia()
{
    // Has to run here: once the base destructor starts, virtual calls no longer reach this class's
    // overrides.
    Shutdown();
}

void CIECOvertonia::RecordFrame(const QW_DATA_EX& extended)
{
    m_record.AppendLiveFrame(m_unitCount, extended, UnitFlags());
}

void CIECOvertonia::RescanFiles()
{
    m_fileList.Rescan(TestFolder());
}

testkit::Evaluation CIECOvertonia::MakeUnitsEvaluation(int testTimeMs)
{
    // Stored now, before the returned job runs, so that the job judges with this duration.
    LiveSettings().standard.testTimeMs = testTimeMs;
    return [this](const std::atomic<bool>&) {
        TestSettings& settings = LiveSettings();
        auto result = std::make_shared<testkit::TestResult>();
        const int n = settings.EnabledUnitCount();
        for (int k = 0; k < n; ++k) {
            CHarmonicAnalysis& e = m_evaluators[static_cast<size_t>(k)];
            e.Evaluate(m_frames, k, &settings);
            e.CheckSupply(settings);
            // Failed() is read after both Evaluate() and CheckSupply(). Units count from 0 inside
            // but from 1 in the verdict, so k = 0 is reported as "1".
            result->verdicts.push_back({std::to_wstring(k + 1), !e.Failed(), {}});
        }
        return result;
    };
}

void CIECOvertonia::CreateEvaluationViews()
{
    m_manager->CreateAllViews(&m_frames, nullptr, EvaluationViewIds());
}

std::unique_ptr<overtonia::CChartViewManager> CIECOvertonia::MakeManager(QScrollArea* area)
{
    // The views get the address of m_viewData and the lambda holds this, so neither may outlive
    // this object.
    return std::make_unique<overtonia::CChartViewManager>(
        area, [this](int id, QWidget* parent) { return CreateResultView(id, parent, &m_viewData); });
}

std::unique_ptr<overtonia::ISummaryDocument>
CIECOvertonia::MakeUnitReport(int unit, const std::string& folder, const std::string& stamp)
{
    return std::make_unique<UnitSummary>(*this, unit, folder, stamp);
}

} // namespace iec312
