// The FFT frame hand-over: one frame waits, later ones are dropped and counted; the lines of a source come
// out of a frame cut at its array's end; a number chart's ten largest lines.
#include "base/records/QwData.h"
#include "base/records/QwDataEx.h"
#include "base/records/QwDataHdr.h"
#include "terminal/Specula/InputBuff.h"

#include <gtest/gtest.h>

#include <cmath>

#include <vector>

namespace {

// An FFT update of two elements and one group whose spectra hold `lines` lines: element e's U line k is
// 1000 e + k; the group's ΣP line k is -k.
QW_DATA_EX MakeUpdate(std::uint32_t lines)
{
    QwDataExShape shape;
    shape.elements = 2;
    shape.groups = 1;
    shape.fft = true;
    shape.fft_points = lines;
    QW_DATA_EX ex = *QW_DATA_EX::Create(shape);
    ex.set(qwdataex::fft_group_count, 1u);
    EXPECT_TRUE(ex.set(qwdataex::fft_motor_count, 0, 0u)); // no motor input
    for (std::uint32_t e = 0; e < 2; ++e) {
        std::vector<float> u(lines);
        for (std::uint32_t k = 0; k < lines; ++k)
            u[k] = static_cast<float>(1000 * e + k);
        EXPECT_TRUE(ex.set(qwdataex::fft_channel_count, e, lines));
        EXPECT_TRUE(ex.set(qwdataex::fft_channel(QwFftChannelArray::u), e, std::span<const float>(u)));
    }
    std::vector<float> p(lines);
    for (std::uint32_t k = 0; k < lines; ++k)
        p[k] = -static_cast<float>(k);
    EXPECT_TRUE(ex.set(qwdataex::fft_group_points, 0, lines));
    EXPECT_TRUE(ex.set(qwdataex::fft_group(QwFftGroupArray::sigma_p), 0, std::span<const float>(p)));
    return ex;
}

} // namespace

TEST(FftInputBuff, OneFrameWaitsAndLaterOnesAreDroppedAndCounted)
{
    const QW_DATA_HDR header = QW_DATA_HDR::Create(2);
    QW_DATA wave = *QW_DATA::Create(2, 16);
    wave.set(qwdata::flag, 1u);
    wave.set(qwdata::trigger_pos, 7u);
    const QW_DATA_EX ex = MakeUpdate(50);
    CInputBuff buffer;
    buffer.SetElementCount(2);
    buffer.SetGroupCount(1);
    EXPECT_FALSE(buffer.Push(&header, &wave, &ex)) << "not ready";
    EXPECT_EQ(buffer.GetDropRatio(), 0.0) << "nothing offered";
    ASSERT_TRUE(buffer.CreateHeap());
    EXPECT_FALSE(buffer.CreateHeap());
    EXPECT_FALSE(buffer.Push(&header, nullptr, &ex));
    EXPECT_EQ(buffer.GetOffered(), 0u);

    ASSERT_TRUE(buffer.Push(&header, &wave, &ex));
    EXPECT_FALSE(buffer.Push(&header, &wave, &ex));
    EXPECT_EQ(buffer.GetOffered(), 2u);
    EXPECT_EQ(buffer.GetDropped(), 1u);
    EXPECT_EQ(buffer.GetDropRatio(), 0.5);
    std::unique_ptr<FftFrame> frame;
    ASSERT_TRUE(buffer.Take(&frame));
    EXPECT_FALSE(buffer.Take(&frame)) << "taken once";
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->Trigger().event, 1u);
    EXPECT_EQ(frame->Trigger().position, 7);
    EXPECT_TRUE(buffer.Push(&header, &wave, &ex)) << "room again after the take";
    buffer.Free(std::move(frame));

    buffer.DestroyHeap();
    EXPECT_EQ(buffer.GetOffered(), 0u);
    EXPECT_FALSE(buffer.Take(&frame));
}

