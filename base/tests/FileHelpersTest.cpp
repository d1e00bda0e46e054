/*
 * Exercises the path, file, folder, resource and process helpers against real files and the
 * running test process. The path tests work mostly on text in tables, while the fixture gives each
 * file test a new folder of its own under the data root. A trailing slash matters throughout: it
 * is what makes a path name a folder, and several helpers choose their action by it or refuse a
 * path without it. Results are checked both through the helpers and through direct system calls,
 * so a helper is not only judged by its own answer.
 */
#include "base/FileHelpers.h"
#include "base/ProgramFolder.h"
#include "base/TextConvert.h"
#include "compat/resource/Resource.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

std::wstring W(const std::string& s)
{
    return UTF8ToUnicode(s.c_str());
}

class FileHelpers : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so it needs the string's writable
        // buffer, and pattern afterwards holds the real folder name. If it fails, the fatal
        // assertion in SetUp keeps the test body from running.
        std::string pattern = Utility::GetDataRoot() + "/files-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = pattern + "/";
    }

    std::wstring path(const std::string& rel) const { return W(m_root + rel); }
    void write(const std::string& rel, const std::string& bytes) const
    {
        // The temporary stream is closed at the end of the statement, so the bytes are in the file
        // before the next helper looks at it. The parent folder must already exist, because
        // ofstream does not create folders.
        std::ofstream(m_root + rel, std::ios::binary) << bytes;
    }
    bool exists(const std::string& rel) const
    {
        struct stat st {};
        // stat follows links, so a link whose target is gone counts as missing here.
        return ::stat((m_root + rel).c_str(), &st) == 0;
    }

    std::string m_root;
};

struct FormatCase {
    std::wstring in;
    std::wstring out;
    int kind;
};

TEST(PathHelpers, FormatFilePathCases)
{
    const FormatCase cases[] = {
        {L"  C:/data/logs/  ", L"C:/data/logs/", kPathFolder},
        {L" \\data\\logs\\ ", L"/data/logs/", kPathFolder},
        {L"a\\b.txt", L"a/b.txt", kPathFile},
        {L"    ", L"", kPathEmpty},
        {L"", L"", kPathEmpty},
        {L"\ta/", L"\ta/", kPathFolder}, // tabs are not trimmed
        {L"x.csv\t", L"x.csv\t", kPathFile},
    };
    for (const auto& c : cases) {
        std::wstring p = c.in;
        EXPECT_EQ(FormatFilePathHelper(p), c.kind) << wcWideChar2MultiByte(c.in.c_str());
        EXPECT_EQ(p, c.out);
    }
}

struct SplitCase {
    const wchar_t* in;
    int result;
    const wchar_t* folder;
    const wchar_t* name;
    const wchar_t* ext;
};

TEST(PathHelpers, SplitFilePathCases)
{
    const SplitCase cases[] = {
        {L"/data/run.tar.gz", 1, L"/data/", L"run.tar.gz", L"gz"},
        {L" \\data\\a.csv ", 1, L"/data/", L"a.csv", L"csv"},
        {L"plain", 1, L"", L"plain", L""},
        {L"/d/.bashrc", 1, L"/d/", L".bashrc", L"bashrc"},
        {L"/d/name.", 1, L"/d/", L"name.", L""},
        {L"/d/", 0, L"-", L"-", L"-"},
        {L"  ", 0, L"-", L"-", L"-"},
    };
    for (const auto& c : cases) {
        // The "-" marks show whether an output was written. The rows "/d/" and two spaces have no
        // file name, so they return 0 and must leave all three marks alone, whereas "plain"
        // succeeds and must overwrite folder and ext with empty strings.
        std::wstring folder = L"-", name = L"-", ext = L"-";
        EXPECT_EQ(SplitFilePathHelper(c.in, &folder, &name, &ext), c.result) << wcWideChar2MultiByte(c.in);
        EXPECT_EQ(folder, c.folder);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(ext, c.ext);
    }
    EXPECT_EQ(SplitFilePathHelper(L"/x/y.z"), 1); // outputs are optional
}

