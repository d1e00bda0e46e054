// The instrument's frames are outside input, and the trend engine keeps a frame's parse, each trend's
// resolved item and the low-signal flags of the traced elements from one frame to the next. Here a run
// of frames made from the data family's fixtures (values, status bytes, block words, record offsets and
// sizes changed, frames cut short and grown) goes through one engine, with settings and device information
// changing between frames. After each frame every trace has a new sample exactly when the item value of a
// fresh parse of that frame is a number, and that sample is the number. Beside the engine, every item of
// the trend table on every index is resolved once per kept layout and read at each frame, and must give
// what the item value of the fresh parse gives.
#include "data/CQwDataContainer.h"
#include "data/Qw75FrameLayout.h"
#include "data/Qw75ItemValue.h"
#include "data/Qw75UpdateData.h"
#include "data/tests/FakeQwInfo.h"
#include "data/tests/FrameFixture.h"
#include "chart/IWaveRow.h"
#include "views/Driftline/TrendEngine.h"

#include <QApplication>
#include <QWidget>

#include <fuzzer/FuzzedDataProvider.h>

#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Frame = std::vector<uint8_t>;

// Set-up shared by all inputs of the process. The application is declared before the panes, so it
// is made first and destroyed last, as Qt requires of widgets.
struct World {
    World()
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QApplication>(argc, argv);
        // mkdtemp writes the chosen name into this array, so it must be writable. A folder of its
        // own keeps the settings file of one process apart from that of another running beside it.
        char folder[] = "/tmp/trend-frames-fuzz-XXXXXX";
        if (!::mkdtemp(folder))
            std::abort();
        path = std::string(folder) + "/QW_trend";
        for (const char* name : {"normal", "harmonic", "fft", "iec", "cycle", "flicker", "index_kinds",
                                 "block_before_section", "leading_only", "fault_record_outside"})
            fixtures.push_back(data::test::LoadFrame(name));
        for (auto& p : panes)
            p = std::make_unique<QWidget>();
    }
    // QApplication keeps references to argc and argv, so they are members that live as long as it
    // does.
    int argc = 1;
    char name[24] = "TrendFramesFuzz";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QApplication> app;
    std::string path;
    std::vector<Frame> fixtures;
    std::array<std::unique_ptr<QWidget>, trend::kMaxScreens> panes;
};

uint32_t WordAt(const Frame& f, size_t at)
{
    // A word that does not fit wholly in the frame reads as 0, and PutWord drops such a write, so
    // callers may pass any offset. The copy by memcpy also allows unaligned places.
    uint32_t v = 0;
    if (at + 4 <= f.size())
        std::memcpy(&v, f.data() + at, 4);
    return v;
}

void PutWord(Frame& f, size_t at, uint32_t v)
{
    if (at + 4 <= f.size())
        std::memcpy(f.data() + at, &v, 4);
}

// The places of the words a parse files blocks by (section headers, block ids and next offsets, payload
// word 2), found by a walk of its own, and the record offsets met on the way.
void WalkWords(const Frame& f, std::vector<size_t>& places, std::vector<uint32_t>& records)
{
    size_t at = 4;
    // Each step moves forward, but changed offsets may advance by as little as one byte, so the
    // guard caps the walk at 4096 steps.
    for (int guard = 0; guard < 4096 && at + 8 <= f.size(); ++guard) {
        const uint32_t word = WordAt(f, at);
        if (word == 0xABCDABCD) {
            // The marker is followed by two words, the second of which may lie past the end of a
            // cut frame; WordAt and PutWord cope with that.
            places.insert(places.end(), {at + 4, at + 8});
            at += 12;
            continue;
        }
        const uint32_t next = WordAt(f, at + 4);
        places.insert(places.end(), {at, at + 4});
        // The second word is the next block's offset from the start of the frame, not a length.
        // Payload word 2 lies 16 bytes in and needs a block of at least 20: a block at 4 has it
        // when next is 24, but not when next is 20.
        if (at + 20 <= next) {
            places.push_back(at + 16);
            records.push_back(WordAt(f, at + 16));
        }
        // An offset that does not lead forward would make the walk go round for ever.
        if (next <= at)
            break;
        at = next;
    }
}

