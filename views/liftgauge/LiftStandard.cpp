/*
 * Bridges the test bench to the analyser control: Apply sends the current settings record, and
 * MakeEvaluation supplies a run result without a verdict.
 */
#include "views/liftgauge/LiftStandard.h"

#include "views/liftgauge/core/QWControl.h"

#include <memory>

namespace liftgauge {

std::wstring LiftStandard::Name() const
{
    return CQWControl::kRequester;
}

int LiftStandard::Mode() const
{
    return CQWControl::kViewMode;
}

bool LiftStandard::Apply(IDevice&, std::wstring& error)
{
    if (m_control.Apply(m_settings.Get()))
        return true;
    const SetUpRefusal& refusal = m_control.Refusal();
    // An empty setting name gives an empty message; on success error is left as it came in.
    error = refusal.setting.empty() ? std::wstring()
                                    : L"仪器未接受设置“" + refusal.setting + L"”（" + refusal.answer + L"）";
    return false;
}

testkit::Evaluation LiftStandard::MakeEvaluation(testkit::FrameList)
{
    return [](const std::atomic<bool>&) { return std::make_shared<const testkit::TestResult>(); };
}

} // namespace liftgauge