TEST(PathHelpers, FullPathIsAbsoluteAndResolved)
{
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    std::wstring full;
    // The test makes no folder named sub, so the ".." has to be resolved without needing that
    // folder to exist.
    ASSERT_EQ(GetFileFullPathHelper(L"sub/../x.txt", &full), 1);
    EXPECT_EQ(full, W(cwd) + L"/x.txt");
    ASSERT_EQ(GetFileFullPathHelper(L" /a/./b//c/../ ", &full), 1);
    // Trimming comes first, then "." and the doubled slash vanish and ".." cancels c. The trailing
    // slash survives, so the result still reads as a folder path.
    EXPECT_EQ(full, L"/a/b/");
    EXPECT_EQ(GetFileFullPathHelper(L"  ", &full), 0);
    EXPECT_EQ(GetFileFullPathHelper(nullptr), 0);
    // Together with the slash this path has 5001 characters, more than the 4096 of PATH_MAX on
    // Linux, and is refused rather than cut short.
    EXPECT_EQ(GetFileFullPathHelper((L"/" + std::wstring(5000, L'a')).c_str()), 0);
}

TEST(PathHelpers, ProgramFolder)
{
    std::wstring first = GetCurrentModulePath();
    EXPECT_EQ(first, W(Utility::GetProgramFolder()));
    EXPECT_EQ(GetCurrentModulePath(), first);
    ASSERT_FALSE(first.empty());
    // The module path has no slash at its end, while GetAppFolderHelper returns the same folder
    // with one. Code that appends a file name has to know which of the two it holds.
    EXPECT_NE(first.back(), L'/');
    std::wstring app;
    ASSERT_EQ(GetAppFolderHelper(app), 1);
    EXPECT_EQ(app, first + L"/");
}

TEST_F(FileHelpers, CreateNullFileMakesFoldersAndTruncatesFiles)
{
    // The trailing slash asks for a folder, and the missing parents a and a/b are made on the way.
    // Repeating the call on an existing folder also counts as success.
    EXPECT_EQ(CreateNullFileHelper(path("a/b/c/").c_str()), 1);
    EXPECT_TRUE(isDirectory(path("a/b/c").c_str()));
    EXPECT_EQ(CreateNullFileHelper(path("a/b/c/").c_str()), 1); // again
    write("a/f.txt", "contents");
    EXPECT_EQ(CreateNullFileHelper(path("a/f.txt").c_str()), 1);
    EXPECT_EQ(IsFileExistHelper(path("a/f.txt").c_str()), 1);
    struct stat st {};
    ASSERT_EQ(::stat((m_root + "a/f.txt").c_str(), &st), 0);
    // The file held the 8 bytes of "contents", so a size of 0 proves that an existing file is
    // emptied and not just left in place.
    EXPECT_EQ(st.st_size, 0);
    // A file in a missing folder, and a folder below a file, cannot be made.
    EXPECT_EQ(CreateNullFileHelper(path("missing/f.txt").c_str()), 0);
    EXPECT_EQ(CreateNullFileHelper(path("a/f.txt/sub/").c_str()), 0);
    EXPECT_EQ(CreateNullFileHelper(L"   "), 0);
    // Backslashes and surrounding spaces are accepted.
    EXPECT_EQ(CreateNullFileHelper((L" " + path("w\\x\\") + L" ").c_str()), 1);
    EXPECT_TRUE(isDirectory(path("w/x").c_str()));
}

