// The test store in the layouts of the two harmonic tests' test-data files: a file their codecs write reads
// back as the same header and frames and is written again byte for byte, a file the store writes reads in
// the codec as it wrote it, and every damaged file is refused where the codec refuses it.
#include "views/kit/test/core/TestStore.h"

#include "tests/support/TempFolder.h"
#include "views/kit/harmonic/core/HarmonicFrame.h"
#include "views/kit/harmonic/core/HarmonicTestFile.h"
#include "views/iec61000_3_12/core/TestFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using testkit::StoreStatus;
using testkit::TestData;
using testkit::TestFileFormat;
using testkit::TestStore;

// The two layouts as their header fields describe them (written from the files' documented layout): unit
// count at 2, entry counts at 4, 6 and 8, the unit flags (3-2 at 76, 3-12 at 72); a frame holds each
// flagged unit's 200 + 32 (2 a + b) bytes.
uint16_t U16(std::span<const uint8_t> h, size_t at)
{
    return static_cast<uint16_t>(h[at] | h[at + 1] << 8);
}
int32_t I32(std::span<const uint8_t> h, size_t at)
{
    int32_t v;
    std::memcpy(&v, h.data() + at, 4);
    return v;
}
uint64_t Flagged(std::span<const uint8_t> h, size_t flagsAt, int units)
{
    uint64_t n = 0;
    for (int i = 0; i < units; ++i)
        n += I32(h, flagsAt + 4 * i) == 1;
    return n;
}

TestFileFormat Format32()
{
    return {0x4948, 3176, ".ihd_3_2", [](std::span<const uint8_t> h) -> std::optional<uint64_t> {
                const int units = U16(h, 2);
                if (units > 7 || U16(h, 4) != 41 || U16(h, 6) != 41 || U16(h, 8) != 41)
                    return std::nullopt;
                return Flagged(h, 76, units) * (200 + 32 * (2 * 41 + 41));
            }};
}

TestFileFormat Format312()
{
    return {0x4948, 3000, ".ihd_3_12", [](std::span<const uint8_t> h) -> std::optional<uint64_t> {
                const int units = U16(h, 2);
                const uint64_t a = U16(h, 4), b = U16(h, 8);
                if (units > 7 || a < 41 || b < 41)
                    return std::nullopt;
                return Flagged(h, 72, units) * (200 + 32 * (2 * a + b));
            }};
}

std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::span<const uint8_t>> Spans(const std::vector<std::vector<uint8_t>>& frames)
{
    return {frames.begin(), frames.end()};
}

// A frame of n units in the documented frame layout whose values follow seed.
std::shared_ptr<const overtonia::HarmonicFrame> MakeFrame(uint32_t n, double seed)
{
    std::vector<uint8_t> bytes(n * (200 + 32 * (2 * 41 + 41)));
    for (size_t at = n * 8; at + 8 <= bytes.size(); at += 40) {
        const double v = seed + static_cast<double>(at);
        std::memcpy(bytes.data() + at, &v, 8);
    }
    return overtonia::HarmonicFrame::FromBytes(std::move(bytes), n, 41, 41);
}

// A 3-12 test of three frames of two units (slots 1 and 4 of five) as its codec writes it.
std::string Written312(const std::string& folder)
{
    iec312::CHarmonicTestFile test;
    const int32_t flags[7] = {0, 1, 0, 0, 1, 0, 0};
    test.SetUnits(5, flags);
    for (int f = 0; f < 3; ++f)
        test.AppendFrame(MakeFrame(2, 1.5 + f));
    iec312::TestSettings settings;
    settings.standard.startTime = 1700000000;
    // Judged, as the writer takes no test without its evaluation.
    iec312::Evaluators judged;
    for (int k = 0; k < 2; ++k)
        EXPECT_TRUE(judged[static_cast<size_t>(k)].Evaluate(test.Frames(), k, &settings));
    const std::string path = folder + "codec.ihd_3_12";
    EXPECT_EQ(test.Write(settings, path, judged), 0);
    return path;
}

