// Unpacking template packages (and refusing hostile ones) and packing folders.
#include "compat/package/FolderPacker.h"
#include "report/spreadsheet/file/XlsxReporter.h"
#include "report/spreadsheet/tests/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace report;
using namespace compat::package;
using report::test::MakeZip;
using report::test::ReadFile;
using report::test::ReadZip;
using report::test::TempFolder;
using report::test::W;
using report::test::WriteFile;

namespace fs = std::filesystem;

namespace {

const char* const kWorkbook = "<workbook><sheets><sheet name=\"S\" sheetId=\"1\"/></sheets></workbook>";
const char* const kSheet = "<worksheet><dimension ref=\"A1\"/><sheetData/></worksheet>";

std::size_t CountFiles(const std::string& folder)
{
    std::size_t n = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        n += it->is_regular_file() ? 1 : 0;
    return n;
}

// Entry names that would leave the folder, or that no package holds, refuse the whole package; no file
// lands outside the folder.
TEST(TemplatePackage, HostileNamesAreRefused)
{
    const char* const names[] = {"../escaped.txt",  "xl/../../escaped.txt", "/tmp/absolute-escaped.txt",
                                 "..\\escaped.txt", "xl\\..\\escaped.txt",  "./xl/x.xml",
                                 "xl//x.xml",       "xl/./x.xml",           ".."};
    for (const char* name : names) {
        TempFolder dir;
        fs::create_directories(dir / "deep/inner");
        std::string zip = dir / "deep/hostile.zip";
        MakeZip(zip,
                {{"xl/workbook.xml", kWorkbook}, {"xl/worksheets/sheet1.xml", kSheet}, {name, "payload"}});
        std::string why;
        EXPECT_FALSE(FolderPacker::Unpack(zip, dir / "deep/inner/out", {}, &why)) << name;
        EXPECT_FALSE(why.empty()) << name;
        EXPECT_FALSE(fs::exists(dir / "deep/inner/escaped.txt")) << name;
        EXPECT_FALSE(fs::exists(dir / "deep/escaped.txt")) << name;
        EXPECT_FALSE(fs::exists("/tmp/absolute-escaped.txt")) << name;

        CXlsxReporter x;
        EXPECT_EQ(x.Open(W(zip)), 0) << name;
        EXPECT_NE(x.LastError().find("refused"), std::string::npos) << x.LastError();
    }
}

TEST(TemplatePackage, DuplicateEntriesAreRefused)
{
    TempFolder dir;
    MakeZip(dir / "dup.zip", {{"xl/workbook.xml", kWorkbook},
                              {"xl/worksheets/sheet1.xml", kSheet},
                              {"xl/workbook.xml", "<workbook/>"}});
    EXPECT_FALSE(FolderPacker::Unpack(dir / "dup.zip", dir / "out"));
    // A file where a folder must go.
    MakeZip(dir / "clash.zip", {{"xl", "a file"}, {"xl/workbook.xml", kWorkbook}});
    EXPECT_FALSE(FolderPacker::Unpack(dir / "clash.zip", dir / "out2"));
}

TEST(TemplatePackage, HugeEntriesAreRefused)
{
    TempFolder dir;
    UnpackLimits small;
    small.maxEntryBytes = 1 << 20;
    small.maxTotalBytes = 3 << 20;
    const std::string mib(1 << 20, '\0');
    MakeZip(dir / "big.zip", {{"xl/workbook.xml", kWorkbook}, {"big.bin", mib + "x"}});
    EXPECT_FALSE(FolderPacker::Unpack(dir / "big.zip", dir / "out1", small));
    MakeZip(dir / "many.zip", {{"a", mib}, {"b", mib}, {"c", mib}, {"d", mib}});
    EXPECT_FALSE(FolderPacker::Unpack(dir / "many.zip", dir / "out2", small));
    EXPECT_TRUE(FolderPacker::Unpack(dir / "many.zip", dir / "out3")); // the usual limits take it
    UnpackLimits few;
    few.maxEntries = 3;
    EXPECT_FALSE(FolderPacker::Unpack(dir / "many.zip", dir / "out4", few));

    // The usual limit: an entry of 65 MiB of zeros (a zip bomb of 65 KiB) never reaches the disk whole.
    MakeZip(dir / "bomb.xlsx", {{"xl/workbook.xml", kWorkbook},
                                {"xl/worksheets/sheet1.xml", kSheet},
                                {"xl/bomb.bin", std::string(65u << 20, '\0')}});
    EXPECT_LT(fs::file_size(dir / "bomb.xlsx"), 1u << 20);
    CXlsxReporter x;
    EXPECT_EQ(x.Open(W(dir / "bomb.xlsx")), 0);
    EXPECT_NE(x.LastError().find("too large"), std::string::npos) << x.LastError();
}

// An element holding `levels` elements, each in the one before.
std::string Nested(const std::string& root, int levels)
{
    std::string xml = "<" + root + ">";
    for (int i = 0; i < levels; ++i)
        xml += "<x>";
    return xml;
}

// A part nested far deeper than any SpreadsheetML part is not parsed (a parser that recurses per level
// would run out of stack): that part counts as not parsing, the rest of the package still works.
TEST(TemplatePackage, DeeplyNestedPartsAreRefused)
{
    TempFolder dir;
    std::string deep = "<worksheet><dimension ref=\"A1\"/>" + Nested("sheetData", 1000000);
    const char* const twoSheets = "<workbook><sheets><sheet name=\"S\" sheetId=\"1\"/>"
                                  "<sheet name=\"T\" sheetId=\"2\"/></sheets></workbook>";
    MakeZip(dir / "deep.xlsx", {{"xl/workbook.xml", twoSheets},
                                {"xl/worksheets/sheet1.xml", deep},
                                {"xl/worksheets/sheet2.xml", kSheet}});
    CXlsxReporter x;
    ASSERT_EQ(x.Open(W(dir / "deep.xlsx")), 1) << x.LastError();
    EXPECT_EQ(x.SetNumber(0, 0, 0, 1), 0);
    EXPECT_EQ(x.SetNumber(1, 0, 0, 1), 1);

    MakeZip(dir / "deepbook.xlsx",
            {{"xl/workbook.xml", Nested("workbook", 1000000)}, {"xl/worksheets/sheet1.xml", kSheet}});
    CXlsxReporter y;
    EXPECT_EQ(y.Open(W(dir / "deepbook.xlsx")), 0);
}

// An entry whose directory record claims fewer bytes than it holds is refused, not trusted.
TEST(TemplatePackage, LyingSizesAreRefused)
{
    TempFolder dir;
    MakeZip(dir / "lie.zip", {{"data.bin", std::string(100000, 'z')}});
    std::string bytes = ReadFile(dir / "lie.zip");
    std::size_t central = bytes.find("PK\x01\x02");
    ASSERT_NE(central, std::string::npos);
    bytes[central + 24] = 10; // uncompressed size 10
    bytes[central + 25] = bytes[central + 26] = bytes[central + 27] = 0;
    WriteFile(dir / "lie.zip", bytes);
    std::string why;
    EXPECT_FALSE(FolderPacker::Unpack(dir / "lie.zip", dir / "out", {}, &why));
    EXPECT_FALSE(why.empty());
    EXPECT_LE(fs::exists(dir / "out/data.bin") ? fs::file_size(dir / "out/data.bin") : 0u, 10u);
}

TEST(FolderPacking, PackAndUnpackRoundTrip)
{
    TempFolder dir;
    fs::create_directories(dir / "tree/xl/worksheets");
    fs::create_directories(dir / "tree/_rels");
    WriteFile(dir / "tree/[Content_Types].xml", "types");
    WriteFile(dir / "tree/xl/workbook.xml", "workbook");
    WriteFile(dir / "tree/xl/worksheets/sheet1.xml", std::string(300000, 's'));
    WriteFile(dir / "tree/_rels/.rels", "rels");
    WriteFile(dir / "tree/中文.xml", "cjk");

    ASSERT_TRUE(FolderPacker::Pack(dir / "tree", dir / "new/chain/a.zip")); // folders made first
    ASSERT_TRUE(FolderPacker::Pack(dir / "tree/", dir / "b.zip"));
    auto a = ReadZip(dir / "new/chain/a.zip");
    auto b = ReadZip(dir / "b.zip");
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.size(), 5u);
    EXPECT_EQ(a["xl/worksheets/sheet1.xml"], std::string(300000, 's'));
    EXPECT_EQ(a["中文.xml"], "cjk");
    // The content types come first, as readers that stream a package expect.
    std::string raw = ReadFile(dir / "b.zip");
    EXPECT_EQ(raw.find("[Content_Types].xml"), 30u);
    // No temporary sibling stays beside the archive.
    EXPECT_EQ(CountFiles(dir / "new/chain"), 1u);

