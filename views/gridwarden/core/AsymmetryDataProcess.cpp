#include "views/gridwarden/core/AsymmetryDataProcess.h"

#include "base/TickCount.h"
#include "views/gridwarden/core/ProgressText.h"

#include <algorithm>
#include <cmath>

namespace {

// Shared by every asymmetry process: the dots of the progress text keep moving across runs.
unsigned s_dotCounter = 0;

double LargestDifference(double a, double b, double c)
{
    return std::max({std::abs(a - b), std::abs(b - c), std::abs(a - c)});
}

} // namespace

AsymmetryDataProcess::AsymmetryDataProcess() = default;
AsymmetryDataProcess::~AsymmetryDataProcess() = default;

void AsymmetryDataProcess::Start()
{
    m_info.elapsed = 0;
    m_info.maxUnbalance = -999999.9;
    m_info.progress = 0;
    m_startTick = 0;
    m_lastTick = 0;
    m_phase = 0;
    m_minute = 0;
    m_info.minuteRows.clear();

    // states[j][c]: minute j of chain c (S1, S2, S3); minute j hands over to minute j + 1 of its chain.
    std::vector<std::unique_ptr<ITestState>> states;
    states.reserve(kMinutes * 3);
    for (int i = 0; i < kMinutes * 3; ++i)
        states.push_back(std::make_unique<StasticsState>(ITestState::kFrames, kFramesPerMinute));
    for (int j = 0; j + 1 < kMinutes; ++j)
        for (int c = 0; c < 3; ++c)
            states[j * 3 + c]->next = states[(j + 1) * 3 + c].get();
    m_states = std::move(states); // the states of the previous run go here
    for (int c = 0; c < 3; ++c)
        m_slots[c] = m_states[c].get();
    m_startTick = Utility::GetTickCount32();
}

void AsymmetryDataProcess::UpdateProgress(const ITestState* state)
{
    const int frames = state->runCount + kFramesPerMinute * m_minute;
    m_info.elapsed = static_cast<float>(frames);
    // In whole frames, so that 60 of 300 is 20 % and not a rounding below it.
    m_info.progress = frames * 100 / (kMinutes * kFramesPerMinute);
}

void AsymmetryDataProcess::Process(GeneralData* data)
{
    if (!data)
        return;
    m_info.text = ProgressText(L"测试进行中", ++s_dotCounter);

    data->consumed = 0;
    double* quantities[3] = {&m_info.s1, &m_info.s2, &m_info.s3};
    for (std::size_t i = 0; i < 3 && i < data->values.size(); ++i) {
        *quantities[i] = data->values[i];
        ++data->consumed;
    }
    const double u = LargestDifference(m_info.s1, m_info.s2, m_info.s3);
    if (u > m_info.maxUnbalance)
        m_info.maxUnbalance = u;

    m_lastTick = Utility::GetTickCount32();
    m_phase = 0;
    if (!m_slots[0])
        return;
    UpdateProgress(m_slots[0]);
    NotifyAsymmetry(&m_info);

    // A finishing state moves its slot on inside the call, so each slot is read afresh.
    m_slots[0]->Run(data, this, 0);
    m_phase = 1;
    if (m_slots[1])
        m_slots[1]->Run(data, this, 1);
    m_phase = 2;
    if (m_slots[2])
        m_slots[2]->Run(data, this, 2);
}

void AsymmetryDataProcess::OnStateFinished(const IStateResult* result)
{
    if (m_phase < 0 || m_phase > 2 || !m_slots[m_phase])
        return;
    ITestState* finished = m_slots[m_phase];
    auto& rows = m_info.minuteRows;
    const bool haveRow = static_cast<int>(rows.size()) > m_minute;
    switch (m_phase) {
    case 0:
        if (result)
            rows.push_back({result->GetValue(), 0, 0, 0, 0, 0, 0});
        break;
    case 1:
        if (result && haveRow)
            rows[m_minute].s2Mean = result->GetValue();
        break;
    default: {
        if (haveRow) {
            AsymmetryMinuteRow& row = rows[m_minute];
            if (result)
                row.s3Mean = result->GetValue();
            row.diff12 = std::abs(row.s1Mean - row.s2Mean);
            row.diff23 = std::abs(row.s2Mean - row.s3Mean);
            row.diff13 = std::abs(row.s1Mean - row.s3Mean);
            row.unbalance = std::max({row.diff12, row.diff23, row.diff13});
        }
        UpdateProgress(finished);
        ++m_minute;
        NotifyAsymmetry(&m_info);
        break;
    }
    }
    m_slots[m_phase] = finished->next;
}