double PickDouble(FuzzedDataProvider& in)
{
    // NaN and infinity have cases of their own because ConsumeFloatingPoint gives only finite
    // numbers, and the engine must add no sample for them. Both 8 and 9 fall to the default.
    switch (in.ConsumeIntegralInRange<int>(0, 9)) {
    case 0:
        return 0.0;
    case 1:
        return 1e-6;
    case 2:
        return 1.5;
    case 3:
        return 2.5;
    case 4:
        return std::numeric_limits<double>::quiet_NaN();
    case 5:
        return std::numeric_limits<double>::infinity();
    case 6:
        return -230.25;
    case 7:
        return 1e300;
    default:
        return in.ConsumeFloatingPoint<double>();
    }
}

void Mutate(FuzzedDataProvider& in, Frame& f)
{
    const int edits = in.ConsumeIntegralInRange<int>(0, 6);
    // Edits add up on the same frame. The test for an empty frame keeps size() - 1 below from
    // wrapping.
    for (int k = 0; k < edits && !f.empty(); ++k) {
        switch (in.ConsumeIntegralInRange<int>(0, 6)) {
        case 0: { // a value, anywhere or in a record
            std::vector<size_t> places;
            std::vector<uint32_t> records;
            // Walked afresh for each edit, since an earlier one may have moved or removed blocks.
            WalkWords(f, places, records);
            // Rounds down to a multiple of 8, so 29 becomes 24. A place in a record is instead the
            // record's offset plus 0 to 360 bytes in steps of 8.
            size_t at = in.ConsumeIntegralInRange<size_t>(0, f.size() - 1) & ~size_t{7};
            if (!records.empty() && in.ConsumeBool())
                at = records[in.ConsumeIntegralInRange<size_t>(0, records.size() - 1)] +
                     8 * in.ConsumeIntegralInRange<size_t>(0, 45);
            const double v = PickDouble(in);
            // A changed record offset may lie far past the end, so the first test must come before
            // the subtraction, which would otherwise wrap.
            if (at < f.size() && f.size() - at >= 8)
                std::memcpy(f.data() + at, &v, 8);
            break;
        }
        case 1: // a status or flag byte
            f[in.ConsumeIntegralInRange<size_t>(0, f.size() - 1)] =
                in.ConsumeBool() ? 1 : in.ConsumeIntegral<uint8_t>();
            break;
        case 2: { // a word the parse decides by
            std::vector<size_t> places;
            std::vector<uint32_t> records;
            WalkWords(f, places, records);
            // A frame shorter than 12 bytes has no places at all, since the walk starts at 4 and
            // needs 8 bytes.
            if (places.empty())
                break;
            const size_t at = places[in.ConsumeIntegralInRange<size_t>(0, places.size() - 1)];
            uint32_t v = WordAt(f, at);
            switch (in.ConsumeIntegralInRange<int>(0, 4)) {
            case 0:
                // A negative step wraps in the conversion and so subtracts as meant: -16 takes 16
                // off the word.
                v += static_cast<uint32_t>(in.ConsumeIntegralInRange<int>(-16, 16));
                break;
            case 1:
                // Gives the word an offset that is already in use, so that two blocks may name the
                // same record.
                if (!records.empty())
                    v = records[in.ConsumeIntegralInRange<size_t>(0, records.size() - 1)];
                break;
            case 2:
                // An offset at or just before the end: 600 to 1000 in a frame of 1000 bytes. In a
                // frame shorter than 400 bytes it can wrap to a huge value.
                v = static_cast<uint32_t>(f.size()) - in.ConsumeIntegralInRange<uint32_t>(0, 400);
                break;
            case 3:
                v = in.ConsumeIntegralInRange<uint32_t>(0, 31);
                break;
            default:
                v = in.ConsumeIntegral<uint32_t>();
            }
            PutWord(f, at, v);
            break;
        }
        case 3: // cut short
            // At least one byte stays: a cut of 600 from a frame of 300 takes 299.
            f.resize(f.size() - std::min<size_t>(f.size() - 1, in.ConsumeIntegralInRange<size_t>(1, 600)));
            break;
        case 4: // grown: the buffer may move
            f.resize(f.size() + in.ConsumeIntegralInRange<size_t>(1, 5000), in.ConsumeIntegral<uint8_t>());
            break;
        case 5: { // every block of one id renamed (status blocks gone, say), or any word
            if (in.ConsumeBool()) {
                const uint32_t from = in.ConsumeIntegralInRange<uint32_t>(1, 30);
                const uint32_t to = in.ConsumeIntegralInRange<uint32_t>(1, 30);
                // Only the id words change, not the next offsets, so the walk can go on while it
                // writes. When the new id is already in use, blocks that were distinct end up
                // sharing it.
                for (size_t at = 4, guard = 0; guard < 4096 && at + 8 <= f.size(); ++guard) {
                    if (WordAt(f, at) == 0xABCDABCD) {
                        at += 12;
                        continue;
                    }
                    if (WordAt(f, at) == from)
                        PutWord(f, at, to);
                    if (WordAt(f, at + 4) <= at)
                        break;
                    at = WordAt(f, at + 4);
                }
                break;
            }
            const size_t at = in.ConsumeIntegralInRange<size_t>(0, f.size() - 1) & ~size_t{3};
            PutWord(f, at, in.ConsumeIntegral<uint32_t>());
            break;
        }
        default: { // a record's bytes copied over another's
            const size_t from = in.ConsumeIntegralInRange<size_t>(0, f.size() - 1);
            const size_t to = in.ConsumeIntegralInRange<size_t>(0, f.size() - 1);
            // The length is held to what is left after both places: with 1000 bytes, from 900 to
            // 950, a wish of 400 becomes 50. The two ranges may overlap, hence memmove.
            const size_t n =
                std::min({in.ConsumeIntegralInRange<size_t>(1, 400), f.size() - from, f.size() - to});
            std::memmove(f.data() + to, f.data() + from, n);
        }
        }
    }
}

