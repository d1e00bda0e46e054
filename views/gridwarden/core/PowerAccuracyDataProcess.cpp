/*
 * Walks a linear chain of states and publishes a prompt record for each frame taken while the
 * chain runs. Start builds the chain and takes the start tick; Process fills the record for the
 * current state, notifies the observers and then runs that state, which may call back into
 * OnStateFinished. That callback stores the mean of a judged minute and moves to the next state,
 * or ends the test after the last.
 */
#include "views/gridwarden/core/PowerAccuracyDataProcess.h"

#include "base/TickCount.h"
#include "views/gridwarden/core/ProgressText.h"

unsigned PowerAccuracyDataProcess::s_dots = 0;

void PowerAccuracyDataProcess::Start()
{
    m_info = PowerAccuracyPromptInfo{};
    Clear();
    m_chain.clear();
    for (int step = 0; step < kSteps; ++step) {
        m_chain.push_back(std::make_unique<DoNothingState>(ITestState::kMilliseconds, kMinuteMs));
        m_chain.push_back(std::make_unique<StasticsState>(ITestState::kMilliseconds, kMinuteMs));
    }
    for (size_t i = 0; i + 1 < m_chain.size(); ++i)
        m_chain[i]->next = m_chain[i + 1].get();
    m_current = m_chain.front().get();
    // Clear zeroes the start tick, so it is taken after that call.
    m_startTick = Utility::GetTickCount32();
}

void PowerAccuracyDataProcess::Clear()
{
    m_info.meanCount = 0;
    m_meanCount = 0;
    m_startTick = 0;
    m_frameTick = 0;
    m_info.minuteMeans.clear();
}

void PowerAccuracyDataProcess::Process(GeneralData* data)
{
    if (!m_current)
        return;
    std::wstring text = L"测试进行中,";
    m_info.phase = 0;
    if (m_current->kind == ITestState::kWaiting) {
        text += L"调节稳定过程";
    } else if (m_current->kind == ITestState::kStatistics) {
        text += L"数据统计过程";
        m_info.phase = 1;
    }
    m_info.text = ProgressText(text, ++s_dots);
    m_frameTick = Utility::GetTickCount32();
    m_info.meanCount = static_cast<int>(m_info.minuteMeans.size());
    // Unsigned difference: right across the tick's wrap.
    const std::uint32_t elapsedMs = m_frameTick - m_startTick;
    m_info.minutes = static_cast<float>(elapsedMs / 1000.0 / 60.0 - 2.0);

    if (data) {
        data->consumed = 0;
        if (!data->values.empty()) {
            m_info.power = data->values[0];
            data->consumed = 1;
        }
    }
    // Ten minutes in, minutes is 8 and progress 50. Each state times itself from its own first
    // frame, so the chain can outlast 20 minutes; 99 holds until it ends.
    const int progress = static_cast<int>((m_info.minutes + 2.0) / 20.0 * 100.0);
    m_info.progress = progress > 99 ? 99 : progress;

    // Published before the state runs, since a finishing state changes the phase, the means and
    // m_current; the frame that ends a judged minute still goes out with phase 1.
    NotifyPowerAccuracy(&m_info);
    m_current->Run(data, this, 0);
}

void PowerAccuracyDataProcess::OnStateFinished(const IStateResult* result)
{
    if (!m_current)
        return;
    if (m_current->kind == ITestState::kStatistics) {
        m_info.minuteMeans.push_back(result ? result->GetValue() : 0.0);
        ++m_meanCount;
        m_info.meanCount = m_meanCount;
        // The minute is over: this record brings its mean, and its frame (judged in the frame's own record
        // against this step) must not be judged again against the next step's set point.
        m_info.phase = 0;
        NotifyPowerAccuracy(&m_info);
    }
    if (m_current->next) {
        m_current = m_current->next;
        return;
    }
    m_info.text = L"测试结束";
    m_info.progress = 100;
    NotifyPowerAccuracy(&m_info);
    m_current = nullptr;
}
