// The numeric report's workbook export of a 20,000-row, 60-column frame table (every tenth frame
// abnormal in three cells) beside writing the same texts and marks through the spreadsheet library's IIO
// directly, in one run: the goal is the export within 1.3 times the direct writing. Both fill the shipped
// template's three sheets and save into a temporary folder.
#include "views/kit/report/core/SpreadsheetExport.h"

#include "base/ProgramFolder.h"
#include "base/TextConvert.h"
#include "report/spreadsheet/Sheetwright.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace tabulon;

namespace {

// Every frame is written twice, once on sheet 0 and once on sheet 1 or 2. An iteration therefore
// counts 20,000 * 2 * 60 = 2,400,000 cells, caption cells left out.
constexpr int kRows = 20000;
constexpr int kColumns = 60;

struct Table {
    Table()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tabulon-export-XXXXXX").string();
        // mkdtemp replaces the X's inside pattern itself, so folder gets the finished name only on
        // success. An empty folder tells the destructor that there is nothing to remove.
        if (::mkdtemp(pattern.data()))
            folder = pattern;
        templatePath = Utility::JoinPath(Utility::GetProgramFolder(), "Config/template.xlsx");
        auto table = std::make_shared<FrameTableContent>();
        table->columns.push_back({"帧序列"});
        table->columns.push_back({"帧时间"});
        for (int c = 2; c < kColumns; ++c)
            table->columns.push_back({"Item" + std::to_string(c) + "[V]"});
        for (int f = 0; f < kRows; ++f) {
            // A row has no text for the frame number, so it holds 59 texts for 60 captions:
            // caption j belongs to row[j - 1], and the time is row[0].
            std::vector<std::string> row{"2025-3-1  10:00:" + std::to_string(f % 60) + ":000"};
            for (int c = 2; c < kColumns; ++c)
                row.push_back(std::to_string(200 + (f * 7 + c) % 100) + ".000");
            table->rows.push_back(std::move(row));
            // Frames 9, 19, ... 19999 go to abnormal (2,000) and the other 18,000 to normal, both
            // in ascending order. The marks 2, 17 and 40 are sheet columns, with the frame number
            // as column 0.
            if (f % 10 == 9)
                table->abnormal.push_back({f, {2, 17, 40}});
            else
                table->normal.push_back(f);
        }
        content = table;
    }
    ~Table()
    {
        std::error_code ec;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ec);
    }
    std::string folder;
    std::string templatePath;
    std::shared_ptr<const FrameTableContent> content;
};

Table& Shared()
{
    // Built on the first call, which both benchmarks make before their timed loop, and destroyed
    // at program exit, when the folder goes too.
    static Table table;
    return table;
}

void BM_ExportFrameTable(benchmark::State& state)
{
    Table& t = Shared();
    std::atomic<bool> cancel{false};
    for (auto _ : state)
        if (ExportFrameTable(t.content, t.templatePath, t.folder + "/export.xlsx", cancel, nullptr).status !=
            ExportStatus::Written)
            state.SkipWithError("the export failed");
    state.SetItemsProcessed(state.iterations() * (kRows * 2) * kColumns);
}

// The same cells straight through IIO: row texts from the content as they stand, the frame numbers made
// here, the marks of sheet 0.
void BM_WriteThroughIIO(benchmark::State& state)
{
    Table& t = Shared();
    const FrameTableContent& c = *t.content;
    for (auto _ : state) {
        void* manage = nullptr;
        void* out = nullptr;
        // The library object is created and deleted inside each iteration, so its setup and the
        // loading of the template are part of the measured time.
        Create_Object(1, &manage);
        static_cast<report::IManage*>(manage)->QueryInterface(5, &out);
        auto* io = static_cast<report::IIO*>(out);
        io->SelectWriter(1);
        io->Open(UTF8ToUnicode(t.templatePath.c_str()));
        for (int sheet = 0; sheet < 3; ++sheet) {
            io->SelectSheet(sheet);
            io->ClearCellStyle(0, 0);
            io->SetCellText(0, 0, L"\t");
            for (int j = 0; j < kColumns; ++j)
                io->SetCellText(0, j, UTF8ToUnicode(c.columns[static_cast<size_t>(j)].caption.c_str()));
            // r is the sheet row, where row 0 holds the captions; frame counts from 0 but is shown
            // from 1, so writeRow(1, 9) puts "10" in the first cell.
            const auto writeRow = [&](int r, int frame) {
                io->SetCellText(r, 0, UTF8ToUnicode(std::to_string(frame + 1).c_str()));
                const auto& row = c.rows[static_cast<size_t>(frame)];
                for (int j = 1; j < kColumns; ++j)
                    io->SetCellText(r, j, UTF8ToUnicode(row[static_cast<size_t>(j - 1)].c_str()));
            };
            if (sheet == 0) {
                // One cursor is enough because abnormal ascends by frame: at f = 9 it marks
                // columns 0, 2, 17 and 40 of sheet row 10, then waits for frame 19. An entry out
                // of order would hold the cursor and lose the marks after it.
                size_t next = 0;
                for (int f = 0; f < kRows; ++f) {
                    if (next < c.abnormal.size() && c.abnormal[next].frame == f) {
                        io->SetCellStyle(f + 1, 0, 1);
                        for (const int col : c.abnormal[next].columns)
                            io->SetCellStyle(f + 1, col, 1);
                        ++next;
                    }
                    writeRow(f + 1, f);
                }
            } else if (sheet == 1) {
                for (size_t k = 0; k < c.abnormal.size(); ++k)
                    writeRow(static_cast<int>(k) + 1, c.abnormal[k].frame);
            } else {
                // Rows close up over the frames left out: k = 9 is frame 10, written to sheet row
                // 10 with the number 11.
                for (size_t k = 0; k < c.normal.size(); ++k)
                    writeRow(static_cast<int>(k) + 1, c.normal[k]);
            }
        }
        // Must come before Delete_Object, which ends the use of io. A failed save still reaches
        // that call, since SkipWithError does not leave the loop body.
        if (!io->SaveAs(UTF8ToUnicode((t.folder + "/direct.xlsx").c_str())))
            state.SkipWithError("the direct save failed");
        Delete_Object();
    }
    state.SetItemsProcessed(state.iterations() * (kRows * 2) * kColumns);
}

} // namespace

BENCHMARK(BM_WriteThroughIIO)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportFrameTable)->Unit(benchmark::kMillisecond)->Iterations(3);
