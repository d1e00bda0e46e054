// One million cells (50000 rows of 10 numbers and 10 texts) written through Sheetwright's front with the
// .xlsx and the .xls writer, beside Debian's libxlsxwriter writing the same cells. The goal is the .xlsx
// writer within 3x of libxlsxwriter.
#include "base/ProgramFolder.h"
#include "report/spreadsheet/Sheetwright.h"

#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

constexpr int kRows = 50000;
constexpr int kColumns = 20; // even columns numbers, odd columns texts

double Number(int r, int c)
{
    return r * 0.001 + c * 1000.5;
}

std::string Text(int r, int c)
{
    return "U" + std::to_string(c) + " row " + std::to_string(r);
}

std::wstring WideText(int r, int c)
{
    return L"U" + std::to_wstring(c) + L" row " + std::to_wstring(r);
}

std::string Target(const char* name)
{
    return (std::filesystem::temp_directory_path() /
            (std::string("sheetwright-bench-") + std::to_string(::getpid()) + "-" + name))
        .string();
}

void ThroughSheetwright(benchmark::State& state, int kind, const char* name)
{
    const std::string target = Target(name);
    const std::wstring templ =
        std::filesystem::path(Utility::GetProgramFolder() + "/Config/template.xlsx").wstring();
    for (auto _ : state) {
        void* p = nullptr;
        if (Create_Object(5, &p) != 1) {
            state.SkipWithError("no library object");
            return;
        }
        auto* io = static_cast<report::IIO*>(p);
        io->SelectWriter(kind);
        if (io->Open(templ) != 1) {
            state.SkipWithError("the template does not open (run from the program folder)");
            Delete_Object();
            return;
        }
        for (int r = 0; r < kRows; ++r) {
            for (int c = 0; c < kColumns; c += 2) {
                io->SetCellNumber(r, c, Number(r, c));
                io->SetCellText(r, c + 1, WideText(r, c + 1));
            }
        }
        int saved = io->SaveAs(std::filesystem::path(target).wstring());
        Delete_Object();
        if (saved != 1) {
            state.SkipWithError("the workbook was not saved");
            return;
        }
    }
    state.counters["cells"] = kRows * kColumns;
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(target));
    std::remove(target.c_str());
}

void BM_SheetwrightXlsx(benchmark::State& state)
{
    ThroughSheetwright(state, 1, "x.xlsx");
}

void BM_SheetwrightXls(benchmark::State& state)
{
    ThroughSheetwright(state, 0, "x.xls");
}

void BM_Libxlsxwriter(benchmark::State& state)
{
    const std::string target = Target("lxw.xlsx");
    for (auto _ : state) {
        lxw_workbook* wb = workbook_new(target.c_str());
        lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
        for (int r = 0; r < kRows; ++r) {
            for (int c = 0; c < kColumns; c += 2) {
                worksheet_write_number(ws, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c), Number(r, c),
                                       nullptr);
                worksheet_write_string(ws, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c + 1),
                                       Text(r, c + 1).c_str(), nullptr);
            }
        }
        if (workbook_close(wb) != LXW_NO_ERROR) {
            state.SkipWithError("libxlsxwriter did not save");
            return;
        }
    }
    state.counters["cells"] = kRows * kColumns;
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(target));
    std::remove(target.c_str());
}

} // namespace

BENCHMARK(BM_Libxlsxwriter)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SheetwrightXlsx)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SheetwrightXls)->Unit(benchmark::kMillisecond)->Iterations(3);
