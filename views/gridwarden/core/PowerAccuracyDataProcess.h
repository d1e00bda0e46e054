#pragma once

// The data process of the active-power accuracy test: ten two-minute steps, each a minute of settling
// followed by a judged minute whose mean of P is recorded. It owns its chain of 20 states and publishes its
// prompt record on every frame and whenever a minute ends. User-interface thread only.

#include "views/gridwarden/core/PromptInfoPublisher.h"
#include "views/gridwarden/core/TestState.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct PowerAccuracyPromptInfo {
    std::wstring text;
    // Empty in the process's record; the view fills in its verdict.
    std::wstring statText;
    // Means recorded so far: the index of the step being judged.
    int meanCount = 0;
    // Minutes since the start minus 2, so the test's time axis runs from -2 to 18.
    float minutes = 0.0f;
    double power = 0.0;
    // 1 while a statistics minute runs.
    int phase = 0;
    // |P - set point| of the last judged frame, -1 when no frame is judged; 0 in the process's record.
    double deviation = 0.0;
    // 0 to 99 while running, 100 when the chain has ended.
    int progress = 0;
    std::vector<double> minuteMeans;
};

class PowerAccuracyDataProcess : public PromptInfoPublisher, public IDataProcess, public IStateContext {
public:
    static constexpr int kSteps = 10;
    static constexpr int kMinuteMs = 60000;

    PowerAccuracyDataProcess() = default;
    ~PowerAccuracyDataProcess() override = default;

    // Clears the record, builds the chain and takes the start tick.
    void Start();
    void Clear();

    void Process(GeneralData* data) override;
    void OnStateFinished(const IStateResult* result) override;

    const PowerAccuracyPromptInfo& promptInfo() const { return m_info; }
    const ITestState* currentState() const { return m_current; }
    std::uint32_t startTick() const { return m_startTick; }

private:
    PowerAccuracyPromptInfo m_info;
    // Every state of the chain; m_current walks along their next links and is null when the chain ended.
    std::vector<std::unique_ptr<ITestState>> m_chain;
    ITestState* m_current = nullptr;
    std::uint32_t m_startTick = 0;
    std::uint32_t m_frameTick = 0;
    int m_meanCount = 0;
    // Drives the dots of the progress text; one for the whole plug-in, whatever the number of views.
    static unsigned s_dots;
};
