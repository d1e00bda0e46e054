/*
 * Averages power readings into one figure per test; which samples count depends on the elapsed
 * time and on the stability flag handed over by Init. AddSample files a reading by the time before
 * its step and only then moves the clock on, so Init has to come first to set the step. Blocks are
 * reduced to means as they close, and Result folds in the open block before averaging those means.
 * The energy method keeps no samples and only compares the integration time with its limit.
 */
#include "views/gaugepane/core/MeasureMethod.h"

#include <cmath>
#include <cstdint>

namespace gaugepane {
namespace {

constexpr double kTimeTolerance = 1e-6;
constexpr std::int64_t kBlockHundredths = 60000; // 600 s
constexpr double kFirstWindowEnd = 600.0;
constexpr double kSecondWindowEnd = 1200.0;

// A clock summed from fractional steps can land just short of the limit, so a shortfall below 1e-6
// s already counts as reached.
bool Reached(double elapsed, double limit)
{
    return elapsed - limit > kTimeTolerance || std::fabs(elapsed - limit) < kTimeTolerance;
}

// Appends the sample, then closes the block when the time before this sample's step is a whole number of
// blocks (the block that closes holds the new sample).
void AddToBlock(std::vector<double>& block, std::vector<double>& means, double value, double timeBefore)
{
    block.push_back(value);
    // Whole hundredths make the block test an integer remainder. With 1 s steps the first block
    // closes on the sample filed at 600 s and holds 601 samples; the next closes at 1200 s with
    // 600.
    const auto hundredths = static_cast<std::int64_t>(timeBefore * 100.0);
    if (hundredths >= kBlockHundredths && hundredths % kBlockHundredths == 0) {
        means.push_back(ComputeMean(block));
        block.clear();
    }
}

// A block of 601 samples at 2 W and an open one of 299 at 4 W give 3 W, where a plain mean over
// the samples would give about 2.66 W.
double CloseAndAverage(std::vector<double>& block, std::vector<double>& means)
{
    if (!block.empty())
        means.push_back(ComputeMean(block));
    return ComputeMean(means);
}

} // namespace

void CDirMeasure::AddSample(double value)
{
    AddToBlock(m_block, m_blockMeans, value, m_elapsed);
    m_elapsed += m_param.step;
}

bool CDirMeasure::IsFinished() const
{
    return Reached(m_elapsed, kFirstWindowEnd) || m_param.stable;
}

double CDirMeasure::Result()
{
    return CloseAndAverage(m_block, m_blockMeans);
}

void CDirMeasure::Reset()
{
    m_block.clear();
    m_blockMeans.clear();
    m_elapsed = 0;
}

void CAvgMeasure::AddSample(double value)
{
    if (m_param.stable)
        AddToBlock(m_block, m_blockMeans, value, m_elapsed);
    else if (m_elapsed < kFirstWindowEnd)
        m_firstWindow.push_back(value);
    else if (m_elapsed < kSecondWindowEnd)
        m_secondWindow.push_back(value);
    else
        AddToBlock(m_block, m_blockMeans, value, m_elapsed - kSecondWindowEnd);
    m_elapsed += m_param.step;
}

bool CAvgMeasure::IsFinished() const
{
    return Reached(m_elapsed, kSecondWindowEnd) || m_param.stable;
}

double CAvgMeasure::Result()
{
    // At exactly 600 s the second window is still empty, so the first one is used. Past 1200 s
    // neither window counts, only the blocks filled since then.
    if (!m_param.stable && m_elapsed <= kSecondWindowEnd)
        return ComputeMean(m_elapsed > kFirstWindowEnd ? m_secondWindow : m_firstWindow);
    return CloseAndAverage(m_block, m_blockMeans);
}

void CAvgMeasure::Reset()
{
    m_firstWindow.clear();
    m_secondWindow.clear();
    m_block.clear();
    m_blockMeans.clear();
    m_elapsed = 0;
}

bool CAccumEnergyMeasure::IsFinished() const
{
    return Reached(m_elapsed, kFirstWindowEnd) || m_param.stable;
}

std::unique_ptr<IMeasure> CreateMeasureMethod(int method, std::wstring& name)
{
    switch (method) {
    case 0:
        name = L"直接抄表法";
        return std::make_unique<CDirMeasure>();
    case 1:
        name = L"平均功率法";
        return std::make_unique<CAvgMeasure>();
    case 2:
        name = L"能量累积法";
        return std::make_unique<CAccumEnergyMeasure>();
    default:
        return nullptr;
    }
}

double ComputeMean(const double* values, std::size_t count)
{
    if (count == 0)
        return 0.0;
    double sum = 0;
    for (std::size_t i = 0; i < count; ++i)
        sum += values[i];
    return sum / static_cast<double>(count);
}

double RelativeExcess(double value, double lower, double upper)
{
    // For the range 1.34 to 1.49 a value of 1.6 gives 0.11 / 1.49, about 0.074. Against a lower
    // bound of 0, -0.5 gives 0.5 / 0.5 = 1 instead of a division by zero.
    if (value > upper)
        return (value - upper) / (std::fabs(upper) < 1e-6 ? std::fabs(value) : std::fabs(upper));
    if (value < lower)
        return (lower - value) / (std::fabs(lower) < 1e-6 ? std::fabs(value) : std::fabs(lower));
    return 0.0;
}

bool IsInvalidMeasuredValue(double x)
{
    // Doubles of this size lie far more than 1e-6 apart, so the comparison amounts to exact
    // equality with one of the codes.
    for (double code : {9.91e37, 9.9e37, 9.89e37, 9.88e37, 9.87e37, 9.86e37})
        if (std::fabs(x - code) < 1e-6)
            return true;
    return false;
}

} // namespace gaugepane
