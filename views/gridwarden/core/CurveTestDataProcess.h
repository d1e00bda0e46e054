#pragma once

// The data process of the characteristic-curve test: a ring of three states (jump watch, a settling wait of
// eight frames, one verification frame) that runs until the test is stopped. Each jump of P adds a row;
// its verification fills the row from the frame that ended it and judges Q against the characteristic
// curve. It publishes its prompt record on every frame and after every verification. User-interface thread
// only.

#include "views/gridwarden/core/CurveTestRecords.h"
#include "views/gridwarden/core/PromptInfoPublisher.h"
#include "views/gridwarden/core/TestState.h"

#include <cstdint>
#include <memory>

class CurveTestDataProcess : public PromptInfoPublisher, public IDataProcess, public IStateContext {
public:
    static constexpr int kSettleFrames = 8;

    CurveTestDataProcess() = default;
    ~CurveTestDataProcess() override = default;

    // Clears the record and builds a fresh ring; the jump threshold is taken from the settings now. The
    // settings are not owned and must outlive the test (the status dialog's live copy).
    void Start(const CurveTestSettings* settings);
    // Empties the record and forgets the ring's position and the settings; the states stay until the next
    // start.
    void Clear();

    // values: P, Q, S, lambda.
    void Process(GeneralData* data) override;
    void OnStateFinished(const IStateResult* result) override;
    // The verification's predicate: every frame is accepted; the verification only spaces its frame one
    // frame after the wait.
    int AcceptFrame(void* frame);

    const CurvePromptInfo& promptInfo() const { return m_info; }
    const ITestState* currentState() const { return m_current; }

private:
    CurvePromptInfo m_info;
    std::uint32_t m_startTick = 0;
    std::uint32_t m_lastTick = 0;
    // Finished verifications; also the index of the row being verified.
    double m_verificationCount = 0;
    ITestState* m_current = nullptr;
    std::unique_ptr<CheckHopState> m_hop;
    std::unique_ptr<DoNothingState> m_wait;
    std::unique_ptr<DataVerifyState> m_verify;
    const CurveTestSettings* m_settings = nullptr;
    // Drives the dots of the status text; one for every curve test of the process, never reset.
    static unsigned s_dots;
};
