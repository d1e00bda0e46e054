// The stopping rules of the four test states, fed frame by frame on a fake tick, and the prompt
// publisher's observer list.

#include "views/gridwarden/core/PromptInfoPublisher.h"
#include "views/gridwarden/core/TestState.h"
#include "views/gridwarden/core/tests/FakeTick.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using gridwarden::testing::FakeTick;

// The expected values below are filled by position, so the field order matters. Members left out
// are 0 or false and are compared as well: Finish{8} also demands that no result came with the
// finish.
struct Finish {
    int frame = 0; // 1-based frame on which the state finished
    bool hasResult = false;
    double value = 0;
    double first = 0;
    double last = 0;
};

// Copies what it needs out of the result during the call and keeps no pointer to it. The test
// loop, not the state, advances frame, so a finish is stamped with the frame being run.
class RecordingContext final : public IStateContext {
public:
    void OnStateFinished(const IStateResult* result) override
    {
        Finish f;
        f.frame = frame;
        if (result) {
            f.hasResult = true;
            f.value = result->GetValue();
            result->GetRange(f.first, f.last);
        }
        finishes.push_back(f);
    }
    int frame = 0;
    std::vector<Finish> finishes;
};

struct Frame {
    std::vector<double> values;
    std::uint32_t tick;
};

// Frames 1000 ms apart from the given first tick, each with the values the generator gives frame i (1-based).
std::vector<Frame> framesEverySecond(int count, std::uint32_t firstTick,
                                     const std::function<std::vector<double>(int)>& values)
{
    // Tick arithmetic is unsigned and wraps at 2^32. From 0xFFFFF000, which is 4096 below the
    // wrap, frame 5 is still before it (+4000) and frame 6 (+5000) has tick 904.
    std::vector<Frame> frames;
    for (int i = 1; i <= count; ++i)
        frames.push_back({values(i), firstTick + static_cast<std::uint32_t>(i - 1) * 1000u});
    return frames;
}

// Frame i carries the value i, so the mean over frames 1 to n is (n + 1) / 2, which makes the
// expected statistics easy to check.
std::vector<double> one(int i)
{
    return {static_cast<double>(i)};
}
std::vector<double> none(int)
{
    return {};
}

// Holds a factory rather than a state because states accumulate counts and samples; each case must
// start with an unused one.
struct StateCase {
    std::string name;
    std::function<std::unique_ptr<ITestState>()> make;
    std::vector<Frame> frames;
    int index;
    std::optional<Finish> expected; // nullopt: never finishes over the frames given
    int expectedRunCount;           // -1: not checked
};

// Receives the frame's GeneralData untyped. The emptiness test has to come before values[0] is
// read; an empty frame, zero and a negative value are all rejected with 0.
int acceptPositive(void* data)
{
    auto* d = static_cast<GeneralData*>(data);
    return !d->values.empty() && d->values[0] > 0 ? 1 : 0;
}