void ChangeInfo(FuzzedDataProvider& in, data::test::FakeQwInfo& info)
{
    // The number of records sets the range, not the declared count, which case 6 can make
    // different. There must be at least one record, or elements - 1 wraps.
    const uint32_t elements = static_cast<uint32_t>(info.elementRecords.size());
    const uint32_t e = in.ConsumeIntegralInRange<uint32_t>(0, elements - 1);
    switch (in.ConsumeIntegralInRange<int>(0, 7)) {
    case 0: {
        std::vector<int32_t> codes(elements);
        for (auto& c : codes)
            c = in.ConsumeIntegralInRange<int32_t>(0, 4);
        info.SetWiring(codes);
        break;
    }
    case 1:
        info.SetEmptySlot(e);
        break;
    case 2:
        info.SetModes(e, in.ConsumeIntegralInRange<int32_t>(-1, 4),
                      in.ConsumeIntegralInRange<int32_t>(-1, 4));
        break;
    case 3: {
        static constexpr double kVoltages[] = {1.5, 15, 600, 1000, 1e9};
        static constexpr double kCurrents[] = {0.01, 0.05, 5, 50, 1e9};
        info.SetRanges(e, kVoltages[in.ConsumeIntegralInRange<int>(0, 4)],
                       kCurrents[in.ConsumeIntegralInRange<int>(0, 4)]);
        break;
    }
    case 4:
        info.SetHarmonicMode(in.ConsumeIntegralInRange<uint8_t>(0, 3));
        info.SetUpdatePeriod(in.ConsumeBool() ? 100 : 500);
        break;
    case 5:
        info.SetCommonHarmonic(in.ConsumeIntegralInRange<int8_t>(-1, 3),
                               in.ConsumeIntegralInRange<int32_t>(0, 60), 1);
        info.SetHarmonicGroup(
            in.ConsumeIntegralInRange<uint32_t>(0, 2), in.ConsumeIntegralInRange<uint8_t>(0, 15),
            in.ConsumeIntegralInRange<int8_t>(-1, 3), in.ConsumeIntegralInRange<int32_t>(0, 60), 1);
        break;
    case 6: // the declared element count, the records staying
        // 0, 8 and 9 are counts that ElementCountOf replaces by 7, and a count above the number of
        // records declares elements that have none.
        data::test::FakeQwInfo::Put<uint32_t>(info.general, device::layout::general::kChannel,
                                              in.ConsumeIntegralInRange<uint32_t>(0, 9));
        break;
    default:
        info.SetMotors(in.ConsumeIntegralInRange<uint32_t>(0, 2));
    }
}

