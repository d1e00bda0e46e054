/*
 * Connects the flicker test to the test bench: Apply passes the settings to the test control, and
 * MakeEvaluation packs the store's frames and the settings into a job that Evaluate turns into
 * verdicts per unit and for the whole test.
 */
#include "views/iec61000_3_3/FlickerStandard.h"

#include "base/TextConvert.h"
#include "views/iec61000_3_3/FlickerTest.h"

#include <string>

namespace glimmer33 {

std::wstring FlickerStandard::Name() const
{
    return kRequester;
}

int FlickerStandard::Mode() const
{
    return FLICKER_VIEW_MODE;
}

bool FlickerStandard::Apply(IDevice& device, std::wstring& error)
{
    if (!m_control)
        return false;
    return m_control->ApplySettings(device, m_settings.Get(), error);
}

testkit::Evaluation FlickerStandard::MakeEvaluation(testkit::FrameList)
{
    // The settings are copied when the job is made, so later edits to the record do not reach it.
    return [frames = m_store.Frames(), settings = m_settings.Copy()](const std::atomic<bool>& cancelled) {
        return std::shared_ptr<const testkit::TestResult>(Evaluate(frames, settings, cancelled));
    };
}

std::shared_ptr<const FlickerResult> FlickerStandard::Evaluate(FrameList frames,
                                                               const FlickerSettings& settings,
                                                               const std::atomic<bool>& cancelled)
{
    auto result = std::make_shared<FlickerResult>();
    result->evaluation.Init(std::move(frames), settings);
    for (int u = 0; u < kMaxUnits; ++u) {
        if (settings.units[u] != 1)
            continue;
        // Cancelling takes effect between units only and yields a null result.
        if (cancelled.load())
            return nullptr;
        const int verdict = result->evaluation.GetVerdict(u);
        // Only VERDICT_FAIL clears the flag; other verdicts differ just in their text.
        result->verdicts.push_back(
            {L"单元" + std::to_wstring(u + 1), verdict != VERDICT_FAIL, UTF8ToUnicode(ResultText(verdict))});
    }
    result->verdict = result->evaluation.GetTestVerdict();
    return result;
}

} // namespace glimmer33