// A 3-2 test of three frames as its codec writes it: the codec takes frames only from the analyser or a
// file, so it reads the one-frame seed grown to three frames and writes that.
std::string Written32(const std::string& folder)
{
    std::vector<uint8_t> seed = FileBytes(std::string(SEEDS) + "/Ihd32Fuzz/one-frame.ihd_3_2");
    EXPECT_EQ(seed.size(), 3176u + 4136u);
    const std::vector<uint8_t> frame(seed.begin() + 3176, seed.end());
    for (uint8_t k = 1; k <= 2; ++k) {
        std::vector<uint8_t> other = frame;
        for (size_t at = 8; at < other.size(); at += 64)
            other[at] ^= k;
        seed.insert(seed.end(), other.begin(), other.end());
    }
    seed[16] = 3;
    const std::string grown = folder + "grown.ihd_3_2";
    WriteBytes(grown, seed);
    overtonia::CHarmonicTestFile test;
    EXPECT_EQ(test.Read(grown), overtonia::ReadStatus::ok);
    EXPECT_EQ(test.FrameCount(), 3u);
    // Judged, as the writer takes no test without its evaluation.
    overtonia::Evaluators judged;
    judged.push_back(overtonia::CreateQueryLimits(0));
    judged.back()->Evaluate(test.Frames(), 0, 750);
    const std::string path = folder + "codec.ihd_3_2";
    EXPECT_EQ(test.Write(test.Settings(), path, judged), 0);
    return path;
}

// What a layout's own codec reads from a file: its frames' bytes, nullopt where it refuses the file.
using CodecFrames = std::optional<std::vector<std::vector<uint8_t>>>;

template <class Frames> std::vector<std::vector<uint8_t>> FrameBytes(const Frames& frames)
{
    std::vector<std::vector<uint8_t>> out;
    for (const auto& f : frames)
        out.emplace_back(f->bytes().begin(), f->bytes().end());
    return out;
}

CodecFrames Read32(const std::string& path)
{
    overtonia::CHarmonicTestFile test;
    if (test.Read(path) != overtonia::ReadStatus::ok)
        return std::nullopt;
    return FrameBytes(test.Frames());
}

CodecFrames Read312(const std::string& path)
{
    iec312::CHarmonicTestFile test;
    if (test.Read(path) != iec312::ReadStatus::ok)
        return std::nullopt;
    return FrameBytes(test.Frames());
}

struct Layout {
    const char* name;
    TestFileFormat (*format)();
    std::string (*write)(const std::string& folder);
    CodecFrames (*read)(const std::string& path);
    size_t flagsAt;
};

const Layout kLayouts[] = {{"3-2", Format32, Written32, Read32, 76},
                           {"3-12", Format312, Written312, Read312, 72}};

} // namespace

TEST(TestStore, ReadsAndWritesEachHarmonicLayoutByteForByte)
{
    for (const Layout& l : kLayouts) {
        SCOPED_TRACE(l.name);
        const std::string folder = support::NewTempFolder("testkit-store");
        const std::string codecPath = l.write(folder);
        const std::vector<uint8_t> codecBytes = FileBytes(codecPath);
        const TestStore store(l.format());
        TestData data;
        ASSERT_EQ(store.Read(codecPath, data), StoreStatus::ok);
        ASSERT_EQ(data.frames.size(), 3u);
        EXPECT_EQ(data.header.size(), store.Format().headerSize);
        EXPECT_EQ(codecBytes.size(), store.Format().headerSize + 3 * data.frameSize);
        EXPECT_EQ(l.read(codecPath), CodecFrames(data.frames));

        const std::string again = folder + "again" + store.Format().suffix;
        ASSERT_EQ(store.Write(again, data.header, Spans(data.frames)), 0);
        EXPECT_EQ(FileBytes(again), codecBytes);

        // Two of its frames under the header that still claims three: the store sets the count, and the
        // codec reads those two frames.
        const std::string two = folder + "two" + store.Format().suffix;
        data.frames.pop_back();
        ASSERT_EQ(store.Write(two, data.header, Spans(data.frames)), 0);
        std::vector<uint8_t> expected(codecBytes.begin(),
                                      codecBytes.end() - static_cast<long>(data.frameSize));
        expected[16] = 2;
        EXPECT_EQ(FileBytes(two), expected);
        EXPECT_EQ(l.read(two), CodecFrames(data.frames));

        // A frame of another length, or a header of another size, is never written.
        std::vector<std::vector<uint8_t>> shortFrame = data.frames;
        shortFrame.back().pop_back();
        const std::string refused = folder + "refused" + store.Format().suffix;
        EXPECT_EQ(store.Write(refused, data.header, Spans(shortFrame)), EINVAL);
        EXPECT_EQ(store.Write(refused, std::span(data.header).first(100), Spans(data.frames)), EINVAL);
        EXPECT_FALSE(std::filesystem::exists(refused));
        EXPECT_EQ(store.Write(folder + "no/such.x", data.header, Spans(data.frames)), ENOENT);
        std::filesystem::remove_all(folder);
    }
}

