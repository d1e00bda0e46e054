// Workbooks from outside, opened for automation: the bytes are read as an .xlsx into the in-memory
// workbook (unpacked with the package layer's limits, the parts parsed with pugixml), and a workbook that
// reads is saved again and read back, so that whatever the reader accepts the writer can carry.
#include "report/spreadsheet/workbook/Workbook.h"
#include "base/bytes/ScratchFolder.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

const std::string& WorkFolder()
{
    static const std::string folder = bytes::MakeScratchFolder("workbook-fuzz");
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input = WorkFolder() + "/input.xlsx";
    if (!bytes::WriteScratchFile(input, data, size))
        return 0;
    report::book::Workbook book;
    std::string error;
    if (report::book::ReadXlsx(input, book, &error)) {
        for (const auto& sheet : book.Sheets())
            for (const auto& [at, cell] : sheet.Cells())
                (void)sheet.Find(at.first, at.second);
        const std::string output = WorkFolder() + "/output.xlsx";
        if (book.Save(output, &error)) {
            report::book::Workbook again;
            (void)report::book::ReadXlsx(output, again, &error);
        }
        std::remove(output.c_str());
    }
    return 0;
}
