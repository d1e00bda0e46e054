/*
 * Parses prepared frames and checks what the container files from them, one data class after
 * another. Each test loads a fixture by name, parses it and reads known values back at fixed byte
 * offsets through the accessors. The later tests use broken frames: they settle which faults make
 * the parse fail, which cost just one block, and that accessors answer with empty results instead
 * of reading outside the frame. The expected numbers belong to the fixtures, so the two have to
 * change together.
 */
#include "data/CQwDataContainer.h"

#include "FrameFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace data;
using data::test::LoadFrame;
using data::test::ReadDouble;

// Holds a frame together with the container that parsed it. The frame is declared first, so it is
// loaded before the constructor body parses it and is destroyed after the container. A failed
// parse is kept in ok instead of being asserted, because the fault tests need the object either
// way.
struct Parsed {
    std::vector<uint8_t> frame;
    CQwDataContainer container;
    bool ok = false;
    explicit Parsed(const std::string& name) : frame(LoadFrame(name)) { ok = container.Parse(frame); }
    // Null when the frame brought no block for that class, so tests check the pointer before using
    // it.
    template <class T> T* get() const { return container.GetData<T>(); }
};

TEST(Qw75Frame, LeadingWordOnly)
{
    Parsed p("leading_only");
    EXPECT_TRUE(p.ok);
    EXPECT_EQ(p.container.frameValue, 0x12345678u);
    // None of the seven data classes may exist: an object appears with its first block, not with
    // the parse itself.
    for (int c = 1; c <= 7; ++c)
        EXPECT_EQ(p.container.GetData(c), nullptr) << c;
    CQwDataContainer empty;
    // Without even the leading word the parse has to fail, whereas a frame holding nothing but
    // that word is valid.
    EXPECT_FALSE(empty.Parse({}));
}

TEST(Qw75Frame, NormalFrameFilesEveryBlock)
{
    Parsed p("normal");
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.container.frameValue, 0x750u);
    auto* status = p.get<CQwDataStatus>();
    auto* normal = p.get<CQwNormalData>();
    ASSERT_NE(status, nullptr);
    ASSERT_NE(normal, nullptr);
    EXPECT_EQ(p.get<CQwHarmonicData>(), nullptr);

    EXPECT_EQ(bytes::readAt<uint8_t>(status->GetElementStatus(0), 14), 1);
    EXPECT_FALSE(status->IsVoltageOverRange(0));
    EXPECT_TRUE(status->IsVoltageOverRange(1));
    EXPECT_FALSE(status->IsCurrentOverRange(1));
    EXPECT_EQ(bytes::readAt<uint8_t>(status->GetElementStatus(3), 14), 0);
    // the status block under the wiring-group section was skipped; the motor one is filed
    EXPECT_EQ(bytes::readAt<uint8_t>(status->GetMotorStatus(0), 12), 1);
    // Seven elements have indexes 0 to 6, so 7 is the first index past the table.
    EXPECT_TRUE(status->GetElementStatus(7).empty());

    // Offset 16 in an element's record is its Urms and offset 152 its P. Reading through fixed
    // offsets checks that the view starts exactly at the record.
    EXPECT_DOUBLE_EQ(ReadDouble(normal->GetElementValues(0), 16), 229.87654);
    EXPECT_EQ(normal->GetElementValues(0).size(), 368u);
    EXPECT_DOUBLE_EQ(ReadDouble(normal->GetElementValues(1), 152), 1234.5);
    EXPECT_DOUBLE_EQ(ReadDouble(normal->GetElementValues(6), 16), 103.0);
    EXPECT_TRUE(normal->GetElementValues(7).empty());
    // two blocks 27 under one section: the later holds
    EXPECT_DOUBLE_EQ(ReadDouble(normal->GetElementExtra(1), 0), 45.0);
    EXPECT_DOUBLE_EQ(ReadDouble(normal->GetElementExtra(0), 8), -30.0);
    // These values are 32-bit floats, so the offset is 4 times the position; the records read
    // above hold doubles.
    EXPECT_FLOAT_EQ(bytes::readAt<float>(normal->GetElementValuesEx(0), 4 * 22).value_or(0), 252.0f);

    const auto wave = normal->GetElementWave(0);
    ASSERT_EQ(wave.size(), 4u);
    EXPECT_EQ(wave.toVector(), (std::vector<float>{1.0f, -1.0f, 0.5f, -0.5f}));
    EXPECT_EQ(normal->GetAuxWave(0).toVector(), (std::vector<float>{3.0f, 4.0f}));
    // An element without a wave block gives an empty array, even though another element has one.
    EXPECT_TRUE(normal->GetElementWave(1).empty());

    EXPECT_DOUBLE_EQ(ReadDouble(normal->GetMotorValues(0), 8), 2.5);
    EXPECT_DOUBLE_EQ(ReadDouble(normal->GetGroupValues(0), 0), 230.1);
    EXPECT_DOUBLE_EQ(ReadDouble(normal->GetGroupValues(1), 0), 101.5);
    EXPECT_TRUE(normal->GetGroupValues(2).empty());
    EXPECT_FLOAT_EQ(bytes::readAt<float>(normal->GetGroupValuesEx(0), 92).value_or(0), 200.0f);
    EXPECT_TRUE(normal->GetGroupValuesEx(1).empty());
    // frame-wide records, one before the first section and one under a section
    EXPECT_DOUBLE_EQ(ReadDouble(normal->GetUserValues(), 56), 12.5);
    // Eight bytes per function, so this is the twentieth value, number 19 counted from 0.
    EXPECT_DOUBLE_EQ(ReadDouble(normal->GetUserFunctions(), 8 * 19), 20.5);
}

