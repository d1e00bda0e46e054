/*
 * Checks the reader that joins several record files into one run of frames. Each test that reads
 * files has the script write a recording, opens it with the analyser's info and compares order,
 * result codes and frame values with what the script's settings imply. Open has to succeed before
 * frames are read; afterwards sequential reading and access by index work on the same joined
 * numbering. The last tests cover shared ownership of the reader and the conversion of frame times
 * to milliseconds.
 */
#include "views/kit/report/core/MultiFileReader.h"
#include "views/kit/report/core/tests/RecordingFixture.h"

#include "base/records/QwDataEx.h"

#include <fstream>

using tabulon::QW_multi_file_reader;
using tabulon::QwReaderRef;

namespace {

QwReaderRef NewReader()
{
    return QwReaderRef(new QW_multi_file_reader);
}

// Urms of element 1 of frame k as the fixture script writes it.
double ScriptUrms(int k)
{
    return 200.0 + 10 * (k % 10);
}

double Urms(const QW_FRAME* frame)
{
    // A missing frame or missing data gives -1, a value the script never writes (200 to 290), so a
    // failed read shows as a failed comparison and not as a crash.
    return frame && frame->ex ? frame->ex->get(qwdataex::normal, 0)->u_rms : -1.0;
}

TEST(MultiFileReader, OrdersPickedFilesByNameLengthThenName)
{
    TempFolder folder;
    // Ten files are needed to get a longer name: by length rec9 comes before rec10, where plain
    // text order would put rec10 first.
    const auto files = MakeRecording(folder, "rec", 10, "--frames 2");
    const QwInfo info = AnalyserInfo();
    auto reader = NewReader();
    // The files between the first and the ninth are left out, so the recording has a hole. The
    // sorted list is available even though the open reports the break.
    EXPECT_EQ(reader->Open({files[9], files[8], files[0]}, &info), tabulon::kReaderNotContinuous);
    EXPECT_EQ(reader->GetFileList(), (std::vector<std::string>{files[0], files[8], files[9]}));

    // A base name picked twice keeps the path seen last.
    std::filesystem::create_directory(folder.path("copy"));
    std::filesystem::copy_file(files[0], folder.path("copy/rec1.qwd"));
    auto twice = NewReader();
    // The copy is passed last and so replaces files[0]. Its frames are the same, so it still joins
    // up with the second file.
    EXPECT_EQ(twice->Open({files[1], files[0], folder.path("copy/rec1.qwd")}, &info), tabulon::kReaderOk);
    EXPECT_EQ(twice->GetFileList(), (std::vector<std::string>{folder.path("copy/rec1.qwd"), files[1]}));
}

TEST(MultiFileReader, ContinuityAtTheToleranceBoundary)
{
    // One-second frames: the expected gap is the mean frame distance plus 1000 ms, 2000 ms; the files'
    // own distance is 1000 ms plus the extra gap the script puts before the second file.
    struct Case {
        int extraGapMs;
        int result;
    } const cases[] = {
        {0, tabulon::kReaderOk},
        {4000, tabulon::kReaderOk},             // 5000 ms: expected + 3000
        {4001, tabulon::kReaderNotContinuous},  // one millisecond more
        {-1000, tabulon::kReaderOk},            // 0 ms: expected - 2000
        {-1001, tabulon::kReaderNotContinuous}, // starts before the previous one ends, though within 3000
    };
    const QwInfo info = AnalyserInfo();
    for (const Case& c : cases) {
        // A folder for each case keeps recordings of the same name apart.
        TempFolder folder;
        const auto files =
            MakeRecording(folder, "gap", 2, "--frames 5 --gap-ms " + std::to_string(c.extraGapMs));
        auto reader = NewReader();
        EXPECT_EQ(reader->Open(files, &info), c.result) << c.extraGapMs;
        // The tolerance reads the same after accepted and rejected files.
        EXPECT_EQ(reader->GetGapTolerance(), 3000);
    }
}

TEST(MultiFileReader, ResultCodes)
{
    TempFolder folder;
    const auto good = MakeRecording(folder, "ok", 2, "--frames 3");
    const auto mixed = MakeRecording(folder, "mix", 2, "--frames 3 --mode-of-file 2:131");
    {
        // The temporary stream is destroyed at the end of the statement, which leaves a closed
        // file of zero bytes.
        std::ofstream(folder.path("empty.qwd"));
    }
    {
        std::ofstream(folder.path("other.csv")) << "x";
    }
    {
        // Has the right extension and is not empty, so only the attempt to open it as a record
        // file can fail.
        std::ofstream(folder.path("noise.qwd")) << "this is not a record file at all";
    }
    {
        std::ofstream(folder.path("plain")) << "x";
    }
    const QwInfo four = AnalyserInfo(4);
    const QwInfo three = AnalyserInfo(3);
    const QwInfo mini = AnalyserInfo(4, "QW760mini");
    const QwInfo none = *QwInfo::Create(0, 0);

    struct Case {
        const char* what;
        std::vector<std::string> files;
        const QwInfo* info;
        int result;
        // Frames that can be counted after Open. A header mismatch keeps the three frames of the
        // first file, while the other failures here leave none.
        uint32_t frames;
    } const cases[] = {
        {"accepted", good, &four, tabulon::kReaderOk, 6},
        {"empty list", {}, &four, tabulon::kReaderEmptyList, 0},
        {"empty path", {good[0], ""}, &four, tabulon::kReaderEmptyPath, 0},
        {"other extension", {good[0], folder.path("other.csv")}, &four, tabulon::kReaderOtherExtension, 0},
        {"missing file", {good[0], folder.path("gone.qwd")}, &four, tabulon::kReaderMissingFile, 0},
        {"empty file", {good[0], folder.path("empty.qwd")}, &four, tabulon::kReaderEmptyFile, 0},
        {"damaged file", {folder.path("noise.qwd")}, &four, tabulon::kReaderCannotOpen, 0},
        {"channels differ from the analyser's", good, &three, tabulon::kReaderHeaderMismatch, 3},
        {"second file in another storage mode", mixed, &four, tabulon::kReaderHeaderMismatch, 3},
        {"mini analyser, full-size files", good, &mini, tabulon::kReaderNotMiniFile, 0},
        {"full-size analyser, a mini file",
         {std::string(RECORD_FIXTURES) + "/indexed_mini.qwd"},
         &four,
         tabulon::kReaderNotMiniDevice,
         0},
        {"no device information", good, &none, tabulon::kReaderNoDeviceInfo, 0},
        {"no device information at all", good, nullptr, tabulon::kReaderNoDeviceInfo, 0},
    };
    for (const Case& c : cases) {
        // A new reader for each case, so that no frames of an earlier one are counted.
        auto reader = NewReader();
        EXPECT_EQ(reader->Open(c.files, c.info), c.result) << c.what;
        EXPECT_EQ(reader->GetFrameCount(), c.frames) << c.what;
        EXPECT_EQ(reader->HasMoreFrames(), c.frames > 0) << c.what;
    }

    // A first file without '.' skips the extension test: the next check to fail is the missing file.
    auto reader = NewReader();
    EXPECT_EQ(reader->Open({folder.path("plain"), folder.path("gone.csv")}, &four),
              tabulon::kReaderMissingFile);
}

TEST(MultiFileReader, NumbersFramesOverAllFiles)
{
    TempFolder folder;
    const auto files = MakeRecording(folder, "rec", 3, "--frames 4");
    const QwInfo info = AnalyserInfo();
    auto reader = NewReader();
    // The files are passed out of order, yet the values below must follow the sorted order.
    ASSERT_EQ(reader->Open({files[2], files[0], files[1]}, &info), tabulon::kReaderOk);
    ASSERT_EQ(reader->GetFrameCount(), 12u);
    ASSERT_NE(reader->GetFileInfo(), nullptr);
    EXPECT_EQ(reader->GetFileInfo()->get(qwinfo::channel), 4u);

    // Sequential reading crosses the files in order.
    for (int k = 0; k < 12; ++k) {
        const QW_FRAME* frame = reader->NextFrame();
        ASSERT_NE(frame, nullptr) << k;
        // Frame numbers start at 1, while GetFrame counts from 0.
        EXPECT_EQ(frame->frame_number, static_cast<uint32_t>(k + 1));
        // Every frame carries the total of all files, 3 * 4, and not that of its own file.
        EXPECT_EQ(frame->record_count, 12u);
        EXPECT_EQ(frame->frame_time.second, k % 60) << k;
        EXPECT_DOUBLE_EQ(Urms(frame), ScriptUrms(k));
    }
    EXPECT_EQ(reader->NextFrame(), nullptr);
    EXPECT_FALSE(reader->HasMoreFrames());

    // Random access in any order, the last index reading the last frame of the last file.
    for (const uint32_t index : {11u, 0u, 7u, 4u, 3u, 8u}) {
        // The indexes jump between files and touch their edges: 11 and 8 are the last and first
        // frame of the third file, 7 and 4 of the second, 3 and 0 of the first.
        const QW_FRAME* frame = reader->GetFrame(index);
        ASSERT_NE(frame, nullptr) << index;
        EXPECT_EQ(frame->frame_number, index + 1);
        EXPECT_DOUBLE_EQ(Urms(frame), ScriptUrms(static_cast<int>(index)));
    }
    EXPECT_EQ(reader->GetFrame(12), nullptr);

    // After a rewind sequential reading starts again with frame 1 of the first file.
    reader->Rewind();
    EXPECT_TRUE(reader->HasMoreFrames());
    const QW_FRAME* first = reader->NextFrame();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->frame_number, 1u);
    EXPECT_DOUBLE_EQ(Urms(first), ScriptUrms(0));
}