std::vector<StateCase> stateCases()
{
    std::vector<StateCase> cases;
    const std::uint32_t nearWrap = 0xFFFFF000u; // the minute runs across the tick's wrap
    // The first argument picks the unit of the limit: 0 counts frames, 1 measures milliseconds. A
    // frame limit of 8 finishes on frame 8 itself.
    cases.push_back({"wait 8 frames", [] { return std::make_unique<DoNothingState>(0, 8); },
                     framesEverySecond(20, 5000, one), 0, Finish{8}, 8});
    cases.push_back({"wait forever counts frames", [] { return std::make_unique<DoNothingState>(0, -1); },
                     framesEverySecond(100, 5000, one), 0, std::nullopt, 100});
    // The limit of -1 outranks the mode: the frames are counted up to 100 here, while the finite
    // millisecond waits below leave runCount at 0.
    cases.push_back({"wait forever in ms mode", [] { return std::make_unique<DoNothingState>(1, -1); },
                     framesEverySecond(100, 5000, one), 0, std::nullopt, 100});
    // The minute starts at the first frame: 61 frames a second apart span 60 s.
    cases.push_back({"wait a minute", [] { return std::make_unique<DoNothingState>(1, 60000); },
                     framesEverySecond(70, 5000, one), 0, Finish{61}, 0});
    // Frame 61 has tick 55904, numerically below the first one. Only an unsigned difference gives
    // the 60000 ms that end the wait.
    cases.push_back({"wait a minute across the wrap",
                     [] { return std::make_unique<DoNothingState>(1, 60000); },
                     framesEverySecond(70, nearWrap, one), 0, Finish{61}, 0});
    // A mode other than 0 and 1 neither finishes nor counts, even with a limit as small as 1.
    cases.push_back({"wait in an unknown mode", [] { return std::make_unique<DoNothingState>(2, 1); },
                     framesEverySecond(10, 5000, one), 0, std::nullopt, 0});
    // 1..60: mean 30.5 on frame 60.
    cases.push_back({"statistics over 60 frames", [] { return std::make_unique<StasticsState>(0, 60); },
                     framesEverySecond(80, 5000, one), 0, Finish{60, true, 30.5}, 60});
    // Frames 1..61 within the minute, the last one included: mean 31.
    cases.push_back({"statistics over a minute", [] { return std::make_unique<StasticsState>(1, 60000); },
                     framesEverySecond(80, 5000, one), 0, Finish{61, true, 31.0}, 0});
    cases.push_back({"statistics across the wrap", [] { return std::make_unique<StasticsState>(1, 60000); },
                     framesEverySecond(80, nearWrap, one), 0, Finish{61, true, 31.0}, 0});
    // A frame without values ends the statistics at once, without a result and without being
    // counted.
    cases.push_back({"statistics without values", [] { return std::make_unique<StasticsState>(1, 60000); },
                     framesEverySecond(5, 5000, none), 0, Finish{1}, 0});
    // Each frame has one value, so index 1 is just past the end and is treated like a frame with
    // no values.
    cases.push_back({"statistics index beyond the values",
                     [] { return std::make_unique<StasticsState>(0, 60); }, framesEverySecond(5, 5000, one),
                     1, Finish{1}, 0});
    // Unlike the wait, the verification needs the count to exceed its limit: five accepted frames
    // are not enough, the sixth finishes it.
    cases.push_back({"verify 5 accepted frames",
                     [] { return std::make_unique<DataVerifyState>(acceptPositive, 0, 5u); },
                     framesEverySecond(10, 5000, one), 0, Finish{6}, 6});
    // A rejection ends the state on the spot, and the rejected frame is still counted, hence
    // runCount 1.
    cases.push_back(
        {"verify rejects the first frame",
         [] { return std::make_unique<DataVerifyState>(acceptPositive, 0, 5u); },
         framesEverySecond(10, 5000, [](int i) { return std::vector<double>{i == 1 ? -1.0 : 1.0}; }), 0,
         Finish{1}, 1});
    // Ticks 5000, 6000, 7000 and 8000: on frame 4 exactly 3000 ms have passed, and reaching the
    // limit is enough in this mode.
    cases.push_back({"verify for 3 s",
                     [] { return std::make_unique<DataVerifyState>(acceptPositive, 1, 3000u); },
                     framesEverySecond(10, 5000, one), 0, Finish{4}, 0});
    // 0.0 is not positive, so frame 2 is rejected long before the 3 s are up. Like an accepted
    // run, it finishes without a result; here only the frame tells the two apart.
    cases.push_back(
        {"verify for 3 s, rejected on frame 2",
         [] { return std::make_unique<DataVerifyState>(acceptPositive, 1, 3000u); },
         framesEverySecond(10, 5000, [](int i) { return std::vector<double>{i == 2 ? 0.0 : 1.0}; }), 0,
         Finish{2}, 0});
    // Frame 4 rises by 0.2, which is under the threshold; frame 5 lies 0.7 above it and 0.9 above
    // the start. The reported range runs from 50.0, not from 50.2, to 50.9. The list must hold one
    // value for each of the 6 frames.
    const std::vector<double> hop = {50.0, 50.0, 50.0, 50.2, 50.9, 50.9};
    cases.push_back({"jump over 0.5", [] { return std::make_unique<CheckHopState>(0.5); },
                     framesEverySecond(6, 5000, [hop](int i) { return std::vector<double>{hop[i - 1]}; }), 0,
                     Finish{5, true, 0.0, 50.0, 50.9}, -1});
    // These values are exact in binary, so each step is precisely 0.5 and must not count as a
    // jump. The repeated 50.5 keeps 50.0 and 51.0 out of the same three samples.
    const std::vector<double> edge = {50.0, 50.0, 50.5, 50.5, 51.0, 51.0};
    cases.push_back({"a jump of exactly the threshold", [] { return std::make_unique<CheckHopState>(0.5); },
                     framesEverySecond(6, 5000, [edge](int i) { return std::vector<double>{edge[i - 1]}; }),
                     0, std::nullopt, -1});
    cases.push_back({"jump watch without values", [] { return std::make_unique<CheckHopState>(0.5); },
                     framesEverySecond(3, 5000, none), 0, Finish{1}, -1});
    return cases;
}

