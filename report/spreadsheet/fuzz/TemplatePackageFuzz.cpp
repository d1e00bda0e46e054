// Template packages from outside: the bytes are unpacked (ZIP through minizip, with the name and size
// checks) and the parts parsed (tinyxml), then one text and one number are written and the package
// packed again.
#include "report/spreadsheet/file/XlsxReporter.h"
#include "base/bytes/ScratchFolder.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

const std::string& WorkFolder()
{
    static const std::string folder = bytes::MakeScratchFolder("sheetwright-fuzz");
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input = WorkFolder() + "/input.xlsx";
    if (!bytes::WriteScratchFile(input, data, size))
        return 0;
    report::CXlsxReporter reporter;
    if (reporter.Open(std::wstring(input.begin(), input.end())) == 1) {
        reporter.SetText(0, 0, 0, L"fuzz");
        reporter.SetNumber(0, 1, 1, 1.5);
        reporter.SetStyle(0, 2, 2, 1);
        reporter.RenameSheet(0, L"name");
        const std::string output = WorkFolder() + "/output.xlsx";
        reporter.SaveAs(std::wstring(output.begin(), output.end()));
        std::remove(output.c_str());
    }
    return 0;
}
