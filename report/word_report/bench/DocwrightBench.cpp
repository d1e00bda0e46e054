// A 300-page report (per page a heading, a 12 x 5 table written cell by cell with a shaded first row, a
// picture and a page break) written and saved through Docwright, beside packing the very parts of the saved
// package with minizip alone in the same run. The goal is the whole report within 2x of the plain packing.
#include "compat/package/FolderPacker.h"
#include "report/word_report/Docwright.h"

#include <benchmark/benchmark.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Each report holds 300 x 12 x 5 = 18,000 cells, each written by its own SetCellText call, so
// changing any of these scales the timed work.
constexpr int kPages = 300;
constexpr int kRows = 12;
constexpr int kColumns = 5;

// The run's files, removed when the program ends.
struct WorkFolder {
    std::string path = compat::package::MakeUniqueTempFolder("docwright-bench");
    ~WorkFolder() { compat::package::DeleteFolderTree(path); }
};

const std::string& Work()
{
    // The folder is made on the first call and shared by both benchmarks; as a function-local
    // static it is deleted at program exit, after the last use of the files in it.
    static const WorkFolder folder;
    return folder.path;
}

// Widens byte by byte, which is right for ASCII only; the paths passed here must not hold
// multi-byte characters.
std::wstring Wide(const std::string& s)
{
    return std::wstring(s.begin(), s.end());
}

// Appends one PNG chunk: big-endian data length, four-letter type, data, then the CRC. The type
// must have at least four characters.
void Chunk(std::vector<unsigned char>& png, const char* type, const std::vector<unsigned char>& data)
{
    auto be32 = [&](std::uint32_t v) {
        for (int s = 24; s >= 0; s -= 8)
            png.push_back(static_cast<unsigned char>(v >> s));
    };
    be32(static_cast<std::uint32_t>(data.size()));
    // Taken after the length field, because a PNG chunk's CRC covers the type and the data but not
    // the length.
    std::size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    be32(static_cast<std::uint32_t>(crc32(0, png.data() + start, static_cast<uInt>(png.size() - start))));
}

// A 400 x 200 picture of a ramp: about 5 kB.
const std::string& Picture()
{
    // Drawn and written once, on the first call; later reports reuse the file, so only the first
    // WriteReport bears that cost.
    static const std::string path = [] {
        std::vector<unsigned char> raw;
        for (int y = 0; y < 200; ++y) {
            // Every PNG scanline starts with a filter byte; 0 means the pixels follow unfiltered.
            raw.push_back(0);
            for (int x = 0; x < 400; ++x) {
                // Red rises from 0 at x = 0 to 254 at x = 399 (399 * 255 / 400 in integers).
                raw.push_back(static_cast<unsigned char>(x * 255 / 400));
                raw.push_back(static_cast<unsigned char>(y));
                raw.push_back(0x80);
            }
        }
        // The buffer gets the worst-case size first; compress then sets size to the bytes really
        // written, and the resize below trims the rest.
        uLongf size = compressBound(static_cast<uLong>(raw.size()));
        std::vector<unsigned char> z(size);
        compress(z.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
        z.resize(size);
        std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
        // Width 0, 0, 1, 144 is 1 * 256 + 144 = 400 and height is 200, matching the loops above; 8
        // and 2 mean 8-bit RGB.
        Chunk(png, "IHDR", {0, 0, 1, 144, 0, 0, 0, 200, 8, 2, 0, 0, 0});
        Chunk(png, "IDAT", z);
        Chunk(png, "IEND", {});
        std::string p = Work() + "/ramp.png";
        // The temporary stream is destroyed at the end of this statement, so the file is flushed
        // and closed before its path is returned.
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        return p;
    }();
    return path;
}

void WriteReport(const std::string& target)
{
    report::IReport* r = CreateReportObj(L"");
    const std::wstring picture = Wide(Picture());
    for (int page = 0; page < kPages; ++page) {
        r->SetFontSize(14);
        r->SetFontBold(true);
        r->WriteParagraph(L"Result block " + std::to_wstring(page + 1), 1);
        r->SetFontBold(false);
        report::ReportTable* t = r->AddTable(kRows, kColumns, 1);
        r->SetTableAlignment(t, 1);
        // Rows and columns count from 1. The first cell of page 0 reads 11.125, the last cell of
        // page 299 reads 299125.125.
        for (int row = 1; row <= kRows; ++row)
            for (int c = 1; c <= kColumns; ++c)
                r->SetCellText(t, row, c, std::to_wstring(page * 1000 + row * 10 + c) + L".125", false,
                               row == 1);
        r->SetTableRowColor(t, 1, 12566463);
        r->MoveToEnd();
        r->InsertPicture(picture);
        r->InsertPageBreak();
    }
    r->SetHeaderText(L"Benchmark report", 9);
    r->InsertPageNumbers(false);
    r->SaveAsDocument(Wide(target));
    DestroyReportObj(r);
}

void BM_Docwright300PageReport(benchmark::State& state)
{
    const std::string target = Work() + "/report.docx";
    for (auto _ : state)
        WriteReport(target);
    // Read after the loop, so it is not timed; file_size throws if no report was saved.
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(target));
}
BENCHMARK(BM_Docwright300PageReport)->Unit(benchmark::kMillisecond);

// The parts of the saved report, packed again with minizip's own calls (deflate, default level).
void BM_MinizipPackingTheSameParts(benchmark::State& state)
{
    const std::string source = Work() + "/report.docx";
    // When a filter runs this benchmark alone, the report is written here, outside the timing.
    if (!std::filesystem::exists(source))
        WriteReport(source);
    // All parts are unpacked into memory first, so the timed loop measures packing without reading
    // the source.
    std::vector<std::pair<std::string, std::string>> parts;
    unzFile in = unzOpen64(source.c_str());
    for (int rc = unzGoToFirstFile(in); rc == UNZ_OK; rc = unzGoToNextFile(in)) {
        // The zeroed buffer and the size less one keep the name terminated even if it is cut at
        // 511 characters.
        char name[512] = {};
        unz_file_info64 info{};
        unzGetCurrentFileInfo64(in, &info, name, sizeof name - 1, nullptr, 0, nullptr, 0);
        std::string data(info.uncompressed_size, '\0');
        unzOpenCurrentFile(in);
        unzReadCurrentFile(in, data.data(), static_cast<unsigned>(data.size()));
        unzCloseCurrentFile(in);
        parts.emplace_back(name, std::move(data));
    }
    unzClose(in);
    const std::string target = Work() + "/plain.zip";
    for (auto _ : state) {
        zipFile out = zipOpen64(target.c_str(), APPEND_STATUS_CREATE);
        for (const auto& [name, data] : parts) {
            zip_fileinfo info{};
            zipOpenNewFileInZip64(out, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                  Z_DEFAULT_COMPRESSION, 0);
            zipWriteInFileInZip(out, data.data(), static_cast<unsigned>(data.size()));
            zipCloseFileInZip(out);
        }
        // Writes the central directory, without which the archive is incomplete, so it belongs in
        // the timed work.
        zipClose(out, nullptr);
    }
    state.counters["parts"] = static_cast<double>(parts.size());
}
BENCHMARK(BM_MinizipPackingTheSameParts)->Unit(benchmark::kMillisecond);

} // namespace
