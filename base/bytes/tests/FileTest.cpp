/*
 * Exercises positioned file access, mapped views, atomic replacement and the growable buffer
 * against real files and memory. Each file test works in a fresh folder of its own, so directory
 * listings can be compared exactly. Small helpers make that folder, list its entries and turn
 * strings into byte views.
 */
#include "base/bytes/File.h"
#include "base/bytes/GrowableBuffer.h"
#include "base/ProgramFolder.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// mkdtemp replaces the X's in place, so t becomes the real path. The trailing slash lets tests
// append a file name directly.
std::string tempFolder()
{
    std::string t = Utility::JoinPath(Utility::GetAppDataFolder(), "bytesXXXXXX");
    EXPECT_NE(::mkdtemp(t.data()), nullptr);
    return t + "/";
}

// Skips names that start with a dot, which covers "." and "..". The order is whatever readdir
// gives, so only a count or a single name can be compared reliably.
std::vector<std::string> entries(const std::string& folder)
{
    std::vector<std::string> out;
    DIR* d = ::opendir(folder.c_str());
    while (dirent* e = ::readdir(d))
        if (e->d_name[0] != '.')
            out.push_back(e->d_name);
    ::closedir(d);
    return out;
}

// The result points into s and owns nothing. A temporary argument lives until the end of the full
// expression, which is long enough for the calls here.
bytes::Bytes text(const std::string& s)
{
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

TEST(BytesFile, PositionedWritesAndReadsPastFourGibibytes)
{
    const std::string path = tempFolder() + "sparse.bin";
    auto file = bytes::File::Open(path, bytes::File::Access::create);
    ASSERT_TRUE(file);
    const uint64_t far = (uint64_t(1) << 32) + 7; // beyond what a 32-bit offset can say
    ASSERT_TRUE(file->writeAt(far, text("tail")));
    // An offset cut to 32 bits would put the tail at 7 and give a size of 11 instead of
    // 4294967307.
    EXPECT_EQ(file->size(), int64_t(far + 4));
    uint8_t back[4] = {};
    ASSERT_TRUE(file->readAt(far, back));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back), 4), "tail");
    // A read that runs past the end is short, and readAt refuses it.
    uint8_t more[8] = {};
    EXPECT_EQ(file->readSomeAt(far, more), 4);
    EXPECT_FALSE(file->readAt(far, more));
    EXPECT_FALSE(bytes::File::Open(path + ".missing", bytes::File::Access::read));
}

TEST(BytesFile, MappedViewShowsTheFileAndAnEmptyFileGivesAnEmptyView)
{
    const std::string folder = tempFolder();
    ASSERT_TRUE(bytes::WriteFileAtomically(folder + "a.bin", text("mapped bytes")));
    auto view = bytes::MappedView::Map(folder + "a.bin");
    ASSERT_TRUE(view);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(view->bytes().data()), view->size()), "mapped bytes");
    bytes::MappedView moved = std::move(*view);
    EXPECT_EQ(moved.size(), 12u);
    // The optional still holds a view after the move, but an emptied one, so the mapping is
    // released once.
    EXPECT_EQ(view->size(), 0u);

    // With no bytes to write, append succeeds without a pwrite, and commit renames an empty file
    // into place.
    ASSERT_TRUE(bytes::WriteFileAtomically(folder + "empty.bin", {}));
    auto empty = bytes::MappedView::Map(folder + "empty.bin");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->bytes().empty());
    EXPECT_FALSE(bytes::MappedView::Map(folder + "none.bin"));
}

TEST(BytesFile, AtomicReplaceKeepsTheOldFileUntilCommitAndLeavesNoTemporaryFile)
{
    const std::string folder = tempFolder();
    const std::string target = folder + "settings.ini";
    ASSERT_TRUE(bytes::WriteFileAtomically(target, text("old")));
    ::chmod(target.c_str(), 0600);
    {
        auto replace = bytes::ReplaceFile::Begin(target);
        ASSERT_TRUE(replace);
        ASSERT_TRUE(replace->append(text("new ")));
        // Starts at offset 4, right after "new ", because append keeps a running offset.
        ASSERT_TRUE(replace->append(text("contents")));
        EXPECT_EQ(bytes::ReadWholeFile(target), "old"); // readers still see the whole old file
        // The target and the temporary file beside it.
        EXPECT_EQ(entries(folder).size(), 2u);
        ASSERT_TRUE(replace->commit());
    }
    EXPECT_EQ(bytes::ReadWholeFile(target), "new contents");
    // 0600 differs from the 0644 that Begin gives a new target, so the check below can tell a kept
    // mode from the default.
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u); // the replacement keeps the target's permissions
    {
        auto abandoned = bytes::ReplaceFile::Begin(target);
        ASSERT_TRUE(abandoned);
        ASSERT_TRUE(abandoned->append(text("half")));
    } // given up: the target stays, the temporary file goes
    EXPECT_EQ(bytes::ReadWholeFile(target), "new contents");
    EXPECT_EQ(entries(folder), std::vector<std::string>{"settings.ini"});
    // A target in a folder that does not exist cannot be replaced.
    EXPECT_FALSE(bytes::WriteFileAtomically(folder + "no/such/file", text("x")));
}

// The pieces add up to 108890 bytes. Capacity starts at 512 and doubles up to 131072, which takes
// 9 allocations, well below the limit of 20.
TEST(BytesGrowableBuffer, GrowsGeometricallyAndKeepsItsBytes)
{
    bytes::GrowableBuffer b;
    std::string expected;
    size_t reallocations = 0;
    const uint8_t* last = nullptr;
    for (int i = 0; i < 20000; ++i) {
        const std::string piece = std::to_string(i) + ",";
        ASSERT_TRUE(b.Append(piece.data(), piece.size()));
        expected += piece;
        // A new block is allocated while the old one is still held, so each growth shows as a
        // changed address. The first allocation counts too, as last starts null.
        if (b.Data() != last) {
            ++reallocations;
            last = b.Data();
        }
    }
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.Data()), b.Size()), expected);
    EXPECT_LT(reallocations, 20u);
    // Drops "0,", so the bytes now begin with the second number.
    b.ErasePrefix(2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.Data()), 3), "1,2");
}

} // namespace