TEST_F(FileHelpers, ExistenceTests)
{
    write("f.txt", "x");
    EXPECT_EQ(IsFileExistHelper(path("f.txt").c_str()), 1);
    // The path exists but is a folder, so the file test must say no. isDirectory gives the
    // opposite answer for the same path.
    EXPECT_EQ(IsFileExistHelper(path("").c_str()), 0); // the folder itself
    EXPECT_EQ(IsFileExistHelper(path("nope").c_str()), 0);
    EXPECT_EQ(IsFileExistHelper(nullptr), 0);
    EXPECT_EQ(IsFileExistHelper(L""), 0);
    EXPECT_TRUE(isDirectory(path("").c_str()));
    EXPECT_FALSE(isDirectory(path("f.txt").c_str()));
    EXPECT_FALSE(isDirectory(nullptr));
    EXPECT_FALSE(isDirectory(L""));
}

TEST_F(FileHelpers, RemoveFileOrWholeTree)
{
    ASSERT_EQ(CreateNullFileHelper(path("t/u/v/").c_str()), 1);
    write("t/1.txt", "1");
    write("t/u/2.txt", "2");
    write("t/u/v/3.txt", "3");
    write("keep.txt", "k");
    ASSERT_EQ(::symlink((m_root + "keep.txt").c_str(), (m_root + "t/link").c_str()), 0);
    // This link points back to the fixture's root, which contains the tree being removed.
    // Following it would delete keep.txt and lead the removal round in a circle.
    ASSERT_EQ(::symlink(m_root.c_str(), (m_root + "t/u/rootlink").c_str()), 0);

    EXPECT_EQ(RemoveFileHelper(path("t/1.txt").c_str()), 1);
    EXPECT_FALSE(exists("t/1.txt"));
    EXPECT_EQ(RemoveFileHelper(path("t/1.txt").c_str()), 0);
    EXPECT_EQ(RemoveFileHelper(path("t/").c_str()), 1);
    EXPECT_FALSE(exists("t"));
    EXPECT_TRUE(exists("keep.txt")); // links were removed, not followed
    // A second removal finds nothing and returns 0, so callers can't read 0 as "the folder is
    // still there".
    EXPECT_EQ(RemoveFileHelper(path("t/").c_str()), 0);
    EXPECT_EQ(RemoveFileHelper(L""), 0);
}

TEST_F(FileHelpers, CleanFolderKeepsFolders)
{
    ASSERT_EQ(CreateNullFileHelper(path("c/d/e/").c_str()), 1);
    write("c/1", "1");
    write("c/d/2", "2");
    write("c/d/e/3", "3");
    // With the last argument 0 only the files directly in c go. With 1 the files at every depth
    // go, but the folders d and d/e remain.
    EXPECT_EQ(CleanFolderHelper(path("c/").c_str(), 0), 1);
    EXPECT_FALSE(exists("c/1"));
    EXPECT_TRUE(exists("c/d/2"));
    EXPECT_EQ(CleanFolderHelper(path("c/").c_str(), 1), 1);
    EXPECT_FALSE(exists("c/d/2"));
    EXPECT_FALSE(exists("c/d/e/3"));
    EXPECT_TRUE(isDirectory(path("c/d/e").c_str()));
    EXPECT_EQ(CleanFolderHelper(path("c").c_str(), 1), 0); // not a folder path
    EXPECT_EQ(CleanFolderHelper(path("none/").c_str(), 1), 0);
}