// Damaged files: the store refuses what the codec refuses and keeps the frames the codec keeps, the last
// whole frame of a file cut short included.
TEST(TestStore, RefusesDamagedFilesAndKeepsTheLastWholeFrame)
{
    struct Damage {
        const char* name;
        std::function<void(std::vector<uint8_t>&, const Layout&, size_t headerSize, size_t frameSize)> apply;
        StoreStatus status;
        size_t frames;
    };
    auto put32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); };
    const Damage damages[] = {
        {"whole", [](auto&, auto&, size_t, size_t) {}, StoreStatus::ok, 3},
        {"cut in the header", [](auto& b, auto&, size_t h, size_t) { b.resize(h - 1); },
         StoreStatus::badHeader, 0},
        {"empty", [](auto& b, auto&, size_t, size_t) { b.clear(); }, StoreStatus::badHeader, 0},
        {"wrong magic", [](auto& b, auto&, size_t, size_t) { b[0] ^= 1; }, StoreStatus::badHeader, 0},
        {"wrong header size",
         [&](auto& b, auto&, size_t h, size_t) { put32(b, 20, static_cast<uint32_t>(h + 4)); },
         StoreStatus::badHeader, 0},
        {"eight units", [](auto& b, auto&, size_t, size_t) { b[2] = 8; }, StoreStatus::badHeader, 0},
        {"forty orders", [](auto& b, auto&, size_t, size_t) { b[4] = 40; }, StoreStatus::badHeader, 0},
        {"frames without a unit",
         [&](auto& b, const Layout& l, size_t, size_t) {
             for (int i = 0; i < 7; ++i)
                 put32(b, l.flagsAt + 4 * i, 0);
         },
         StoreStatus::badFrames, 0},
        {"cut in the third frame",
         [](auto& b, auto&, size_t, size_t f) { b.erase(b.end() - static_cast<long>(f / 2), b.end()); },
         StoreStatus::ok, 2},
        {"cut after the header", [](auto& b, auto&, size_t h, size_t) { b.resize(h); }, StoreStatus::ok, 0},
        {"claims fewer", [&](auto& b, auto&, size_t, size_t) { put32(b, 16, 1); }, StoreStatus::ok, 1},
        {"claims more", [&](auto& b, auto&, size_t, size_t) { put32(b, 16, 0xFFFFFFFFu); }, StoreStatus::ok,
         3},
    };
    for (const Layout& l : kLayouts) {
        const std::string folder = support::NewTempFolder("testkit-damage");
        const std::vector<uint8_t> whole = FileBytes(l.write(folder));
        const TestStore store(l.format());
        TestData intact;
        ASSERT_EQ(store.ReadBytes(whole, true, intact), StoreStatus::ok);
        for (const Damage& d : damages) {
            SCOPED_TRACE(std::string(l.name) + ": " + d.name);
            std::vector<uint8_t> bytes = whole;
            d.apply(bytes, l, store.Format().headerSize, intact.frameSize);
            const std::string path = folder + "damaged" + store.Format().suffix;
            WriteBytes(path, bytes);
            TestData data;
            const StoreStatus status = store.Read(path, data);
            EXPECT_EQ(status, d.status);
            const CodecFrames codec = l.read(path);
            EXPECT_EQ(codec.has_value(), status == StoreStatus::ok);
            if (status != StoreStatus::ok)
                continue;
            EXPECT_EQ(data.frames.size(), d.frames);
            EXPECT_EQ(*codec, data.frames);
            for (size_t f = 0; f < data.frames.size(); ++f)
                EXPECT_EQ(data.frames[f], intact.frames[f]);
        }
        std::filesystem::remove_all(folder);
    }
}

