/*
 * Steps a ring of states through a curve test, one frame at a time. Process copies the frame into
 * the record, publishes it and then runs the current state; a state that finishes calls back into
 * OnStateFinished, which writes the result row and moves the ring on. A row is thus opened by the
 * jump watch and completed by the verification, with m_verificationCount as its index. Until Start
 * has built the ring, and again after Clear, frames are ignored.
 */
#include "views/gridwarden/core/CurveTestDataProcess.h"

#include "base/TickCount.h"
#include "views/gridwarden/core/CharacterCurve.h"
#include "views/gridwarden/core/ProgressText.h"

#include <cmath>
#include <cstdio>

unsigned CurveTestDataProcess::s_dots = 0;

namespace {

std::wstring HopText(double before, double after)
{
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.2fW -> %.2fW", before, after);
    return std::wstring(buf, buf + std::char_traits<char>::length(buf));
}

} // namespace

void CurveTestDataProcess::Start(const CurveTestSettings* settings)
{
    // Has to come before the settings are stored, since Clear sets m_settings and m_current to
    // null.
    Clear();
    m_settings = settings;
    // The threshold is fixed here for the whole run, while maxPower and qDeviation are read again
    // at each verification.
    const double threshold = settings ? settings->hopThreshold : CurveTestSettings{}.hopThreshold;
    m_hop = std::make_unique<CheckHopState>(threshold);
    m_wait = std::make_unique<DoNothingState>(ITestState::kFrames, kSettleFrames);
    m_verify = std::make_unique<DataVerifyState>([this](void* frame) { return AcceptFrame(frame); },
                                                 ITestState::kFrames, 1u);
    m_hop->next = m_wait.get();
    m_wait->next = m_verify.get();
    m_verify->next = m_hop.get();
    m_current = m_hop.get();
    m_info.rows.clear();
    m_info.rowCount = 0;
    m_verificationCount = 0;
    m_startTick = Utility::GetTickCount32();
}

void CurveTestDataProcess::Clear()
{
    m_info = CurvePromptInfo{};
    m_startTick = 0;
    m_lastTick = 0;
    m_verificationCount = 0;
    m_current = nullptr;
    m_settings = nullptr;
}

int CurveTestDataProcess::AcceptFrame(void* /*frame*/)
{
    return 1;
}

void CurveTestDataProcess::Process(GeneralData* data)
{
    if (!m_current || !data)
        return;
    m_lastTick = Utility::GetTickCount32();
    // Unsigned difference: right across the tick's wrap.
    m_info.elapsedSeconds = static_cast<float>(static_cast<std::uint32_t>(m_lastTick - m_startTick) / 1000.0);

    data->consumed = 0;
    // A frame with fewer than four values leaves the remaining fields as the previous frame set
    // them.
    double* const fields[] = {&m_info.P, &m_info.Q, &m_info.S, &m_info.lambda};
    for (double* field : fields) {
        if (static_cast<std::size_t>(data->consumed) >= data->values.size())
            break;
        *field = data->values[static_cast<std::size_t>(data->consumed)];
        ++data->consumed;
    }

    std::wstring text = L"测试进行中,";
    switch (m_current->kind) {
    case ITestState::kJumpWatch:
        m_info.waitingAfterHop = 0;
        m_info.verifying = 0;
        text += L"检测有功功率跳变过程";
        break;
    case ITestState::kWaiting:
        m_info.waitingAfterHop = 1;
        m_info.verifying = 0;
        // The wait's own count before this frame: 12, 25, ... 100 over its eight frames.
        m_info.progress = static_cast<int>((m_current->runCount + 1) * 0.125 * 100);
        text += L"已检测到有功功率跳变，即将校验特征曲线";
        break;
    case ITestState::kVerification:
        m_info.waitingAfterHop = 0;
        m_info.verifying = 1;
        text += L"校验特征曲线值";
        break;
    default:
        break;
    }
    m_info.text = ProgressText(text, ++s_dots);
    // Goes out before the state runs, so observers see the phase this frame was received in.
    NotifyCurve(&m_info);
    m_current->Run(data, this, 0);
}

void CurveTestDataProcess::OnStateFinished(const IStateResult* result)
{
    if (!m_current)
        return;
    if (m_current->kind == ITestState::kJumpWatch) {
        if (result) {
            double before = 0;
            double after = 0;
            result->GetRange(before, after);
            CurveTestRow row;
            row.hopText = HopText(before, after);
            // rowCount stays as it is until the verification ends, which marks this row as
            // incomplete.
            m_info.rows.push_back(row);
        }
    } else if (m_current->kind == ITestState::kVerification) {
        const auto i = static_cast<std::size_t>(m_verificationCount);
        // A jump watch that finished without a window (a frame without P) added no row.
        if (m_info.rows.size() <= i)
            m_info.rows.resize(i + 1);
        CurveTestRow& row = m_info.rows[i];
        row.P = m_info.P;
        row.S = m_info.S;
        row.Q = m_info.Q;
        row.lambda = m_info.lambda;
        const double maxPower = m_settings ? m_settings->maxPower : CurveTestSettings{}.maxPower;
        const double qDeviation = m_settings ? m_settings->qDeviation : CurveTestSettings{}.qDeviation;
        // With maxPower 100, P 50 and a curve lambda of 0.8, qChar is 0.6 * 50 / 0.8 = 37.5; a
        // measured Q of 37.505 differs by 0.005 and conforms at a qDeviation of 0.01.
        if (CharacterCurve::Instance().Lookup(maxPower, row.P, row.qChar, row.lambdaChar)) {
            row.lambdaDiff = std::fabs(row.lambda - row.lambdaChar);
            row.qDiff = std::fabs(row.Q - row.qChar);
            // Equality conforms; a qDiff that is not a number (a measured Q that is not) does not.
            row.conforms = row.qDiff <= qDeviation ? 1 : 0;
            row.hasCharacteristic = 1;
        } else {
            row.lambdaChar = -1;
            row.qChar = -1;
            row.lambdaDiff = -1;
            row.qDiff = -1;
            row.conforms = 0;
            row.hasCharacteristic = 0;
        }
        m_info.rowCount = static_cast<int>(m_verificationCount + 1);
        NotifyCurve(&m_info);
        m_verificationCount += 1;
        // The same three states serve the next jump, so they are reset before the ring returns to
        // the jump watch.
        m_hop->Reset();
        m_wait->Reset();
        m_verify->Reset();
    }
    // Moved last, because the branches above choose by the kind of the state that finished; the
    // wait gets here without touching a row.
    m_current = m_current->next;
}
