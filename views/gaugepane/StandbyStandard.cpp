/*
 * Adapts the standby-power panel to the test bench. Starting a test runs the panel's begin
 * function, and a result is built on request from the panel's MeasureLogic. The records are copied
 * into the result, so it keeps its values when later updates change the panel's.
 */
#include "views/gaugepane/StandbyStandard.h"

#include "views/gaugepane/core/InstrumentSteps.h"

namespace gaugepane {

// The mode is held by reference, so the variable passed in must outlive this object.
StandbyStandard::StandbyStandard(const int& mode, std::function<bool()> begin,
                                 std::function<const MeasureLogic*()> logic)
    : m_mode(mode), m_begin(std::move(begin)), m_logic(std::move(logic))
{
}

std::wstring StandbyStandard::Name() const
{
    return ViewName(m_mode);
}

bool StandbyStandard::Apply(IDevice&, std::wstring&)
{
    return m_begin && m_begin();
}

testkit::Evaluation StandbyStandard::MakeEvaluation(testkit::FrameList)
{
    return {};
}

std::shared_ptr<const testkit::TestResult> StandbyStandard::LiveResult()
{
    const MeasureLogic* logic = m_logic ? m_logic() : nullptr;
    if (!logic)
        return nullptr;
    auto result = std::make_shared<StandbyResult>();
    result->stability = logic->stability;
    result->power = logic->power;
    // A quantity passes with the panel's words for within its limits; one not tested yet does not.
    const auto judged = [&](const wchar_t* item, const std::wstring& verdict) {
        // The panel's wording is kept beside the yes or no, so an empty verdict shows as not
        // passed.
        result->verdicts.push_back({item, verdict == L"通过" || verdict == L"稳定", verdict});
    };
    const StabilityRecord& s = result->stability;
    judged(L"电压有效值(U)", s.voltageVerdict);
    judged(L"电压频率(FU)", s.frequencyVerdict);
    judged(L"电压峰值因数(UCF)", s.crestVerdict);
    judged(L"电压总谐波畸变率(UTHD)", s.thdVerdict);
    judged(L"有功功率(P)", result->power.powerVerdict);
    return result;
}

} // namespace gaugepane