TEST(TestStore, TheFolderIndexListsItsSuffixInNameOrderAndKeepsWhatItCannotDelete)
{
    const Layout& l = kLayouts[1];
    const std::string folder = support::NewTempFolder("testkit-index");
    const std::string written = l.write(folder);
    std::filesystem::rename(written, folder + "b" + ".ihd_3_12");
    std::filesystem::copy_file(folder + "b.ihd_3_12", folder + "a.ihd_3_12");
    WriteBytes(folder + "c.ihd_3_12", {1, 2, 3});
    WriteBytes(folder + "d.ihd_3_2", {});
    std::filesystem::create_directory(folder + "e.ihd_3_12");
    testkit::TestFolderIndex index{TestStore(l.format())};
    ASSERT_EQ(index.Rescan(folder), 3);
    EXPECT_EQ(index.Find(0)->name, "a.ihd_3_12");
    EXPECT_EQ(index.Find(1)->name, "b.ihd_3_12");
    EXPECT_EQ(index.Find(1)->status, StoreStatus::ok);
    EXPECT_TRUE(index.Find(1)->data.frames.empty());
    EXPECT_EQ(index.Find(1)->data.header.size(), 3000u);
    EXPECT_EQ(index.Find(2)->name, "c.ihd_3_12");
    EXPECT_EQ(index.Find(2)->status, StoreStatus::badHeader);

    EXPECT_EQ(index.Remove(0), testkit::TestFolderIndex::Removal::removed);
    EXPECT_FALSE(std::filesystem::exists(folder + "a.ihd_3_12"));
    EXPECT_EQ(index.Remove(0), testkit::TestFolderIndex::Removal::noEntry);
    EXPECT_EQ(index.Add(folder + "b.ihd_3_12"), 3);
    // A folder the system will not let go of keeps its entry.
    std::filesystem::create_directory(folder + "full.ihd_3_12");
    WriteBytes(folder + "full.ihd_3_12/x", {1});
    const int kept = index.Add(folder + "full.ihd_3_12");
    EXPECT_EQ(index.Remove(kept), testkit::TestFolderIndex::Removal::notDeleted);
    EXPECT_NE(index.Find(kept), nullptr);
    EXPECT_EQ(index.Rescan(folder + "missing/"), 0);
    std::filesystem::remove_all(folder);
}

// A header the store knows by its shared fields and refuses for the test's own fields is told apart from one
// that is not the format's at all: the tests' codecs report those two refusals differently.
TEST(TestStore, RecognisesItsFormatApartFromTheTestsOwnFields)
{
    for (const Layout& l : kLayouts) {
        SCOPED_TRACE(l.name);
        const std::string folder = support::NewTempFolder("testkit-recognise");
        const std::vector<uint8_t> whole = FileBytes(l.write(folder));
        const TestStore store(l.format());
        const size_t h = store.Format().headerSize;
        auto damaged = [&](auto damage) {
            std::vector<uint8_t> b = whole;
            damage(b);
            return b;
        };
        EXPECT_TRUE(store.Recognises(whole));
        const std::vector<uint8_t> eightUnits = damaged([](auto& b) { b[2] = 8; });
        TestData data;
        EXPECT_EQ(store.ReadBytes(eightUnits, false, data), StoreStatus::badHeader);
        EXPECT_TRUE(store.Recognises(eightUnits));
        EXPECT_TRUE(store.Recognises(std::span(whole).first(h)));
        EXPECT_FALSE(store.Recognises(std::span(whole).first(h - 1)));
        EXPECT_FALSE(store.Recognises(damaged([](auto& b) { b[0] ^= 1; })));
        EXPECT_FALSE(store.Recognises(damaged([&](auto& b) { b[20] ^= 4; })));
        // The head of a file, as the folder index reads it: the header alone, or all of a shorter file.
        EXPECT_EQ(testkit::ReadFileHead(l.write(folder), h)->size(), h);
        WriteBytes(folder + "short", {1, 2, 3});
        EXPECT_EQ(testkit::ReadFileHead(folder + "short", h), std::vector<uint8_t>({1, 2, 3}));
        EXPECT_FALSE(testkit::ReadFileHead(folder + "missing", h).has_value());
        std::filesystem::remove_all(folder);
    }
}