TEST(TestStates, StopWhereTheirRulesSay)
{
    for (const StateCase& c : stateCases()) {
        SCOPED_TRACE(c.name);
        // The fake tick is set up before the state is made and, being declared first, outlives it.
        // Every case needs at least one frame for front().
        FakeTick tick(c.frames.front().tick);
        auto state = c.make();
        RecordingContext context;
        GeneralData data;
        for (const Frame& frame : c.frames) {
            // Feeding stops at the first finish, so runCount is checked as it stood then. Two
            // finishes from a single Run would still show up in the size check below.
            if (!context.finishes.empty())
                break;
            // Tick, frame number and values must all be in place before Run, because the state may
            // finish, and the context record the frame, inside that call.
            tick.set(frame.tick);
            ++context.frame;
            data.values = frame.values;
            state->Run(&data, &context, c.index);
        }
        if (!c.expected) {
            EXPECT_TRUE(context.finishes.empty());
        } else {
            // Must be an ASSERT, since front() on an empty list is undefined. A failure leaves the
            // whole test, so the remaining cases are not run; the scoped trace names the case.
            ASSERT_EQ(context.finishes.size(), 1u);
            const Finish& got = context.finishes.front();
            EXPECT_EQ(got.frame, c.expected->frame);
            EXPECT_EQ(got.hasResult, c.expected->hasResult);
            EXPECT_DOUBLE_EQ(got.value, c.expected->value);
            EXPECT_DOUBLE_EQ(got.first, c.expected->first);
            EXPECT_DOUBLE_EQ(got.last, c.expected->last);
        }
        if (c.expectedRunCount >= 0) {
            EXPECT_EQ(state->runCount, c.expectedRunCount);
        }
    }
}

TEST(TestStates, JumpWindowKeepsItsSamplesUntilReset)
{
    // The tick stands still for all five frames, so the jump is found from the values alone.
    FakeTick tick(1000);
    CheckHopState state(0.5);
    RecordingContext context;
    GeneralData data;
    for (double v : {50.0, 50.0, 50.0, 50.2, 50.9}) {
        data.values = {v};
        state.Run(&data, &context, 0);
    }
    ASSERT_EQ(context.finishes.size(), 1u);
    // Five samples went in and the last three remain, also after the finish. The 50.0 is the third
    // frame's.
    EXPECT_EQ(state.samples, (std::deque<double>{50.0, 50.2, 50.9}));
    state.Reset();
    EXPECT_TRUE(state.samples.empty());
}