TEST_F(FileHelpers, SumDirFilesListsFoldersBeforeTheirContents)
{
    ASSERT_EQ(CreateNullFileHelper(path("s/b/").c_str()), 1);
    ASSERT_EQ(CreateNullFileHelper(path("s/.hidden/").c_str()), 1);
    write("s/a.csv", "12345");
    write("s/b/c.csv", "123");
    write("s/b/d.txt", "1");
    write("s/.hidden/x", "1234567");
    // A sparse file above 4 GiB adds its full size.
    int fd = ::open((m_root + "s/z.big").c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, (5LL << 30) + 7), 0);
    ::close(fd);

    int count = -1;
    uint64_t size = 1;
    // The old entry must be gone afterwards, since the list is replaced and not appended to. The
    // starting values of count and size are likewise not added to the totals.
    std::vector<std::wstring> paths{L"old"};
    ASSERT_EQ(SumDirFilesHelper(path("s/").c_str(), L"*", 1, count, size, paths), 1);
    // The four files are a.csv, c.csv, d.txt and z.big. Folders appear in paths but not in count,
    // and .hidden is left out together with the file in it.
    EXPECT_EQ(count, 4);
    EXPECT_EQ(size, 5u + 3u + 1u + (5ULL << 30) + 7u);
    std::vector<std::wstring> expected{path("s/a.csv"), path("s/b/"), path("s/b/c.csv"), path("s/b/d.txt"),
                                       path("s/z.big")};
    // The comparison is by position, so the order is part of the contract: entries sorted by name,
    // with the contents of b directly after b itself.
    EXPECT_EQ(paths, expected);

    ASSERT_EQ(SumDirFilesHelper(path("s/").c_str(), L"*", 0, count, size, paths), 1);
    EXPECT_EQ(count, 2);
    // Without recursion the list holds a.csv, z.big and the folder b, which is named but not
    // entered. That is why paths has one entry more than count.
    EXPECT_EQ(paths.size(), 3u);

    // Only matching entries are seen, so "b" is not entered for "*.csv".
    ASSERT_EQ(SumDirFilesHelper(path("s/").c_str(), L"*.csv", 1, count, size, paths), 1);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(paths, std::vector<std::wstring>{path("s/a.csv")});
    EXPECT_EQ(SumDirFilesHelper(path("s/").c_str(), L"?.cs?", 0, count, size, paths), 1);
    EXPECT_EQ(count, 1);

    EXPECT_EQ(SumDirFilesHelper(path("s/").c_str(), L"*.none", 1, count, size, paths), 0);
    count = 42;
    EXPECT_EQ(SumDirFilesHelper(path("s").c_str(), L"*", 1, count, size, paths), 0);
    EXPECT_EQ(count, 42); // outputs untouched for a non-folder path
}

TEST(HtmlResource, ThreeEncodingsGiveOneText)
{
    const std::wstring expected =
        UTF8ToUnicode("<ribbon name=\"主页\">\n  <tab id=\"1\">数值 Σ</tab>\n</ribbon>\n");
    for (unsigned id : {101u, 102u, 103u}) {
        std::wstring text;
        // The assertion is fatal because the text would mean nothing after a failed load. The id
        // is printed to tell which of the three encodings broke.
        ASSERT_EQ(GetHtmlResource(compat::CurrentModule(), id, text), 1) << id;
        EXPECT_EQ(text, expected) << id;
    }
    std::wstring text = L"unchanged";
    EXPECT_EQ(GetHtmlResource(compat::CurrentModule(), 104, text), 0);
    EXPECT_EQ(GetHtmlResource(compat::CurrentModule(), 1, text), 0); // RCDATA 1 is no HTML resource
    EXPECT_EQ(GetHtmlResource(nullptr, 101, text), 0);
    // One check covers the three failing calls above, as none of them may touch the output.
    EXPECT_EQ(text, L"unchanged");
}

TEST(Processes, OwnProcessExists)
{
    EXPECT_TRUE(IsProcessExist(static_cast<uint32_t>(::getpid())));
    // This id is far above the largest process id Linux can hand out, 4194304, so no running
    // process can have it.
    EXPECT_FALSE(IsProcessExist(0x7FFFFFF0u));
    // A thread of this process is no process, although the system answers for its id.
    std::promise<uint32_t> id;
    std::promise<void> done;
    std::thread worker([&] {
        id.set_value(static_cast<uint32_t>(::syscall(SYS_gettid)));
        // The worker waits here so that its thread id stays valid during the check. If it ended
        // early, the id would be refused for the wrong reason.
        done.get_future().wait();
    });
    // A non-fatal check is needed here: returning early would skip the join, and destroying a
    // joinable std::thread ends the program.
    EXPECT_FALSE(IsProcessExist(id.get_future().get()));
    done.set_value();
    worker.join();
}

} // namespace
