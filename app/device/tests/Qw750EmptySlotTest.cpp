// A QW750 whose first card slot is empty, simulated over loopback: the device marks that element not
// installed, and the wiring groups, measuring ranges and low-signal flags the data family builds from the
// device's information and a frame the instrument sent leave that element out.
#include "app/device/tests/DisplayDouble.h"
#include "app/device/Qw750Device.h"
#include "app/device/tests/AnalyserBench.h"
#include "data/CQwDataContainer.h"
#include "data/Qw75UpdateData.h"
#include "tests/support/Watchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

using namespace std::chrono_literals;
namespace layout = device::layout;

using devtest::DisplayDouble;

namespace {

// A display that keeps a copy of the last raw frame.
class LastFrameDisplay final : public DisplayDouble<IQw750Display> {
public:
    int Attach(const void*, IQwInfo*) override { return 1; }
    void Show(IQwInfo*) override {}
    void OnData(const void* bytes, int length) override
    {
        {
            std::scoped_lock lock(m_lock);
            const auto* b = static_cast<const std::uint8_t*>(bytes);
            m_frame.assign(b, b + length);
        }
        ++frames;
        compat::winmsg::WakeWaiters();
    }
    void Hide() override {}
    int OnKey(int) override { return 0; }
    void OnChange(int, void*) override {}

    std::vector<std::uint8_t> Frame()
    {
        std::scoped_lock lock(m_lock);
        return m_frame;
    }

    std::atomic<int> frames{0};

private:
    std::mutex m_lock;
    std::vector<std::uint8_t> m_frame;
};

} // namespace

TEST(Qw750Device, AnEmptySlotJoinsNoGroupHasNoRangeAndIsNeverLow)
{
    Watchdog watchdog(120s, "empty slot");
    // Channel flag 0: the simulator's first slot holds no card, and its frames carry no first element.
    devtest::AnalyserBench<device::Qw750Device> b({"--model", "QW750", "--channels", "0111111"}, L"qw750",
                                                  L"QW750");
    ASSERT_TRUE(b.Connect());
    LastFrameDisplay display;
    b.device.AddDisplay(&display);
    ASSERT_TRUE(b.device.StartView(L"view", 0, true));
    ASSERT_TRUE(compat::winmsg::WaitServingSends([&] { return display.frames >= 1; }, 60s));
    const std::vector<std::uint8_t> frame = display.Frame();

    auto lock = b.device.CacheLock();
    const CQwInfo& cache = *b.device.Cache();
    EXPECT_EQ(records::get(cache.GetElementInfo(0), layout::element::kCardKind), -1);
    for (int e = 1; e < 7; ++e)
        EXPECT_EQ(records::get(cache.GetElementInfo(e), layout::element::kCardKind), 1) << e;

    data::CQwDataContainer container;
    container.SetLimits(data::Qw75FrameLimitsFor(cache));
    ASSERT_TRUE(container.Parse(frame));
    ASSERT_NE(container.GetData<data::CQwNormalData>(), nullptr);
    EXPECT_TRUE(container.GetData<data::CQwNormalData>()->GetElementValues(0).empty());
    EXPECT_FALSE(container.GetData<data::CQwNormalData>()->GetElementValues(1).empty());

    // The simulator wires 3P4W, 3P4W, 1P2W. The first three-phase system would span the empty slot, so the
    // device left elements 0 to 2 single; the second one stands.
    data::Qw75UpdateData update;
    data::BuildSigmaGroups(cache, update, 7);
    EXPECT_EQ(update.groups, (std::vector<data::Qw75Group>{{3, 3, 5}}));

    const data::Qw75ItemRecord item;
    double range = 0;
    data::GetQw75VoltageRange(update, item, 0, cache, range);
    EXPECT_EQ(range, 0);
    data::GetQw75VoltageRange(update, item, 1, cache, range);
    EXPECT_EQ(range, 600);

    data::CreateLowSignalTables(update, 7);
    data::UpdateLowSignalMasks(container, item, &cache, &update);
    for (int row = 0; row < data::kQw75QuantityRows; ++row) {
        EXPECT_FALSE(update.IsVoltageLow(row, 0)) << row;
        EXPECT_FALSE(update.IsCurrentLow(row, 0)) << row;
    }
    // About 230 V on a 600 V range: not low on an installed element.
    EXPECT_FALSE(update.IsVoltageLow(data::kQw75RowRms, 1));
    lock.unlock();
    EXPECT_TRUE(b.device.Close(true));
}