// The engine's element count: the device information's, when it is 1 to 7.
int ElementCountOf(const IQwInfo* info)
{
    // No information counts as 7 elements. This rule has to stay the same as the engine's, or the
    // expected values are worked out for other items than the engine reads.
    if (!info)
        return 7;
    const auto n = records::get(info->GetGeneralInfo(), device::layout::general::kChannel);
    return n >= 1 && n <= 7 ? static_cast<int>(n) : 7;
}

bool SameValue(const data::Qw75ItemValue& a, const data::Qw75ItemValue& b)
{
    if (a.status != b.status)
        return false;
    // Only these three statuses have their numbers compared; for any other, an equal status is
    // enough.
    if (a.status != data::kQw75Value && a.status != data::kQw75OverRange && a.status != data::kQw75LowSignal)
        return true;
    // Compares the bits, so a NaN equals the same NaN, which == would deny, while 0.0 and -0.0
    // differ.
    return std::memcmp(&a.value, &b.value, sizeof a.value) == 0;
}

[[noreturn]] void Fail(const char* what, int a, int b, int c)
{
    // The abort makes the fuzzer keep the input. What the three numbers mean depends on the
    // caller.
    std::fprintf(stderr, "TrendFramesFuzz: %s (%d, %d, %d)\n", what, a, b, c);
    std::abort();
}

// Every item of the trend table on every index, resolved against a layout kept as the engine keeps it
// and read at each frame, beside the fresh parse's item values.
class PlanCheck {
public:
    void Attach(const IQwInfo* info, const data::Qw75FrameLimits& limits)
    {
        // New limits or information can change both the parse and the resolved items, so the next
        // frame must not pass as one of the kept layout. The old plans stay in the map until their
        // generation is found to differ.
        m_layout.Forget();
        m_data.SetLimits(limits);
        m_info = info;
    }
    void Frame(const std::vector<uint8_t>& bytes, const data::CQwDataContainer& fresh,
               const data::Qw75UpdateData& update, int elements, int order)
    {
        // assign keeps the allocation while the frame fits, so the bytes stay at the same address
        // and the kept parse can read the new values from them. A longer frame may move the
        // buffer.
        m_buffer.assign(bytes.begin(), bytes.end());
        const bytes::Bytes buffer(m_buffer.data(), m_buffer.size());
        if (!m_layout.Same(buffer, m_data.limits())) {
            m_data.Reset();
            if (!m_data.Parse(buffer)) {
                // After a failed parse nothing may remain that a later frame could be taken to
                // match.
                m_layout.Forget();
                m_data.Reset();
                return;
            }
            m_layout.Take(buffer, m_data.limits());
        }
        // Both contexts share the information and the flags, so a difference can come only from
        // the kept parse or the kept plan.
        const data::Qw75FrameContext kept = data::MakeQw75FrameContext(m_data, m_info);
        const data::Qw75FrameContext reference = data::MakeQw75FrameContext(fresh, m_info);
        for (int row = 0; row < trend::kItemRows; ++row) {
            const trend::TrendItemRow& r = trend::TrendItemTable()[row];
            // Runs past the elements at both ends: with 7 elements from -1 to 10, which is 12
            // indices for each of the 126 rows, or 1512 comparisons a frame.
            for (int index = -1; index <= elements + 3; ++index) {
                const data::Qw75ItemRecord item =
                    data::MakeQw75Item(r.function, index, r.hasOrder ? order : -1, elements);
                auto& [generation, plan] = m_plans[{row, index}];
                // A plan holds for one layout, order and element count and is resolved again when
                // any of them changes. A new entry starts with generation 0 and a default plan.
                if (generation != m_layout.generation() || plan.item.order != item.order ||
                    plan.item.ranges.elementCount != elements) {
                    plan = data::ResolveQw75Item(item, kept, update);
                    generation = m_layout.generation();
                }
                if (!SameValue(data::ReadQw75Item(plan, kept, update),
                               data::GetQw75ItemValue(item, reference, update)))
                    Fail("a resolved item reads otherwise than the fresh parse", row, index, order);
            }
        }
    }

private:
    const IQwInfo* m_info = nullptr;
    std::vector<uint8_t> m_buffer;
    data::CQwDataContainer m_data;
    data::Qw75FrameLayout m_layout;
    std::map<std::pair<int, int>, std::pair<uint64_t, data::Qw75ItemPlan>> m_plans;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    // Built at the first input and kept, because a process can have only one QApplication at a
    // time.
    static World world;
    FuzzedDataProvider in(bytes, size);
    // The engine of the previous input saved its settings here when it was destroyed. Without the
    // removal a failure could depend on earlier inputs and not repeat alone.
    std::remove(world.path.c_str());