TEST(Qw75Frame, IndexKindsAndTableGrowth)
{
    // element values under a motor section stay in the element table at the section's index; with a limit
    // above 12, index 12 is filed
    std::vector<uint8_t> frame = LoadFrame("index_kinds");
    // The first limit is the number of elements. At 32 it admits index 12, which the default
    // limits used further down refuse.
    CQwDataContainer container(Qw75FrameLimits{32, 3, 8});
    ASSERT_TRUE(container.Parse(frame));
    auto* normal = container.GetData<CQwNormalData>();
    ASSERT_NE(normal, nullptr);
    EXPECT_DOUBLE_EQ(ReadDouble(normal->GetElementValues(5), 16), 9.0);
    EXPECT_DOUBLE_EQ(ReadDouble(normal->GetElementValues(12), 16), 8.0);
    EXPECT_TRUE(normal->GetMotorValues(5).empty());
    // the family's own limits (seven elements) do not file index 12
    Parsed p("index_kinds");
    EXPECT_TRUE(p.get<CQwNormalData>()->GetElementValues(12).empty());
    EXPECT_DOUBLE_EQ(ReadDouble(p.get<CQwNormalData>()->GetElementValues(5), 16), 9.0);
}

TEST(Qw75Frame, HarmonicFrame)
{
    Parsed p("harmonic");
    ASSERT_TRUE(p.ok);
    auto* harmonic = p.get<CQwHarmonicData>();
    ASSERT_NE(harmonic, nullptr);
    EXPECT_DOUBLE_EQ(ReadDouble(harmonic->GetElementHarmonics(0), 104), 230.5);
    // The count includes order 0, so 51 stands for orders 0 to 50 and 11 for orders 0 to 10.
    EXPECT_EQ(harmonic->GetOrderCount(0), 51u);
    EXPECT_EQ(harmonic->GetOrderCount(1), 11u);
    EXPECT_EQ(harmonic->GetOrderCount(2), 0u);
    const auto u = harmonic->GetOrderArray(0, 5);
    ASSERT_EQ(u.size(), 51u);
    // The fixture's values spell out their own position: kind 5 at order 40 holds 5 * 100 + 40 +
    // 0.5 = 540.5, and kind 18 at order 50 holds 1850.5. A wrong array length or start would
    // therefore show up as a different number.
    EXPECT_FLOAT_EQ(u.value(40), 540.5f);
    EXPECT_FLOAT_EQ(harmonic->GetOrderArray(0, 18).value(50), 1850.5f);
    EXPECT_FLOAT_EQ(harmonic->GetOrderArrayEx(0, 1).value(3), -103.5f);
    // The second element uses kind * 1000 + order, here 4010. Its arrays have 11 entries instead
    // of 51, so this also shows that the array length is taken per element.
    EXPECT_FLOAT_EQ(harmonic->GetOrderArray(1, 4).value(10), 4010.0f);
    // kind 19 lies past the arrays of element 2 (the frame's end)
    EXPECT_TRUE(harmonic->GetOrderArray(1, 19).empty());
    EXPECT_TRUE(harmonic->GetOrderArrayEx(1, 0).empty());
}

