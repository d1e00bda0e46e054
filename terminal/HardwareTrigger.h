#pragma once

// The trigger of the FFT display: its settings (mode, source, slope, level, hold-off), which it tells the
// host when they change, and the decision for each incoming waveform block whether it is taken. Setters
// on the user-interface thread; Check wherever the display's data filter runs, under that filter's lock
// (the trigger takes none of its own).

#include "app/sdk/DisplayHostTable.h"

#include <cstdint>
#include <functional>

// The three words of a waveform block that the trigger reads.
struct TriggerBlock {
    const void* samples = nullptr; // must not be null
    std::uint32_t event = 0;       // non-zero when the instrument reports a trigger event in this block
    std::int32_t position = 0;     // the sample position of that event
};

class IQwTrigger {
public:
    virtual ~IQwTrigger() = default;
    virtual int SetMode(std::int32_t mode) = 0;
    virtual std::int32_t GetMode() = 0;
    virtual int SetSource(std::uint32_t source) = 0;
    virtual std::uint32_t GetSource() = 0;
    virtual int SetSlope(std::int32_t slope) = 0;
    virtual std::int32_t GetSlope() = 0;
    virtual int SetLevel(float level) = 0;
    virtual float GetLevel() = 0;
    virtual std::int32_t GetHoldOff() = 0;
    virtual int SetHoldOff(std::int32_t milliseconds) = 0;
    // 0 not taken, 1 taken untriggered, 2 triggered (the block with the event and every later one until
    // Rearm, which then report position -1).
    virtual int Check(const TriggerBlock* block, std::int32_t* position) = 0;
    virtual std::int32_t IsTriggered() = 0;
    virtual void Rearm() = 0;
};

class CQwHardwareTrigger final : public IQwTrigger {
public:
    static constexpr std::uint32_t kExternalInput = 0xFFFFFFFFu;
    using Clock = std::function<std::uint32_t()>; // milliseconds, wrapping

    // clock defaults to the system's steady tick count.
    explicit CQwHardwareTrigger(const DisplayHostTable* host, Clock clock = {});

    int SetMode(std::int32_t mode) override;
    std::int32_t GetMode() override { return m_mode; }
    int SetSource(std::uint32_t source) override;
    std::uint32_t GetSource() override { return m_source; }
    int SetSlope(std::int32_t slope) override;
    std::int32_t GetSlope() override { return m_slope; }
    int SetLevel(float level) override;
    float GetLevel() override { return m_level; }
    std::int32_t GetHoldOff() override { return m_holdOff; }
    int SetHoldOff(std::int32_t milliseconds) override;
    int Check(const TriggerBlock* block, std::int32_t* position) override;
    std::int32_t IsTriggered() override { return m_triggered; }
    void Rearm() override;

private:
    void sendLevel();

    DisplayHostEntries m_host;
    Clock m_clock;
    std::int32_t m_mode = 0; // 0 automatic, 1 normal
    std::uint32_t m_source = 0;
    std::int32_t m_slope = 0;
    float m_level = 0.0f;
    std::int32_t m_holdOff = 1000;
    std::uint32_t m_lastTick = 0;
    std::int32_t m_triggered = 0;
};