    data::test::FakeQwInfo info{in.ConsumeIntegralInRange<uint32_t>(1, 7)};
    for (int k = in.ConsumeIntegralInRange<int>(0, 4); k > 0; --k)
        ChangeInfo(in, info);

    // Declared after the device information, so it is destroyed first and its pointer to it stays
    // valid to the end.
    trend::CQwSubdisplay engine(world.path);
    IQwInfo* attached = &info;
    // What the engine holds from the last attach: the section limits and the flag tables and groups.
    data::Qw75FrameLimits limits = data::Qw75FrameLimitsFor(info);
    data::Qw75UpdateData update;
    const auto attach = [&](IQwInfo* to) {
        attached = to;
        engine.AttachInfo(to);
        // Detaching leaves the limits and flag tables of the last real attach in place, and only
        // the pointer becomes null.
        if (to) {
            limits = data::Qw75FrameLimitsFor(*to);
            data::CreateLowSignalTables(update, static_cast<uint32_t>(ElementCountOf(to)));
            data::BuildSigmaGroups(*to, update, static_cast<uint32_t>(ElementCountOf(to)));
        }
    };
    attach(&info);
    PlanCheck plans;
    plans.Attach(attached, limits);
    engine.BuildScreens([&](int n) { return world.panes[static_cast<size_t>(n)].get(); },
                        [] { return 100u; });
    for (int t = 0; t < trend::kTrendCount; ++t) {
        engine.ChangeSetting(t, trend::kItem, in.ConsumeIntegralInRange<int>(0, trend::kItemRows - 1));
        engine.ChangeSetting(t, trend::kElement, in.ConsumeIntegralInRange<int>(-1, 11));
        engine.ChangeSetting(t, trend::kOrder, in.ConsumeIntegralInRange<int>(0, 60));
        // Switched on last, when the trend's item, element and order are already chosen.
        engine.ChangeSetting(t, trend::kEnabled, in.ConsumeBool() ? 1 : 0);
    }

