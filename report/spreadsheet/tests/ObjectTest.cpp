// The library object and the file-writer front, through the library's exports.
#include "report/spreadsheet/Sheetwright.h"
#include "report/spreadsheet/tests/TestSupport.h"

#include <gtest/gtest.h>

#include <barrier>
#include <thread>

using namespace report;
using report::test::TempFolder;
using report::test::W;

namespace {

struct ObjectTest : ::testing::Test {
    void TearDown() override { Delete_Object(); }

    static IIO* Front()
    {
        void* p = nullptr;
        EXPECT_EQ(Create_Object(5, &p), 1);
        return static_cast<IIO*>(p);
    }
};

TEST_F(ObjectTest, InterfacesAreViewsOfOneObject)
{
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(Create_Object(7, &p), 0);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(Create_Object(-1, &p), 0);
    EXPECT_EQ(Create_Object(5, nullptr), 0);

    void* t0 = nullptr;
    void* t1 = nullptr;
    void* again = nullptr;
    ASSERT_EQ(Create_Object(0, &t0), 1);
    ASSERT_EQ(Create_Object(1, &t1), 1);
    ASSERT_EQ(Create_Object(1, &again), 1);
    EXPECT_EQ(t0, t1);
    EXPECT_EQ(t1, again);

    // Every interface answers for every other.
    for (int from = 0; from <= 5; ++from) {
        void* iface = nullptr;
        ASSERT_EQ(Create_Object(from, &iface), 1);
        for (int to = 0; to <= 5; ++to) {
            void* direct = nullptr;
            void* through = nullptr;
            ASSERT_EQ(Create_Object(to, &direct), 1);
            // Each interface's slot 0 is IManage::QueryInterface.
            IManage* manage = nullptr;
            switch (from) {
            case 0:
            case 1:
                manage = static_cast<IPutData*>(iface);
                break;
            case 2:
                manage = static_cast<IDocument*>(iface);
                break;
            case 3:
                manage = static_cast<IDataBase*>(iface);
                break;
            case 4:
                manage = static_cast<ILayout*>(iface);
                break;
            default:
                manage = static_cast<IIO*>(iface);
            }
            EXPECT_NE(manage->QueryInterface(to, &through), 0);
            EXPECT_EQ(through, direct) << from << " -> " << to;
        }
    }
}

TEST_F(ObjectTest, DeleteObjectGivesAFreshObjectWithoutWriter)
{
    TempFolder dir;
    IIO* io = Front();
    ASSERT_EQ(io->SelectWriter(1), 1);
    ASSERT_EQ(io->Open(W(report::test::TemplatePath())), 1);
    Delete_Object();
    Delete_Object(); // with no object: nothing to do
    IIO* fresh = Front();
    EXPECT_EQ(fresh->SetCellText(0, 0, L"x"), 0);
    EXPECT_EQ(fresh->SaveAs(W(dir / "out.xlsx")), 0);
}

TEST_F(ObjectTest, FrontWithoutWriterDoesNothingAndSaysSo)
{
    TempFolder dir;
    IIO* io = Front();
    EXPECT_EQ(io->Open(W(report::test::TemplatePath())), 0);
    EXPECT_EQ(io->AddSheet(L"a"), 0);
    EXPECT_EQ(io->SetCellText(0, 0, L"a"), 0);
    EXPECT_EQ(io->SetCellNumber(0, 0, 1.0), 0);
    EXPECT_EQ(io->SetCellStyle(0, 0, 1), 0);
    EXPECT_EQ(io->ClearCellStyle(0, 0), 0);
    EXPECT_EQ(io->RenameSheet(L"a"), 0);
    EXPECT_EQ(io->DeleteSheet(L"a"), 0);
    EXPECT_EQ(io->SelectSheet(0), 0);
    EXPECT_EQ(io->SetSaveObserver(nullptr), 0);
    EXPECT_EQ(io->SaveAs(W(dir / "out.xlsx")), 0);
    EXPECT_EQ(io->SelectWriter(2), 0);
}

TEST_F(ObjectTest, UnknownWriterKindKeepsTheCurrentWriter)
{
    IIO* io = Front();
    ASSERT_EQ(io->SelectWriter(1), 1);
    ASSERT_EQ(io->Open(W(report::test::TemplatePath())), 1);
    EXPECT_EQ(io->SelectWriter(2), 0);
    EXPECT_EQ(io->SetCellNumber(0, 0, 1.5), 1);
    // The .xlsx writer accepts sheets up to 9, the .xls writer only the sheets it has.
    EXPECT_EQ(io->SelectSheet(9), 1);
    EXPECT_EQ(io->SelectSheet(10), 0);
    ASSERT_EQ(io->SelectWriter(0), 1);
    ASSERT_EQ(io->Open(L"/no/such/path"), 1);
    EXPECT_EQ(io->SelectSheet(0), 1);
    EXPECT_EQ(io->SelectSheet(1), 0);
}

TEST_F(ObjectTest, SelectingAgainDiscardsTheUnsavedWorkbook)
{
    TempFolder dir;
    IIO* io = Front();
    ASSERT_EQ(io->SelectWriter(1), 1);
    ASSERT_EQ(io->Open(W(report::test::TemplatePath())), 1);
    ASSERT_EQ(io->SetCellText(0, 0, L"first"), 1);
    ASSERT_EQ(io->SelectWriter(1), 1);
    EXPECT_EQ(io->SetCellText(0, 0, L"second"), 0); // the new writer needs its own Open
    EXPECT_EQ(io->SaveAs(W(dir / "out.xlsx")), 0);
    ASSERT_EQ(io->Open(W(report::test::TemplatePath())), 1);
    ASSERT_EQ(io->SetCellText(0, 0, L"second"), 1);
    ASSERT_EQ(io->SaveAs(W(dir / "out.xlsx")), 1);
    EXPECT_EQ(report::test::Dump("xlsx", dir / "out.xlsx"),
              "sheet Sheet1\nsheet Sheet2\nsheet Sheet3\nSheet1!A1 s second\n");
}

// Each thread has its own object: one thread's Delete_Object leaves the other's export intact.
TEST_F(ObjectTest, ThreadsHaveTheirOwnObjects)
{
    TempFolder dir;
    std::barrier sync(2);
    void* mine[2] = {};
    int saved[2] = {};
    auto exportOn = [&](int n) {
        IIO* io = Front();
        mine[n] = io;
        io->SelectWriter(1);
        io->Open(W(report::test::TemplatePath()));
        io->SetCellNumber(0, 0, n);
        sync.arrive_and_wait();
        if (n == 0)
            Delete_Object(); // thread 0 ends its export early
        sync.arrive_and_wait();
        if (n == 1)
            saved[n] = io->SaveAs(W(dir / ("out" + std::to_string(n) + ".xlsx")));
        Delete_Object();
    };
    std::thread a(exportOn, 0), b(exportOn, 1);
    a.join();
    b.join();
    EXPECT_NE(mine[0], mine[1]);
    EXPECT_EQ(saved[1], 1);
    EXPECT_EQ(report::test::Dump("xlsx", dir / "out1.xlsx"),
              "sheet Sheet1\nsheet Sheet2\nsheet Sheet3\nSheet1!A1 n 1.0\n");
}

} // namespace