TEST(Qw75Frame, FftFrame)
{
    Parsed p("fft");
    ASSERT_TRUE(p.ok);
    auto* fft = p.get<CQwFFTData>();
    ASSERT_NE(fft, nullptr);
    // The point count is a figure of its own and not the number of stored values: 1024 is reported
    // here while the spectrum below has 4.
    EXPECT_EQ(fft->GetElementPointCount(0), 1024u);
    EXPECT_EQ(fft->GetGroupPointCount(0), 512u);
    EXPECT_EQ(fft->GetElementSpectrum(0, 0).toVector(), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_TRUE(fft->GetElementSpectrum(0, 1).empty()); // I has length 0
    // The spectra lie one behind another, each with its own length, so kind 2 starts after the 4
    // values of kind 0 and the 0 values of kind 1.
    EXPECT_EQ(fft->GetElementSpectrum(0, 2).toVector(), (std::vector<float>{30, 31, 32}));
    EXPECT_EQ(fft->GetElementSpectrum(0, 3).toVector(), (std::vector<float>{40, 41}));
    // The 9 values equal the lengths of all four spectra together, 4 + 0 + 3 + 2.
    EXPECT_EQ(fft->GetElementSpectrum(0, 9).size(), 9u); // any other kind: from the start of the spectra
    EXPECT_EQ(fft->GetGroupSpectrum(0, 0).toVector(), (std::vector<float>{5, 6}));
    EXPECT_EQ(fft->GetGroupSpectrum(0, 1).toVector(), (std::vector<float>{70, 71, 72}));
    EXPECT_FLOAT_EQ(fft->GetGroupSpectrum(0, 7).value(0), 5.0f);
}

TEST(Qw75Frame, IecCycleAndFlickerFrames)
{
    Parsed iec("iec");
    ASSERT_TRUE(iec.ok);
    auto* h = iec.get<CQwIECHarmonicData>();
    ASSERT_NE(h, nullptr);
    EXPECT_DOUBLE_EQ(ReadDouble(h->GetStatValues(0), 16), 3.5);
    EXPECT_DOUBLE_EQ(ReadDouble(h->GetInterStatValues(0), 8), 5.5);
    EXPECT_DOUBLE_EQ(ReadDouble(h->GetSubGroupValues(0), 8), 7.5);
    EXPECT_DOUBLE_EQ(ReadDouble(h->GetISubGroupValues(0), 0), 8.5);
    EXPECT_EQ(h->GetPhaseCount(0), 3u);
    // Phase values are doubles, so offset 16 is the third and last of the three counted above.
    EXPECT_DOUBLE_EQ(ReadDouble(h->GetPhaseValues(0), 16), 11.5);

    Parsed cycle("cycle");
    ASSERT_TRUE(cycle.ok);
    auto* c = cycle.get<CQwCycleData>();
    ASSERT_NE(c, nullptr);
    EXPECT_DOUBLE_EQ(ReadDouble(c->GetCycleValues(0), 8 * 11), 12.0);
    EXPECT_DOUBLE_EQ(ReadDouble(c->GetCycleMotorValues(0), 8), 3.5);
    EXPECT_DOUBLE_EQ(ReadDouble(c->GetCycleValuesEx(0), 8 * 5), 25.0);
    EXPECT_TRUE(c->GetCycleValues(1).empty());

    Parsed flicker("flicker");
    ASSERT_TRUE(flicker.ok);
    auto* f = flicker.get<CQwFlickerData>();
    ASSERT_NE(f, nullptr);
    EXPECT_DOUBLE_EQ(ReadDouble(f->GetFlickerValues(0), 16), 1.25);
    EXPECT_EQ(f->GetIfsCount(0), 5u);
    EXPECT_FLOAT_EQ(f->GetIfsValues(0).value(4), 0.5f);
    EXPECT_EQ(f->GetCpfCount(0), 3u);
    const auto cpf = f->GetCpfValues(0);
    // Each entry is a pair of floats, so the size counts pairs; index 2 is the last one.
    ASSERT_EQ(cpf.size(), 3u);
    EXPECT_FLOAT_EQ(cpf.value(2).first, 50.0f);
    EXPECT_FLOAT_EQ(cpf.value(2).second, 0.5f);
}

TEST(Qw75Frame, ResetForgetsTheFrame)
{
    Parsed p("normal");
    ASSERT_TRUE(p.ok);
    // Taken before the reset on purpose: the pointer must stay usable afterwards, with the object
    // behind it emptied.
    auto* normal = p.get<CQwNormalData>();
    p.container.Reset();
    // After a reset the lookup hides the object although it still exists. The leading word is not
    // cleared, as the next line shows.
    EXPECT_EQ(p.container.GetData(2), nullptr);
    EXPECT_EQ(p.container.frameValue, 0x750u);
    EXPECT_TRUE(normal->GetElementValues(0).empty());
    EXPECT_TRUE(normal->GetUserValues().empty());
    EXPECT_EQ(p.container.CreateData(3), normal); // the object is kept for the next frame
    // CreateData takes a block id, such as 3 for element values. Ids 31 and 0 belong to no data
    // class and give null.
    EXPECT_EQ(p.container.CreateData(31), nullptr);
    EXPECT_EQ(p.container.CreateData(0), nullptr);
}

// Frames that break the format: the parse ends, never loops and never reads outside the frame (the
// sanitizers watch the reads); what lies before the fault stays filed.
TEST(Qw75Frame, FaultyFrames)
{
    struct Case {
        const char* name;
        bool ok;
    };
    // Faults that break the chain of blocks fail the parse: a bad next offset, an unknown id or a
    // head cut short. Faults inside a single block, such as a record offset outside the frame or a
    // huge index, cost just that block and the parse still succeeds.
    const Case cases[] = {
        {"fault_next_loops", false},    {"fault_next_past_end", false}, {"fault_huge_index", true},
        {"fault_record_outside", true}, {"fault_arrays_outside", true}, {"fault_unknown_id", false},
        {"fault_cut_head", false},      {"fault_cut_section", false},   {"block_before_section", true},
    };
    for (const Case& c : cases) {
        Parsed p(c.name);
        EXPECT_EQ(p.ok, c.ok) << c.name;
    }
}

// The data objects' own Parse is public: a block whose next offset leaves no room for its head is not
// filed, whoever calls it.
TEST(Qw75Frame, DataObjectRefusesABlockShorterThanItsHead)
{
    // leading word, then block 1 at offset 4 whose next offset (8) cuts its 8-byte head short
    std::vector<uint8_t> frame(12, 0);
    bytes::writeAt<uint32_t>(frame, 4, 1);
    bytes::writeAt<uint32_t>(frame, 8, 8);
    // The section names element 0, so a block that was accepted would show up under index 0, where
    // the checks below look.
    const Qw75SectionHeader section{kSectionMagic, 0, static_cast<uint32_t>(Qw75IndexKind::Element)};
    CQwDataStatus status;
    status.Parse(&section, frame, 4);
    EXPECT_TRUE(status.GetElementStatus(0).empty());
    EXPECT_FALSE(status.IsVoltageOverRange(0));
}

TEST(Qw75Frame, CorruptIndexIsCappedAtTheCounts)
{
    Parsed p("fault_huge_index");
    auto* normal = p.get<CQwNormalData>();
    ASSERT_NE(normal, nullptr);
    // The ordinary element in the same frame is still filed, so the corrupt index does not disturb
    // its neighbours.
    EXPECT_DOUBLE_EQ(ReadDouble(normal->GetElementValues(0), 16), 1.0);
    // A corrupt index must not make the table grow to reach it. Asking for such an index gives an
    // empty view in the element, group and motor tables alike.
    EXPECT_TRUE(normal->GetElementValues(0xFFFFFFF0).empty());
    EXPECT_TRUE(normal->GetGroupValues(0xFFFFFFF0).empty());
    EXPECT_TRUE(normal->GetMotorValues(0xFFFFFFF0).empty());
}

TEST(Qw75Frame, OffsetsOutsideTheFrameAreRefused)
{
    Parsed records("fault_record_outside");
    auto* normal = records.get<CQwNormalData>();
    ASSERT_NE(normal, nullptr);
    EXPECT_TRUE(normal->GetElementValues(0).empty()); // record offset past the end
    EXPECT_TRUE(normal->GetElementValues(1).empty()); // record shorter than its layout
    // The sound record of the third element is filed although the two before it were refused.
    EXPECT_DOUBLE_EQ(ReadDouble(normal->GetElementValues(2), 16), 7.0);

    Parsed arrays("fault_arrays_outside");
    auto* harmonic = arrays.get<CQwHarmonicData>();
    ASSERT_NE(harmonic, nullptr);
    // This is one more than the largest 32-bit number, so the count has to be kept in 64 bits. In
    // 32 bits it would wrap to 0 and the length checks would work with a wrong size.
    EXPECT_EQ(harmonic->GetOrderCount(0), 0x100000000u);
    // Kind 0 fails by its length alone, since its array starts at the very beginning; the larger
    // kinds also push the start far past the frame's end.
    for (uint32_t kind : {0u, 1u, 18u, 0xFFFFFFFFu})
        EXPECT_TRUE(harmonic->GetOrderArray(0, kind).empty()) << kind;
    auto* flicker = arrays.get<CQwFlickerData>();
    ASSERT_NE(flicker, nullptr);
    EXPECT_TRUE(flicker->GetIfsValues(0).empty());
    auto* fft = arrays.get<CQwFFTData>();
    ASSERT_NE(fft, nullptr);
    // Kinds 0 to 3 are the element spectra and 4 stands for any other kind, so both ways of
    // finding the start are covered.
    for (uint32_t kind = 0; kind < 5; ++kind)
        EXPECT_TRUE(fft->GetElementSpectrum(0, kind).empty()) << kind;
    auto* status = arrays.get<CQwDataStatus>();
    ASSERT_NE(status, nullptr);
    EXPECT_FALSE(status->IsVoltageOverRange(0)); // the payload is too short for its flags
}

TEST(Qw75Frame, BlocksBeforeTheFaultStayFiled)
{
    Parsed unknown("fault_unknown_id");
    auto* normal = unknown.get<CQwNormalData>();
    ASSERT_NE(normal, nullptr);
    // The parse of this frame reports failure, yet the values filed before the unknown id can
    // still be read.
    EXPECT_DOUBLE_EQ(ReadDouble(normal->GetElementValues(0), 16), 1.0);

    // a block before any section names no element: it is not filed under one
    Parsed early("block_before_section");
    ASSERT_NE(early.get<CQwNormalData>(), nullptr);
    EXPECT_TRUE(early.get<CQwNormalData>()->GetElementValues(0).empty());
    ASSERT_NE(early.get<CQwDataStatus>(), nullptr);
    // The misplaced block is lost alone: element 0 has its status filed from the same frame.
    EXPECT_FALSE(early.get<CQwDataStatus>()->GetElementStatus(0).empty());
}

} // namespace