TEST(MultiFileReader, ReaderLivesWhileAnyHolderKeepsIt)
{
    TempFolder folder;
    const auto files = MakeRecording(folder, "rec", 1, "--frames 2");
    const QwInfo info = AnalyserInfo();
    QwReaderRef tool = NewReader();
    ASSERT_EQ(tool->Open(files, &info), tabulon::kReaderOk);
    // This second reference is what keeps the opened reader alive when tool is pointed at a new
    // one.
    QwReaderRef view = tool;
    tool = NewReader(); // the next import drops only the tool's reference
    ASSERT_NE(view->GetFrame(1), nullptr);
    EXPECT_DOUBLE_EQ(Urms(view->GetFrame(1)), ScriptUrms(1));
}

TEST(MultiFileReader, LocalTimeWithoutDaylightSaving)
{
    QwFrameTime t;
    t.year = 2025;
    t.month = 3;
    t.day = 1;
    t.hour = 10;
    t.milliseconds = 250;
    // The braces set tm_isdst to zero, which makes mktime read the time as standard time.
    std::tm tm{};
    // tm_year counts from 1900 and tm_mon from 0, so 125 and 2 stand for March 2025.
    tm.tm_year = 125;
    tm.tm_mon = 2;
    tm.tm_mday = 1;
    tm.tm_hour = 10;
    EXPECT_EQ(tabulon::SystemTimeToMilliseconds(t), static_cast<int64_t>(std::mktime(&tm)) * 1000 + 250);
    t.second = 1;
    // tm still has second 0, so the expected value adds the second by hand: 1000 + 250 ms.
    EXPECT_EQ(tabulon::SystemTimeToMilliseconds(t), static_cast<int64_t>(std::mktime(&tm)) * 1000 + 1250);
}

} // namespace
