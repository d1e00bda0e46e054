#pragma once

// The standby-power measuring methods: one object per test takes a reading per update and gives the
// method's power figure at the end. Powers are in watts, times in seconds. Qt-free.

#include <memory>
#include <string>
#include <vector>

namespace gaugepane {

// What the panel hands a method at the start of a test. Only step and stable change what a method does;
// testTime and reserved are kept as given.
struct MeasureParam {
    int testTime = 0;    // configured power-test time (s)
    double step = 1.0;   // seconds one sample stands for
    bool stable = false; // the panel's stability flag at the start
    double reserved = 0.0;
};

class IMeasure {
public:
    virtual ~IMeasure() = default;
    void Init(const MeasureParam& param) { m_param = param; }
    bool Start() { return true; }
    virtual void AddSample(double value) = 0;
    virtual bool IsFinished() const = 0;
    // Direct and average methods: each call adds the open block's mean to the block means once more
    // (the panel calls it once, at the end of the test).
    virtual double Result() = 0;
    virtual void Reset() = 0;
    const MeasureParam& Param() const { return m_param; }

protected:
    MeasureParam m_param;
};

// The mean of every closed 600 s block, weighted alike whatever a block's length.
class CDirMeasure : public IMeasure {
public:
    void AddSample(double value) override;
    bool IsFinished() const override;
    double Result() override;
    void Reset() override;

private:
    std::vector<double> m_block;
    std::vector<double> m_blockMeans;
    double m_elapsed = 0;
};

// Without a stable supply: the first 600 s, then the next 600 s, then blocks from 1200 s on; with a stable
// supply blocks of 600 s from the start.
class CAvgMeasure : public IMeasure {
public:
    void AddSample(double value) override;
    bool IsFinished() const override;
    double Result() override;
    void Reset() override;

private:
    std::vector<double> m_firstWindow;
    std::vector<double> m_secondWindow;
    std::vector<double> m_block;
    std::vector<double> m_blockMeans;
    double m_elapsed = 0;
};

// The instrument integrates: the method only follows its integration time; the panel computes the power
// from the integrated energy (Result is 0).
class CAccumEnergyMeasure : public IMeasure {
public:
    void AddSample(double integrationSeconds) override { m_elapsed = integrationSeconds; }
    bool IsFinished() const override;
    double Result() override { return 0.0; }
    void Reset() override { m_elapsed = 0; }

private:
    double m_elapsed = 0;
};

// Method 0 direct reading, 1 average power, 2 energy accumulation (name set to the method's name); null for
// any other index, with name left as it was.
std::unique_ptr<IMeasure> CreateMeasureMethod(int method, std::wstring& name);

// The sum divided by the count; 0 for no values.
double ComputeMean(const double* values, std::size_t count);
inline double ComputeMean(const std::vector<double>& values)
{
    return ComputeMean(values.data(), values.size());
}

// How far value lies outside [lower, upper], relative to the bound it passes (to its own magnitude when
// that bound is 0); 0 inside. The upper bound is tested first.
double RelativeExcess(double value, double lower, double upper);

// True for the numbers the instrument's special reply texts are held as (9.91e37 down to 9.86e37).
bool IsInvalidMeasuredValue(double x);

} // namespace gaugepane