TEST(TestStates, ResetRestartsTheCountsButStatisticsKeepTheirSum)
{
    FakeTick tick(1000);
    RecordingContext context;
    GeneralData data{{2.0}, 0};

    DoNothingState wait(1, 60000);
    wait.Run(&data, &context, 0);
    // The first Run takes the current tick as the start of the wait.
    EXPECT_EQ(wait.startTick, 1000u);
    wait.Reset();
    EXPECT_EQ(wait.startTick, 0u);
    EXPECT_EQ(wait.counted, 0u);

    // The limit of 100 keeps the state from finishing within the two frames, so only Reset can
    // change its counts.
    StasticsState stats(0, 100);
    stats.Run(&data, &context, 0);
    stats.Run(&data, &context, 0);
    stats.Reset();
    EXPECT_EQ(stats.runCount, 0);
    // Two frames of 2.0 give 2 samples and a sum of 4.0. Reset zeroes runCount but leaves these
    // two alone.
    EXPECT_EQ(stats.samples, 2);
    EXPECT_DOUBLE_EQ(stats.sum, 4.0);
}

// The context may destroy the finishing state during the call: the state touches nothing afterwards
// (the sanitizer build reports any use after the free).
TEST(TestStates, AContextMayDestroyTheFinishedState)
{
    // Owns the state that is calling it and frees it in the callback, so Run returns into an
    // object that no longer exists.
    struct Destroyer final : IStateContext {
        std::unique_ptr<ITestState> state;
        int calls = 0;
        void OnStateFinished(const IStateResult*) override
        {
            ++calls;
            state.reset();
        }
    };
    FakeTick tick(1000);
    GeneralData data{{1.0}, 0};
    // Each state is set up to finish on its very first Run: a limit of one frame, a verification
    // whose count of 1 exceeds 0, and a duration of 0 ms.
    std::vector<std::function<std::unique_ptr<ITestState>()>> makers = {
        [] { return std::make_unique<DoNothingState>(0, 1); },
        [] { return std::make_unique<StasticsState>(0, 1); },
        [] { return std::make_unique<DataVerifyState>(acceptPositive, 0, 0u); },
        [] { return std::make_unique<StasticsState>(1, 0); },
    };
    for (auto& make : makers) {
        Destroyer context;
        context.state = make();
        // After this call the state is gone; the test may only look at the context.
        context.state->Run(&data, &context, 0);
        EXPECT_EQ(context.calls, 1);
        EXPECT_FALSE(context.state);
    }
}

// Counts first and then runs the optional hook, through which a test can change the observer list
// in the middle of a notification.
struct CountingObserver final : IUpdatePromptMsg {
    std::function<void()> onPower;
    int power = 0;
    int other = 0;
    void UpdatePowerAccuracy(const PowerAccuracyPromptInfo*) override
    {
        ++power;
        if (onPower)
            onPower();
    }
    void UpdateCurve(const CurvePromptInfo*) override { ++other; }
};

TEST(PromptPublisher, ObserversAreHeldOnceAndCalledInOrderIncludingLateOnes)
{
    PromptInfoPublisher publisher;
    publisher.NotifyPowerAccuracy(nullptr); // no observers: nothing happens

    std::vector<int> order;
    CountingObserver a, b, late;
    a.onPower = [&] {
        order.push_back(1);
        publisher.AddObserver(&late); // added during the notification: reached in it
    };
    b.onPower = [&] {
        order.push_back(2);
        publisher.RemoveObserver(&b); // removal during the notification is allowed
    };
    late.onPower = [&] { order.push_back(3); };
    // The second registration of the same observer has no effect; a.power being 1 after one
    // notification proves it.
    publisher.AddObserver(&a);
    publisher.AddObserver(&a);
    publisher.AddObserver(&b);
    publisher.NotifyPowerAccuracy(nullptr);
    // b removing itself during its own call must not make the publisher skip late, which follows
    // it in the list.
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(a.power, 1);
    // a and late are left.
    EXPECT_EQ(publisher.ObserverCount(), 2u);
    EXPECT_FALSE(publisher.HasObserver(&b));

    publisher.NotifyCurve(nullptr); // only the curve operation is reached
    EXPECT_EQ(a.other, 1);
    EXPECT_EQ(a.power, 1);
}

} // namespace
