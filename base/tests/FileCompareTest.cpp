#include "base/FileCompare.h"
#include "base/Md5.h"
#include "base/ProgramFolder.h"
#include "base/TextConvert.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Md5Case {
    std::string message;
    const char* hex;
};

// The test suite of RFC 1321, appendix A.5, and lengths around the padding boundaries.
TEST(Md5, Rfc1321Suite)
{
    const Md5Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        Utility::Md5 md5;
        md5.update(cases[i].message.data(), cases[i].message.size());
        EXPECT_EQ(Utility::Md5Hex(md5.finish()), cases[i].hex) << cases[i].message;
    }
    // Fed in pieces of every size, the digest is the same as in one piece.
    for (size_t length : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 1000u}) {
        std::string message(length, '\0');
        for (size_t i = 0; i < length; ++i)
            message[i] = static_cast<char>(i * 7 + 3);
        Utility::Md5 whole;
        whole.update(message.data(), message.size());
        std::string expected = Utility::Md5Hex(whole.finish());
        for (size_t piece : {1u, 3u, 17u, 64u}) {
            Utility::Md5 parts;
            for (size_t at = 0; at < length; at += piece)
                parts.update(message.data() + at, std::min(piece, length - at));
            EXPECT_EQ(Utility::Md5Hex(parts.finish()), expected) << length << "/" << piece;
        }
    }
}

class FileCompare : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = Utility::GetDataRoot() + "/cmp-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern + "/";
        m_ffc = FH_CreateFFCObject();
        ASSERT_NE(m_ffc, nullptr);
    }
    void TearDown() override { FH_FreeFFCObject(m_ffc); }

    std::string path(const std::string& name) const { return m_dir + name; }
    std::wstring wpath(const std::string& name) const { return UTF8ToUnicode(path(name).c_str()); }

    // A file of size bytes from a fixed pseudo-random sequence (seed picks the sequence).
    void make(const std::string& name, uint64_t size, uint32_t seed = 1) const
    {
        int fd = ::open(path(name).c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        std::vector<uint8_t> block(1 << 20);
        uint32_t x = seed;
        for (uint64_t done = 0; done < size;) {
            for (auto& b : block) {
                x = x * 1664525u + 1013904223u;
                b = static_cast<uint8_t>(x >> 24);
            }
            size_t n = static_cast<size_t>(std::min<uint64_t>(block.size(), size - done));
            ASSERT_EQ(::write(fd, block.data(), n), static_cast<ssize_t>(n));
            done += n;
        }
        ::close(fd);
    }
    void poke(const std::string& name, uint64_t offset, uint8_t value) const
    {
        int fd = ::open(path(name).c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, &value, 1, static_cast<off_t>(offset)), 1);
        ::close(fd);
    }
    int compare(const std::string& a, const std::string& b) const
    {
        return FH_FastFileCompare(m_ffc, wpath(a).c_str(), wpath(b).c_str());
    }

    std::string m_dir;
    FFCObject* m_ffc = nullptr;
};

TEST_F(FileCompare, SameNameIsEqualWithoutOpening)
{
    // The file does not exist: equal names must not even look at it.
    std::string rel = "./" + path("missing.csv").substr(1);
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(::chdir("/"), 0);
    EXPECT_EQ(FH_FastFileCompare(m_ffc, wpath("missing.csv").c_str(), UTF8ToUnicode(rel.c_str()).c_str()), 1);
    ASSERT_EQ(::chdir(cwd), 0);
    EXPECT_EQ(compare("missing.csv", "other.csv"), 0);
    // Letter case makes another file here.
    make("a.csv", 100, 1);
    make("A.CSV", 100, 2);
    EXPECT_EQ(compare("a.csv", "A.CSV"), 0);
    EXPECT_EQ(FH_FastFileCompare(m_ffc, L"", wpath("a.csv").c_str()), 0);
}

TEST_F(FileCompare, EmptyFiles)
{
    make("e1", 0);
    make("e2", 0);
    make("one", 1);
    EXPECT_EQ(compare("e1", "e2"), 1);
    EXPECT_EQ(compare("e1", "one"), 0);
    EXPECT_EQ(compare("e1", ""), 0); // a folder is no file
}

