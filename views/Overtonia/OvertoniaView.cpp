#include "views/Overtonia/OvertoniaView.h"

#include "app/sdk/DisplayHostTable.h"
#include "base/ProgramFolder.h"
#include "compat/winmsg/WinMsg.h"
#include "views/Overtonia/ResultViews.h"
#include "views/Overtonia/SummaryResult.h"
#include "views/kit/harmonic/ReportExport.h"

namespace overtonia {
namespace {

namespace wm = compat::winmsg;

// Cancelling the start tip leaves the analyser in the harmonic mode, ready for the next start: its updates
// are ignored while no test runs, and closing the view or ending a test leaves the mode.
constexpr HarmonicViewTraits kTraits{COrvixOvertonia::kRequester, "COrvixOvertonia", ".ihd_3_2",
                                     wm::MB_ICONINFORMATION, false};

// A unit's summary from the view's settings and its evaluation, read when the summary job runs (the view
// waits in the modal report dialog meanwhile).
class UnitSummary final : public ISummaryDocument {
public:
    UnitSummary(COrvixOvertonia& view, int unit, const std::string& folder, const std::string& stamp)
        : m_view(view), m_result(unit, folder, stamp, view.SummaryTemplatePath())
    {
    }
    void Generate(const ReportCoverInfo& cover) override
    {
        const Evaluators& e = m_view.GetEvaluators();
        const size_t u = static_cast<size_t>(m_result.Unit());
        m_result.Generate(m_view.LiveSettings(), cover, u < e.size() ? e[u].get() : nullptr);
    }
    bool Ready() const override { return m_result.Ready(); }
    std::string DocumentPath() const override { return m_result.DocumentPath(); }
    std::string CopyPath() const override { return m_result.CopyPath(); }

private:
    COrvixOvertonia& m_view;
    CSummaryResult m_result;
};

} // namespace

COrvixOvertonia::COrvixOvertonia(ViewMode mode) : CStandardTestView(mode, kTraits) {}

COrvixOvertonia::~COrvixOvertonia()
{
    Shutdown();
}

void COrvixOvertonia::RecordFrame(const QW_DATA_EX& extended)
{
    m_record.AddFrame(m_unitCount, extended, UnitFlags());
}

void COrvixOvertonia::LoadTestFileList(TestFileList& list) const
{
    list.Rescan(TestFolder());
}

void COrvixOvertonia::OnAttach(const void* hostTable)
{
    const auto* table = static_cast<const DisplayHostTable*>(hostTable);
    if (table)
        m_limits.Load(table->currentSettings, table->defaultSettings);
    if (m_mode == ViewMode::compare && m_manager)
        m_manager->NotifyViews(notify::limitSource, &m_limits);
}

testkit::Evaluation COrvixOvertonia::MakeUnitsEvaluation(int testTimeMs)
{
    HarmonicTestSettings& settings = LiveSettings();
    // The views still point at the old objects: they are told of the new ones before they draw again.
    m_evaluators.clear();
    for (int k = 0; k < settings.EnabledUnitCount(); ++k) {
        auto e = CreateQueryLimits(settings.standard.equipmentClass);
        if (!e)
            e = CreateQueryLimits(0);
        e->SetLimitTable(&m_limits, settings.standard.powerRange);
        m_evaluators.push_back(std::move(e));
    }
    settings.standard.durationMs = testTimeMs;
    return [this](const std::atomic<bool>&) {
        const HarmonicTestSettings& settings = LiveSettings();
        auto result = std::make_shared<testkit::TestResult>();
        for (size_t u = 0; u < m_evaluators.size(); ++u) {
            m_evaluators[u]->Evaluate(m_frames, static_cast<int>(u), settings.standard.durationMs);
            CQueryLimits::CheckTestConditions(*m_evaluators[u], settings, static_cast<int>(u));
            result->verdicts.push_back({std::to_wstring(u + 1), !m_evaluators[u]->Failed(), {}});
        }
        return result;
    };
}

void COrvixOvertonia::CreateEvaluationViews()
{
    m_manager->CreateAllViews(&m_frames, &m_evaluators, EvaluationViewIds());
    m_manager->SetDataSource(&m_evaluators);
}

std::unique_ptr<CChartViewManager> COrvixOvertonia::MakeManager(QScrollArea* area)
{
    return std::make_unique<CChartViewManager>(area, CreateResultView);
}

std::unique_ptr<ISummaryDocument> COrvixOvertonia::MakeUnitReport(int unit, const std::string& folder,
                                                                  const std::string& stamp)
{
    return std::make_unique<UnitSummary>(*this, unit, folder, stamp);
}

std::string COrvixOvertonia::SummaryTemplate()
{
    return Utility::JoinPath(Utility::GetProgramFolder(), "Config/IEC61000/IEC61000-3-2.dotx");
}

} // namespace overtonia
