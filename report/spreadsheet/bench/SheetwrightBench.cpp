// One million cells (50000 rows of 10 numbers and 10 texts) written through Sheetwright's front with the
// .xlsx and the .xls writer, beside Debian's libxlsxwriter writing the same cells. The goals are the .xlsx
// writer within 1.2 times libxlsxwriter and the .xls writer under half of it.
//
// BM_SideBySide writes the three in turn, once each per round, so that a machine growing busier weighs on
// all alike; its counters are each writer's time over libxlsxwriter's. Five rounds:
//   SheetwrightBench --benchmark_filter=SideBySide   (run from the program folder)
#include "base/ProgramFolder.h"
#include "report/spreadsheet/Sheetwright.h"

#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <chrono>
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

using Clock = std::chrono::steady_clock;

// Writes the cells through Sheetwright's front with the writer `kind` (1 .xlsx, 0 .xls); empty, or why not.
std::string WriteThroughSheetwright(int kind, const std::string& target)
{
    const std::wstring templ =
        std::filesystem::path(Utility::GetProgramFolder() + "/Config/template.xlsx").wstring();
    void* p = nullptr;
    if (Create_Object(5, &p) != 1)
        return "no library object";
    auto* io = static_cast<report::IIO*>(p);
    io->SelectWriter(kind);
    if (io->Open(templ) != 1) {
        Delete_Object();
        return "the template does not open (run from the program folder)";
    }
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; c += 2) {
            io->SetCellNumber(r, c, Number(r, c));
            io->SetCellText(r, c + 1, WideText(r, c + 1));
        }
    }
    int saved = io->SaveAs(std::filesystem::path(target).wstring());
    Delete_Object();
    return saved == 1 ? std::string() : "the workbook was not saved";
}

std::string WriteThroughLibxlsxwriter(const std::string& target)
{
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
    return workbook_close(wb) == LXW_NO_ERROR ? std::string() : "libxlsxwriter did not save";
}

template <typename Write> void Alone(benchmark::State& state, const char* name, Write write)
{
    const std::string target = Target(name);
    for (auto _ : state) {
        std::string why = write(target);
        if (!why.empty()) {
            state.SkipWithError(why.c_str());
            return;
        }
    }
    state.counters["cells"] = kRows * kColumns;
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(target));
    std::remove(target.c_str());
}

void BM_SheetwrightXlsx(benchmark::State& state)
{
    Alone(state, "x.xlsx", [](const std::string& t) { return WriteThroughSheetwright(1, t); });
}

void BM_SheetwrightXls(benchmark::State& state)
{
    Alone(state, "x.xls", [](const std::string& t) { return WriteThroughSheetwright(0, t); });
}

void BM_Libxlsxwriter(benchmark::State& state)
{
    Alone(state, "lxw.xlsx", WriteThroughLibxlsxwriter);
}

void BM_SideBySide(benchmark::State& state)
{
    const std::string floorFile = Target("side-lxw.xlsx"), xlsxFile = Target("side-x.xlsx"),
                      xlsFile = Target("side-x.xls");
    Clock::duration floorTime{}, xlsxTime{}, xlsTime{};
    for (auto _ : state) {
        auto t0 = Clock::now();
        std::string why = WriteThroughLibxlsxwriter(floorFile);
        auto t1 = Clock::now();
        if (why.empty())
            why = WriteThroughSheetwright(1, xlsxFile);
        auto t2 = Clock::now();
        if (why.empty())
            why = WriteThroughSheetwright(0, xlsFile);
        auto t3 = Clock::now();
        if (!why.empty()) {
            state.SkipWithError(why.c_str());
            return;
        }
        floorTime += t1 - t0;
        xlsxTime += t2 - t1;
        xlsTime += t3 - t2;
    }
    const double rounds = static_cast<double>(state.iterations());
    state.counters["lxw_ms"] = std::chrono::duration<double, std::milli>(floorTime).count() / rounds;
    state.counters["xlsx_ratio"] =
        std::chrono::duration<double>(xlsxTime) / std::chrono::duration<double>(floorTime);
    state.counters["xls_ratio"] =
        std::chrono::duration<double>(xlsTime) / std::chrono::duration<double>(floorTime);
    for (const std::string& f : {floorFile, xlsxFile, xlsFile})
        std::remove(f.c_str());
}

} // namespace

BENCHMARK(BM_Libxlsxwriter)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SheetwrightXlsx)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SheetwrightXls)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SideBySide)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