    Frame frame = world.fixtures[0];
    const int steps = in.ConsumeIntegralInRange<int>(1, 12);
    for (int step = 0; step < steps; ++step) {
        switch (in.ConsumeIntegralInRange<int>(0, 9)) {
        case 0: { // a trend's item, element or order, switched on or off, moved, or the traces cleared
            const int t = in.ConsumeIntegralInRange<int>(0, trend::kTrendCount - 1);
            static constexpr int kCodes[] = {trend::kItem,        trend::kElement,   trend::kOrder,
                                             trend::kEnabled,     trend::kScreen,    trend::kClear,
                                             trend::kScreenIndex, trend::kAutoScale, trend::kAllOn};
            const int code = kCodes[in.ConsumeIntegralInRange<size_t>(0, std::size(kCodes) - 1)];
            // Reaches beyond many settings' ranges on purpose: of -1 to 60, only 0 to 3 are real
            // screen indices.
            engine.ChangeSetting(t, code,
                                 in.ConsumeIntegralInRange<int>(-1, code == trend::kItem ? 125 : 60));
            continue;
        }
        case 1: // the device information changes, told to the engine or not
            // A change that is not told still shows through the attached pointer, while limits and
            // flag tables stay as they were at the last attach. A told change may also detach the
            // information.
            ChangeInfo(in, info);
            if (in.ConsumeBool()) {
                attach(in.ConsumeIntegralInRange<int>(0, 5) == 0 ? nullptr : &info);
                plans.Attach(attached, limits);
            }
            continue;
        case 2:
        case 3: // another fixture
            frame = world.fixtures[in.ConsumeIntegralInRange<size_t>(0, world.fixtures.size() - 1)];
            break;
        // Six of the ten choices keep the last frame, whose edits add up from step to step. This
        // exercises the kept layout with changed values.
        default: // the last frame, values and layout changed or not
            break;
        }
        Mutate(in, frame);

        // Counted just before the frame, since a setting change in an earlier step may have
        // cleared or moved the traces.
        std::array<int, trend::kTrendCount> before{};
        for (int t = 0; t < trend::kTrendCount; ++t) {
            const trend::TraceAssignment& a = engine.Settings().traces[t];
            before[t] = a.traceId == -1 || !engine.Row(a.screen)
                            ? 0
                            : engine.Row(a.screen)->GetSampleCount(a.traceId);
        }
        engine.CopyFrame(frame.data(), static_cast<int>(frame.size()));
        engine.ProcessFrame();

        // The fresh parse of the frame, with the flags refreshed for every element.
        data::CQwDataContainer fresh(limits);
        // Parsed by a new container each time, so nothing from an earlier frame can hide a stale
        // parse in the engine. When it fails, update keeps the flags of the last frame that
        // parsed.
        const bool parsed = !frame.empty() && fresh.Parse(bytes::Bytes(frame.data(), frame.size()));
        if (!parsed)
            fresh.Reset();
        else
            data::UpdateLowSignalMasks(fresh, data::Qw75ItemRecord{}, attached, &update);
        const int elements = ElementCountOf(attached);
        for (int t = 0; t < trend::kTrendCount; ++t) {
            const trend::TraceAssignment& a = engine.Settings().traces[t];
            const trend::TrendEntry& e = engine.Settings().trends[t];
            if (a.traceId == -1 || !engine.Row(a.screen))
                continue;
            chart::IWaveRow* row = engine.Row(a.screen);
            const int added = row->GetSampleCount(a.traceId) - before[t];
            bool expected = false;
            data::Qw75ItemValue v;
            if (parsed && e.element != -1) {
                const trend::TrendItemRow& r = trend::TrendItemTable()[e.item];
                v = data::GetQw75ItemValue(
                    data::MakeQw75Item(r.function, e.element, r.hasOrder ? e.order : -1, elements), fresh,
                    attached, update);
                // A low-signal status gives no sample, although SameValue does compare its number.
                expected = (v.status == data::kQw75Value || v.status == data::kQw75OverRange) &&
                           std::isfinite(v.value);
            }
            if (added != (expected ? 1 : 0))
                Fail("a trace's samples do not follow the fresh parse's item value", t, added, v.status);
            if (expected) {
                double x = 0, y = 0;
                // Samples count from 0, so the count before the frame is the index of the new one:
                // after 5 samples it is number 5. The values must be exactly equal, as both come
                // from the same bytes.
                row->GetSample(a.traceId, static_cast<unsigned>(before[t]), &x, &y);
                if (y != v.value)
                    Fail("a trace's sample is not the fresh parse's item value", t, e.item, e.element);
            }
        }
        // A frame that does not parse has no reference to compare with, so PlanCheck does not see
        // it and keeps its layout for the next good frame.
        if (parsed)
            plans.Frame(frame, fresh, update, elements, in.ConsumeIntegralInRange<int>(0, 60));
    }
    return 0;
}
