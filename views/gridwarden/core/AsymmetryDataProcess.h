#pragma once

// The three-phase asymmetry test's data process: five minutes of 60 frames each of S1, S2 and S3 (VA),
// counted by three chains of five statistics states (one chain per quantity), with the largest per-frame
// unbalance kept beside the one-minute means. The chains end after 300 frames; frames that do not come
// (a paused test) do not count.
//
// Runs on the user-interface thread only.

#include "views/gridwarden/core/AsymmetryPromptInfo.h"
#include "views/gridwarden/core/PromptInfoPublisher.h"
#include "views/gridwarden/core/TestState.h"

#include <cstdint>
#include <memory>
#include <vector>

class AsymmetryDataProcess : public PromptInfoPublisher, public IDataProcess, public IStateContext {
public:
    static constexpr int kMinutes = 5;
    static constexpr int kFramesPerMinute = 60;

    AsymmetryDataProcess();
    ~AsymmetryDataProcess() override;

    // values[0..2] are S1, S2 and S3 (VA). Nothing happens before the first Start or after the fifth minute.
    void Process(GeneralData* data) override;
    void OnStateFinished(const IStateResult* result) override;

    // A new run: the chains rebuilt, the rows emptied, the largest unbalance forgotten.
    void Start();

    const AsymmetryPromptInfo& promptInfo() const { return m_info; }
    // True while some chain still has a state to run.
    bool running() const { return m_slots[0] || m_slots[1] || m_slots[2]; }

private:
    void UpdateProgress(const ITestState* state);

    std::uint32_t m_startTick = 0;
    std::uint32_t m_lastTick = 0;
    // Owns every state of the three chains; the slots point at the current state of each.
    std::vector<std::unique_ptr<ITestState>> m_states;
    ITestState* m_slots[3] = {nullptr, nullptr, nullptr};
    AsymmetryPromptInfo m_info;
    int m_phase = 0;
    int m_minute = 0;
};
