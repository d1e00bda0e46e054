#pragma once

// The states of a grid-code test chain. Each looks at one value of every frame and decides when it has
// finished; it then tells its context exactly once and returns at once without touching itself, since the
// context may destroy it during the call. A state never owns its successor: the data process owns the
// whole chain. All of it runs on the user-interface thread.

#include "views/gridwarden/core/GeneralData.h"

#include <cstdint>
#include <deque>
#include <functional>

// What a finishing state hands its context. It lives on the state's stack for the duration of
// IStateContext::OnStateFinished only; the context copies what it needs.
class IStateResult {
public:
    virtual double GetValue() const = 0;
    virtual void GetRange(double& first, double& last) const = 0;

protected:
    ~IStateResult() = default;
};

class IStateContext {
public:
    // result is null for the waiting and verification states and for a value index out of range.
    virtual void OnStateFinished(const IStateResult* result) = 0;

protected:
    ~IStateContext() = default;
};

class IDataProcess {
public:
    // Once per frame while the test runs.
    virtual void Process(GeneralData* data) = 0;

protected:
    ~IDataProcess() = default;
};

// A jump: the oldest and newest samples of the window; the value is 0.
class HopResult final : public IStateResult {
public:
    HopResult(double first, double last) : m_first(first), m_last(last) {}
    double GetValue() const override { return 0.0; }
    void GetRange(double& first, double& last) const override
    {
        first = m_first;
        last = m_last;
    }

private:
    double m_first;
    double m_last;
};

// A statistics minute: the value is the mean; the range is 0, 0.
class StateResult final : public IStateResult {
public:
    explicit StateResult(double mean) : m_mean(mean) {}
    double GetValue() const override { return m_mean; }
    void GetRange(double& first, double& last) const override
    {
        first = 0.0;
        last = 0.0;
    }

private:
    double m_mean;
};

class ITestState {
public:
    // What data processes test to know which phase runs (3: results are being collected).
    enum Kind : int { kWaiting = 0, kJumpWatch = 1, kStatistics = 3, kVerification = 4 };
    // Limits count frames (0) or milliseconds of the suite's tick (1).
    enum Mode : int { kFrames = 0, kMilliseconds = 1 };

    explicit ITestState(int kind) : kind(kind) {}
    virtual ~ITestState() = default;
    ITestState(const ITestState&) = delete;
    ITestState& operator=(const ITestState&) = delete;

    // Examines one frame; index selects the element of data.values the state looks at.
    virtual void Run(GeneralData* data, IStateContext* context, int index) = 0;
    virtual void Reset() { runCount = 0; }

    const int kind;
    // The state that follows when this one has finished; null for the last of a linear chain.
    ITestState* next = nullptr;
    int runCount = 0;
};

// Waits a number of frames or milliseconds; limit -1 waits until the test ends it from outside.
class DoNothingState final : public ITestState {
public:
    DoNothingState(int mode, int limit) : ITestState(kWaiting), limit(limit), mode(mode) {}
    void Run(GeneralData* data, IStateContext* context, int index) override;
    void Reset() override;

    int limit;
    int mode;
    unsigned counted = 0;
    // 0: not started; the minute starts at the first frame the state sees.
    std::uint32_t startTick = 0;
};

// Sums one value over a number of frames or milliseconds and reports the mean.
class StasticsState final : public ITestState {
public:
    StasticsState(int mode, int limit) : ITestState(kStatistics), limit(limit), mode(mode) {}
    void Run(GeneralData* data, IStateContext* context, int index) override;
    // The base reset only: the sum, the samples and the start tick stay (no chain reuses such a state).

    int limit;
    int mode;
    int samples = 0;
    double sum = 0.0;
    std::uint32_t startTick = 0;
};

// Accepts frames while the predicate holds, for a number of frames or milliseconds; finishes on the first
// rejected frame as well. The context cannot tell why it finished: a process that needs to know keeps the
// predicate's verdict itself.
class DataVerifyState final : public ITestState {
public:
    // Takes the frame's GeneralData; nonzero when the frame is acceptable.
    using Predicate = std::function<int(void*)>;

    DataVerifyState(Predicate predicate, int mode, unsigned limit)
        : ITestState(kVerification), predicate(std::move(predicate)), limit(limit), mode(mode)
    {
    }
    void Run(GeneralData* data, IStateContext* context, int index) override;
    void Reset() override;

    Predicate predicate;
    unsigned limit;
    int mode;
    unsigned verified = 0;
    std::uint32_t startTick = 0;
};

// Watches a sliding window of three samples for a jump greater than the threshold.
class CheckHopState final : public ITestState {
public:
    explicit CheckHopState(double threshold) : ITestState(kJumpWatch), threshold(threshold) {}
    void Run(GeneralData* data, IStateContext* context, int index) override;
    void Reset() override;

    double threshold;
    const unsigned window = 3;
    std::deque<double> samples;
};