    ASSERT_TRUE(FolderPacker::Unpack(dir / "b.zip", dir / "back"));
    EXPECT_EQ(ReadFile(dir / "back/xl/worksheets/sheet1.xml"), std::string(300000, 's'));
    EXPECT_EQ(CountFiles(dir / "back"), 5u);
}

TEST(FolderPacking, FailuresAndFolders)
{
    TempFolder dir;
    EXPECT_FALSE(FolderPacker::Unpack(dir / "missing.zip", dir / "made"));
    EXPECT_FALSE(fs::exists(dir / "made"));
    EXPECT_FALSE(FolderPacker::Unpack("", dir / "made"));
    EXPECT_FALSE(FolderPacker::Pack(dir / "missing", dir / "x.zip"));
    WriteFile(dir / "file", "x");
    EXPECT_FALSE(FolderPacker::Pack(dir.Path(), dir / "file/x.zip")); // the target folder cannot exist
    EXPECT_FALSE(FolderExists(dir / "nothing"));
    EXPECT_FALSE(FolderExists(dir / "file"));

    ASSERT_TRUE(CreateFolderChain(dir / "one/two/three"));
    WriteFile(dir / "one/two/three/f", "f");
    WriteFile(dir / "one/g", "g");
    fs::create_symlink("/etc", dir / "one/two/link");
    EXPECT_TRUE(DeleteFolderTree(dir / "one"));
    EXPECT_FALSE(fs::exists(dir / "one"));
    EXPECT_TRUE(fs::exists("/etc/passwd")); // the link was removed, not followed

    std::string a = MakeUniqueTempFolder("Sheetwright-test");
    std::string b = MakeUniqueTempFolder("Sheetwright-test");
    EXPECT_NE(a, b);
    EXPECT_TRUE(FolderExists(a));
    EXPECT_EQ(fs::status(a).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_TRUE(DeleteFolderTree(a));
    EXPECT_TRUE(DeleteFolderTree(b));
}

} // namespace