TEST(FftInputBuff, LinesComeOutOfTheFrameCutAtTheArraysEnd)
{
    const QW_DATA_HDR header = QW_DATA_HDR::Create(2);
    const QW_DATA wave = *QW_DATA::Create(2, 16);
    const QW_DATA_EX ex = MakeUpdate(50);
    CInputBuff buffer;
    buffer.SetElementCount(2);
    buffer.SetGroupCount(1);
    buffer.CreateHeap();
    ASSERT_TRUE(buffer.Push(&header, &wave, &ex));
    std::unique_ptr<FftFrame> frame;
    ASSERT_TRUE(buffer.Take(&frame));

    std::vector<double> lines;
    const struct {
        FftSource source;
        std::uint32_t start, end;
        std::size_t count;
        double first;
    } cases[] = {
        {{1, 1}, 10, 20, 11, 1010},  // U2, lines 10 .. 20
        {{1, 0}, 40, 10000, 10, 40}, // beyond the last line: up to line 49
        {{1, 0}, 50, 60, 0, 0},      // a start at the count: nothing
        {{1, 0}, 5, 5, 0, 0},        // start not below end
        {{4, 0}, 0, 10, 11, 0},      // Q1, never written: zeros
        {{1, 2}, 0, 10, 0, 0},       // no third element
        {{7, 0}, 1, 3, 3, -1},       // ΣP of group A
        {{7, 1}, 1, 3, 0, 0},        // no second group
        {{5, 0}, 0, 10, 0, 0},       // no motor
        {{9, 0}, 0, 10, 0, 0},       // no such function
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(FftSourceName(c.source) + " " + std::to_string(c.start) + " .. " +
                     std::to_string(c.end));
        ASSERT_EQ(FetchLines(*frame, c.source, c.start, c.end, lines), c.count);
        if (c.count) {
            EXPECT_EQ(lines[0], c.first);
        }
    }
}

TEST(FftPeaks, TenLargestListsTheLargestFirstAndKeepsTheEarliestOfEqualValues)
{
    std::vector<double> values(200, 1.0);
    values[100] = 5.0;
    values[3] = 4.0;
    TenLines top = TenLargest(values.data(), values.size());
    EXPECT_EQ(top.lines[0], 100u);
    EXPECT_EQ(top.values[0], 5.0);
    EXPECT_EQ(top.lines[1], 3u);
    EXPECT_EQ(top.values[1], 4.0);
    // The other eight are the earliest of the equal ones: 0, 1, 2, 4, 5, 6, 7, 8.
    const std::uint32_t rest[] = {0, 1, 2, 4, 5, 6, 7, 8};
    for (std::size_t k = 0; k < 8; ++k)
        EXPECT_EQ(top.lines[k + 2], rest[k]);

    const std::vector<double> eleven(11, 2.0);
    top = TenLargest(eleven.data(), eleven.size());
    for (std::uint32_t k = 0; k < 10; ++k)
        EXPECT_EQ(top.lines[k], k);

    const std::vector<double> ten(10, 3.0);
    top = TenLargest(ten.data(), ten.size());
    for (std::size_t k = 0; k < 10; ++k)
        EXPECT_EQ(top.values[k], 0.0) << "ten values or fewer list nothing";
}

TEST(FftPeaks, LinesThatAreNoNumberAreNoPeaks)
{
    // An update's floats come from the instrument as they are: a line that is no number, among the first
    // ten or later, neither stands in the list nor keeps the real peaks out of it.
    std::vector<double> values(200, 1.0);
    for (std::size_t k : {0u, 2u, 9u, 50u})
        values[k] = std::nan("");
    values[100] = 5.0;
    values[3] = 4.0;
    const TenLines top = TenLargest(values.data(), values.size());
    EXPECT_EQ(top.lines[0], 100u);
    EXPECT_EQ(top.values[0], 5.0);
    EXPECT_EQ(top.lines[1], 3u);
    const std::uint32_t rest[] = {1, 4, 5, 6, 7, 8, 10, 11};
    for (std::size_t k = 0; k < 8; ++k) {
        EXPECT_EQ(top.lines[k + 2], rest[k]);
        EXPECT_EQ(top.values[k + 2], 1.0);
    }
}
