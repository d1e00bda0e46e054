// Workbooks written through the library's front, read back by python3-openpyxl, python3-xlrd and
// LibreOffice; exports running at the same time in two threads and in two processes.
#include "base/ProgramFolder.h"
#include "report/spreadsheet/Sheetwright.h"
#include "report/spreadsheet/tests/TestSupport.h"
#include "tests/support/XServer.h"

#include <gtest/gtest.h>

#include <barrier>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace report;
using report::test::Dump;
using report::test::SofficeCsv;
using report::test::TempFolder;
using report::test::W;

namespace {

constexpr int kXls = 0;
constexpr int kXlsx = 1;

// The library's object for this thread, released at the end of the scope.
struct Library {
    IIO* io = nullptr;
    Library()
    {
        void* put = nullptr;
        void* p = nullptr;
        EXPECT_EQ(Create_Object(1, &put), 1);
        EXPECT_EQ(static_cast<IPutData*>(put)->QueryInterface(5, &p), 1);
        io = static_cast<IIO*>(p);
    }
    ~Library() { Delete_Object(); }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
};

const wchar_t* const kCaptions[] = {L"项目", L"U1 [V]", L"I1 [A]"};
const double kNumbers[] = {1234567.891, 2469135.782, 3703703.673};

// What a report view does: three sheets, each with a tab in A1 first, captions in row 0, values from
// row 1 (texts, and here one number per row too), the abnormal look on marked cells.
void WriteReport(IIO& io, int kind, const std::string& target, int seed = 0)
{
    ASSERT_EQ(io.SelectWriter(kind), 1);
    // The template path as the report views build it.
    ASSERT_EQ(io.Open(W(Utility::GetProgramFolder() + "//Config//template.xlsx")), 1);
    if (kind == kXls) {
        // The .xls writer starts with one sheet; the others are added, then selected like the template's.
        ASSERT_EQ(io.AddSheet(L"Sheet2"), 1);
        ASSERT_EQ(io.AddSheet(L"Sheet3"), 1);
    }
    for (int sheet = 0; sheet < 3; ++sheet) {
        ASSERT_EQ(io.SelectSheet(sheet), 1);
        io.ClearCellStyle(0, 0);
        ASSERT_EQ(io.SetCellText(0, 0, L"\t"), 1);
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(io.SetCellText(0, c, kCaptions[c]), 1);
        for (int r = 1; r <= 3; ++r) {
            ASSERT_EQ(io.SetCellText(r, 0, L"第" + std::to_wstring(r + seed) + L"行"), 1);
            ASSERT_EQ(io.SetCellText(r, 1, std::to_wstring(sheet * 100 + r) + L".5"), 1);
            ASSERT_EQ(io.SetCellNumber(r, 2, kNumbers[r - 1]), 1);
        }
        EXPECT_NE(io.SetCellStyle(2, 1, kind == kXlsx ? 1 : 10), 0);
    }
    ASSERT_EQ(io.RenameSheet(L"谐波"), 1);
    ASSERT_EQ(io.SaveAs(W(target)), 1);
}

std::string ExpectedDump(int kind, int seed = 0)
{
    const char* sheets[] = {"Sheet1", "Sheet2", "谐波"};
    std::string out = "sheet Sheet1\nsheet Sheet2\nsheet 谐波\n";
    const char* numbers[] = {"1234567.891", "2469135.782", "3703703.673"};
    for (int s = 0; s < 3; ++s) {
        std::string p = std::string(sheets[s]) + "!";
        out += p + "A1 s 项目\n" + p + "B1 s U1 [V]\n" + p + "C1 s I1 [A]\n";
        for (int r = 1; r <= 3; ++r) {
            std::string row = std::to_string(r + 1);
            out += p + "A" + row + " s 第" + std::to_string(r + seed) + "行\n";
            out += p + "B" + row + " s " + std::to_string(s * 100 + r) + ".5\n";
            if (r == 2)
                out += p + "B" + row +
                       (kind == kXlsx ? " style bold=1 color=FFFF0000\n"
                                      : " style bold=1 colour=10 font=Arial\n");
            out += p + "C" + row + " n " + numbers[r - 1] + "\n";
        }
    }
    return out;
}

std::string ExpectedCsv(int sheet, int seed = 0)
{
    std::string out = "项目,U1 [V],I1 [A]\n";
    const char* numbers[] = {"1234567.891", "2469135.782", "3703703.673"};
    for (int r = 1; r <= 3; ++r)
        out += "第" + std::to_string(r + seed) + "行," + std::to_string(sheet * 100 + r) + ".5," +
               numbers[r - 1] + "\n";
    return out;
}

TEST(PeerReadBack, ReportViewExportReadsBackInEveryPeer)
{
    TempFolder dir;
    for (int kind : {kXlsx, kXls}) {
        std::string file = dir / (kind == kXlsx ? "report.xlsx" : "report.xls");
        {
            Library lib;
            WriteReport(*lib.io, kind, file);
        }
        EXPECT_EQ(Dump(kind == kXlsx ? "xlsx" : "xls", file), ExpectedDump(kind)) << file;
        auto csv = SofficeCsv(file, {"Sheet1", "Sheet2", "谐波"});
        EXPECT_EQ(csv["Sheet1"], ExpectedCsv(0)) << file;
        EXPECT_EQ(csv["Sheet2"], ExpectedCsv(1)) << file;
        EXPECT_EQ(csv["谐波"], ExpectedCsv(2)) << file;
    }
}

// Numbers and texts that a careless writer changes on the way.
TEST(PeerReadBack, NumbersAndTextsSurviveBothWriters)
{
    const double numbers[] = {1234567.891, -0.0004, 0.1, 9.91e37, -9.86e37, 1e-300, 123456789.125};
    const char* const numberText[] = {"1234567.891", "-0.0004", "0.1",          "9.91e+37",
                                      "-9.86e+37",   "1e-300",  "123456789.125"};
    const wchar_t* const texts[] = {L"&#x41; stays", L"_x0041_ stays", L"tab\there",        L"two\nlines",
                                    L"  padded  ",   L"<&>\"'",        L"中文 ✓ \U0001F600"};
    const char* const textDump[] = {"&#x41; stays", "_x0041_ stays", "tab\\there", "two\\nlines",
                                    "  padded  ",   "<&>\"'",        "中文 ✓ 😀"};
    TempFolder dir;
    for (int kind : {kXlsx, kXls}) {
        std::string file = dir / (kind == kXlsx ? "values.xlsx" : "values.xls");
        {
            Library lib;
            ASSERT_EQ(lib.io->SelectWriter(kind), 1);
            ASSERT_EQ(lib.io->Open(W(report::test::TemplatePath())), 1);
            int r = 0;
            for (double v : numbers)
                ASSERT_EQ(lib.io->SetCellNumber(r++, 0, v), 1);
            r = 0;
            for (const wchar_t* t : texts)
                ASSERT_EQ(lib.io->SetCellText(r++, 1, t), 1);
            ASSERT_EQ(lib.io->SaveAs(W(file)), 1);
        }
        std::string expected =
            kind == kXlsx ? "sheet Sheet1\nsheet Sheet2\nsheet Sheet3\n" : "sheet Sheet1\n";
        for (std::size_t r = 0; r < std::size(texts); ++r) {
            std::string row = std::to_string(r + 1);
            if (r < std::size(numbers))
                expected += "Sheet1!A" + row + " n " + numberText[r] + "\n";
            expected += "Sheet1!B" + row + " s " + textDump[r] + "\n";
        }
        EXPECT_EQ(Dump(kind == kXlsx ? "xlsx" : "xls", file), expected) << file;
    }
}

// Two exports at once in one process: each thread's object and temporary folder are its own.
TEST(Concurrency, TwoThreadsExportAtOnce)
{
    TempFolder dir;
    std::barrier opened(2);
    auto exportOn = [&](int n) {
        Library lib;
        ASSERT_EQ(lib.io->SelectWriter(kXlsx), 1);
        ASSERT_EQ(lib.io->Open(W(report::test::TemplatePath())), 1);
        opened.arrive_and_wait(); // both packages unpacked before either writes
        ASSERT_EQ(lib.io->SetCellText(0, 0, L"thread " + std::to_wstring(n)), 1);
        for (int r = 1; r < 200; ++r)
            ASSERT_EQ(lib.io->SetCellNumber(r, 0, n * 1000 + r), 1);
        opened.arrive_and_wait(); // one saves while the other still has its workbook open
        if (n == 0) {
            ASSERT_EQ(lib.io->SaveAs(W(dir / "t0.xlsx")), 1);
        }
        opened.arrive_and_wait();
        if (n == 1) {
            ASSERT_EQ(lib.io->SaveAs(W(dir / "t1.xlsx")), 1);
        }
    };
    std::thread a(exportOn, 0), b(exportOn, 1);
    a.join();
    b.join();
    for (int n : {0, 1}) {
        std::string expected =
            "sheet Sheet1\nsheet Sheet2\nsheet Sheet3\nSheet1!A1 s thread " + std::to_string(n) + "\n";
        for (int r = 1; r < 200; ++r)
            expected += "Sheet1!A" + std::to_string(r + 1) + " n " + std::to_string(n * 1000 + r) + ".0\n";
        EXPECT_EQ(Dump("xlsx", dir / ("t" + std::to_string(n) + ".xlsx")), expected);
    }
}

// Two processes export at once, both with their templates unpacked before either saves.
// The second process's part: started as this program again (never a bare fork of a threaded test
// program, whose child could inherit a lock another thread held), told its number, the two pipe ends and
// the folder in SHEETWRIGHT_EXPORT_CHILD.
bool ExportAsChild(const char* spec)
{
    int n = 0, readyFd = -1, goFd = -1;
    char folder[4096] = {};
    if (std::sscanf(spec, "%d,%d,%d,%4095s", &n, &readyFd, &goFd, folder) != 4)
        return false;
    void* p = nullptr;
    bool ok = false;
    if (Create_Object(5, &p) == 1) {
        IIO* io = static_cast<IIO*>(p);
        ok = io->SelectWriter(kXlsx) == 1 && io->Open(W(report::test::TemplatePath())) == 1 &&
             io->SetCellText(0, 0, L"process " + std::to_wstring(n)) == 1;
        char byte = 'r';
        ok = ::write(readyFd, &byte, 1) == 1 && ok;
        ok = ::read(goFd, &byte, 1) == 1 && ok;
        for (int r = 1; ok && r < 100; ++r)
            ok = io->SetCellNumber(r, 1, n * 1000 + r) == 1;
        ok = ok && io->SaveAs(W(std::string(folder) + "/p" + std::to_string(n) + ".xlsx")) == 1;
    }
    Delete_Object();
    return ok;
}

TEST(Concurrency, TwoProcessesExportAtOnce)
{
    if (const char* spec = std::getenv("SHEETWRIGHT_EXPORT_CHILD")) {
        EXPECT_TRUE(ExportAsChild(spec));
        return;
    }
    TempFolder dir;
    int ready[2], go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    pid_t children[2] = {};
    for (int n = 0; n < 2; ++n) {
        const std::string spec = std::to_string(n) + "," + std::to_string(ready[1]) + "," +
                                 std::to_string(go[0]) + "," + dir.Path();
        children[n] =
            support::Spawn({"/proc/self/exe", "--gtest_filter=Concurrency.TwoProcessesExportAtOnce"},
                           {"SHEETWRIGHT_EXPORT_CHILD=" + spec});
        ASSERT_GT(children[n], 0);
    }
    char byte = 0;
    for (int n = 0; n < 2; ++n)
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ASSERT_EQ(::write(go[1], "gg", 2), 2);
    for (pid_t child : children)
        EXPECT_EQ(support::WaitForExit(child, std::chrono::seconds(120)), 0);
    for (int fd : {ready[0], ready[1], go[0], go[1]})
        ::close(fd);
    for (int n : {0, 1}) {
        std::string expected =
            "sheet Sheet1\nsheet Sheet2\nsheet Sheet3\nSheet1!A1 s process " + std::to_string(n) + "\n";
        for (int r = 1; r < 100; ++r)
            expected += "Sheet1!B" + std::to_string(r + 1) + " n " + std::to_string(n * 1000 + r) + ".0\n";
        EXPECT_EQ(Dump("xlsx", dir / ("p" + std::to_string(n) + ".xlsx")), expected);
    }
}

} // namespace
