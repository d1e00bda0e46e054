#include "views/gridwarden/core/OverFreDataProcess.h"

#include "base/TickCount.h"
#include "views/gridwarden/core/ProgressText.h"

#include <cmath>
#include <cstdint>

namespace {

// The frequency above which the unit has to reduce its power, and the reduction per hertz as a share of
// the power it delivered when the frequency first rose.
constexpr double kReductionStartHz = 50.2;
constexpr double kReductionPerHz = 0.4;
// Each step settles for a minute before its frames are judged.
constexpr std::uint32_t kSettleMs = 60000;

// Shared by every over-frequency process: the dots of the progress text keep moving across runs.
unsigned s_dotCounter = 0;

} // namespace

double OverFreTargetPower(double basePower, double frequency)
{
    if (frequency <= kReductionStartHz)
        return basePower;
    return basePower - kReductionPerHz * basePower * (frequency - kReductionStartHz);
}

OverFreDataProcess::OverFreDataProcess() = default;
OverFreDataProcess::~OverFreDataProcess() = default;

void OverFreDataProcess::Start(const OverFreSettings* settings)
{
    m_basePower = 0;
    m_settings = settings;
    m_info.statisticsOn = 0;
    m_info.stepRows.clear();
    if (m_state)
        m_state->Reset();
    else
        m_state = std::make_unique<DoNothingState>(ITestState::kFrames, -1);
}

void OverFreDataProcess::OnStateFinished(const IStateResult*) {}

void OverFreDataProcess::Process(GeneralData* data)
{
    if (!m_state || !m_settings || !data)
        return;
    m_info.text = ProgressText(L"测试进行中", ++s_dotCounter);

    data->consumed = 0;
    if (!data->values.empty()) {
        m_info.measuredPower = data->values[0];
        ++data->consumed;
        if (data->values.size() > 1) {
            m_info.frequency = data->values[1];
            ++data->consumed;
        }
    }

    const double p = m_info.measuredPower;
    const int k = m_settings->step;
    const double tol = 0.1 * m_settings->maxPower;
    auto& rows = m_info.stepRows;
    // Unsigned difference of the 32-bit tick: right across its wrap.
    const std::uint32_t settledMs =
        Utility::GetTickCount32() - static_cast<std::uint32_t>(m_settings->stepTick);
    if (k <= 0 || settledMs < kSettleMs) {
        m_info.text = L"调节稳定过程，不做统计...";
    } else if (k == 1 && rows.empty()) {
        // The first step fixes the power every later target is reduced from.
        m_info.statisticsOn = 1;
        m_basePower = p;
        m_info.targetPower = p;
        rows.push_back({p, p, 0.0, 1});
        m_info.upperLimit = p + tol;
        m_info.lowerLimit = p - tol;
    } else if (k >= 2 && k < static_cast<int>(m_settings->frequencies.size()) &&
               rows.size() == static_cast<std::size_t>(k - 1)) {
        m_info.statisticsOn = 1;
        const double target = OverFreTargetPower(m_basePower, m_settings->frequencies[k]);
        m_info.targetPower = target;
        m_info.upperLimit = target + tol;
        m_info.lowerLimit = target - tol;
        // The row keeps the size of the deviation from its first frame on, so that later frames compare
        // like with like and a large shortfall is not replaced by a small excess.
        const double d = std::abs(p - target);
        rows.push_back({p, target, d, d < tol ? 1 : 0});
    } else if (m_info.statisticsOn == 1 && !rows.empty()) {
        const double d = std::abs(p - m_info.targetPower);
        OverFreStepRow& last = rows.back();
        if (last.deviation < d)
            last = {p, last.targetPower, d, d < tol ? 1 : 0};
    }
    if (m_info.statisticsOn == 1)
        m_info.deviation = p - m_info.targetPower;
    m_info.frameCount = static_cast<float>(m_state->runCount);

    NotifyOverFrequency(&m_info);
    m_state->Run(data, this, 0);
}