TEST_F(FileCompare, LastByteDifferenceInEveryTier)
{
    // 1 KiB (cached), 1 MiB + 5 (64 KiB pieces with a tail), 120 MiB (digests).
    for (uint64_t size : {uint64_t(1024), uint64_t((1 << 20) + 5), uint64_t(120) << 20}) {
        SCOPED_TRACE(size);
        make("x", size);
        make("y", size);
        EXPECT_EQ(compare("x", "y"), 1);
        poke("y", size - 1, 0x5A ^ 0xFF);
        poke("x", size - 1, 0x5A);
        FH_ResetFFCCache(m_ffc);
        EXPECT_EQ(compare("x", "y"), 0);
        poke("y", size - 1, 0x5A);
        FH_ResetFFCCache(m_ffc);
        EXPECT_EQ(compare("x", "y"), 1);
        poke("y", 0, 0);
        poke("x", 0, 1);
        FH_ResetFFCCache(m_ffc);
        EXPECT_EQ(compare("x", "y"), 0); // and the first byte
    }
}

TEST_F(FileCompare, DigestOfALargeFileMatchesMd5sum)
{
    const uint64_t size = (uint64_t(100) << 20) + 12345; // above the digest threshold, with a tail
    make("big", size, 7);
    Utility::Md5Digest digest;
    ASSERT_TRUE(Utility::Md5OfFile(path("big"), digest));
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(("md5sum '" + path("big") + "'").c_str(), "r"),
                                               &::pclose);
    ASSERT_TRUE(pipe);
    char line[256] = {};
    ASSERT_NE(std::fgets(line, sizeof line, pipe.get()), nullptr);
    EXPECT_EQ(std::string(line).substr(0, 32), Utility::Md5Hex(digest));
    EXPECT_FALSE(Utility::Md5OfFile(path("none"), digest));
}

TEST_F(FileCompare, FourGibibytesAndMoreAreAlwaysDifferent)
{
    for (const char* name : {"huge1", "huge2"}) {
        int fd = ::open(path(name).c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t(4) << 30), 0); // sparse: no disk space used
        ::close(fd);
    }
    EXPECT_EQ(compare("huge1", "huge2"), 0);
    EXPECT_EQ(compare("huge1", "huge1"), 1); // only the same name
}

TEST_F(FileCompare, CacheIsTrustedUntilReset)
{
    make("s1", 4096, 3);
    make("s2", 4096, 3);
    EXPECT_EQ(compare("s1", "s2"), 1); // both cached now
    make("s2", 4096, 4);               // rewritten, same size
    EXPECT_EQ(compare("s1", "s2"), 1); // still the cached contents
    FH_ResetFFCCache(m_ffc);
    EXPECT_EQ(compare("s1", "s2"), 0);
    // Rewritten with another size: the stale entry is ignored and the file streamed.
    make("s3", 4096, 3);
    EXPECT_EQ(compare("s1", "s3"), 1);
    make("s3", 5000, 3);
    make("s4", 5000, 3);
    EXPECT_EQ(compare("s3", "s4"), 1);
    poke("s4", 4999, 0);
    poke("s3", 4999, 1);
    EXPECT_EQ(compare("s3", "s4"), 0);
}

TEST_F(FileCompare, FullCacheStillCompares)
{
    // Nine files of 512 KiB fill the 5 MiB budget; the tenth no longer fits.
    for (int i = 0; i < 10; ++i)
        make("f" + std::to_string(i), 0x80000, 9);
    for (int i = 1; i < 10; ++i)
        EXPECT_EQ(compare("f0", "f" + std::to_string(i)), 1);
    // f9 was not cached: rewriting it shows at once.
    poke("f9", 100, 0);
    poke("f0", 100, 1);
    make("g", 0x80000, 9);
    poke("g", 100, 1);
    EXPECT_EQ(compare("f9", "g"), 0);
    EXPECT_EQ(compare("f0", "g"), 0); // f0 is cached with its old contents
    // One byte short of the rest of the budget still fits; after it nothing does.
    make("k1", 0x7FFFF, 2);
    make("k2", 0x7FFFF, 2);
    EXPECT_EQ(compare("k1", "k2"), 1);
    make("h1", 1000, 5);
    make("h2", 1000, 5);
    EXPECT_EQ(compare("h1", "h2"), 1); // small files compare right without a cache slot
    make("h2", 1000, 6);
    EXPECT_EQ(compare("h1", "h2"), 0);
}

TEST(FileCompareObject, NullObjectsAreIgnored)
{
    FH_FreeFFCObject(nullptr);
    FH_ResetFFCCache(nullptr);
}

} // namespace
