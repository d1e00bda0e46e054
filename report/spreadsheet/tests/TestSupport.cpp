#include "report/spreadsheet/tests/TestSupport.h"

#include "base/ProgramFolder.h"
#include "base/TextConvert.h"

#include <gtest/gtest.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace report::test {

TempFolder::TempFolder()
{
    std::string pattern = (fs::temp_directory_path() / "sheetwright-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()))
        m_path = pattern;
}

TempFolder::~TempFolder()
{
    std::error_code ec;
    if (!m_path.empty())
        fs::remove_all(m_path, ec);
}

std::string TemplatePath()
{
    return Utility::GetProgramFolder() + "/Config/template.xlsx";
}

std::string Quote(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

std::string Run(const std::string& command, int* status)
{
    struct Closer {
        int* rc;
        void operator()(std::FILE* f) const
        {
            int s = ::pclose(f);
            if (rc)
                *rc = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
        }
    };
    std::string out;
    {
        std::unique_ptr<std::FILE, Closer> pipe(::popen(command.c_str(), "r"), Closer{status});
        if (!pipe) {
            if (status)
                *status = -1;
            return out;
        }
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, pipe.get())) > 0)
            out.append(buf, n);
    }
    return out;
}

std::string Dump(const std::string& kind, const std::string& path)
{
    int status = 0;
    std::string out =
        Run("/usr/bin/python3 " + Quote(std::string(SHEETWRIGHT_TEST_DIR) + "/dump_workbook.py") + " " +
                kind + " " + Quote(path) + " 2>&1",
            &status);
    EXPECT_EQ(status, 0) << out;
    return out;
}

std::map<std::string, std::string> SofficeCsv(const std::string& path, const std::vector<std::string>& sheets)
{
    TempFolder work;
    // A profile folder of its own, so that conversions running in parallel never share one. The last
    // filter token -1 exports every sheet, to <name>-<sheet>.csv; 76 is UTF-8.
    std::string command =
        "cd " + Quote(work.Path()) + " && HOME=" + Quote(work.Path()) +
        " soffice --headless --norestore -env:UserInstallation=file://" + work.Path() +
        "/profile --convert-to " +
        Quote("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1") +
        " --outdir " + Quote(work.Path()) + " " + Quote(path) + " 2>&1";
    int status = 0;
    std::string log = Run(command, &status);
    EXPECT_EQ(status, 0) << log;
    std::map<std::string, std::string> result;
    std::string stem = fs::path(path).stem().string();
    for (const std::string& sheet : sheets) {
        std::string file = work / (stem + "-" + sheet + ".csv");
        if (fs::exists(file))
            result[sheet] = ReadFile(file);
        else if (sheets.size() == 1 && fs::exists(work / (stem + ".csv")))
            result[sheet] = ReadFile(work / (stem + ".csv"));
    }
    EXPECT_EQ(result.size(), sheets.size()) << log;
    return result;
}

void MakeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries)
{
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    for (const auto& [name, content] : entries) {
        zip_fileinfo info{};
        ASSERT_EQ(zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                        Z_BEST_SPEED, 0),
                  ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(zip, content.data(), static_cast<unsigned>(content.size())), ZIP_OK);
        ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
    }
    ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

std::map<std::string, std::string> ReadZip(const std::string& path)
{
    std::map<std::string, std::string> out;
    unzFile zip = unzOpen64(path.c_str());
    EXPECT_NE(zip, nullptr) << path;
    if (!zip)
        return out;
    for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
        char name[1024] = {};
        unz_file_info64 info{};
        unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0);
        std::string content(static_cast<std::size_t>(info.uncompressed_size), '\0');
        unzOpenCurrentFile(zip);
        if (!content.empty())
            unzReadCurrentFile(zip, content.data(), static_cast<unsigned>(content.size()));
        EXPECT_EQ(unzCloseCurrentFile(zip), UNZ_OK) << name;
        out[name] = content;
    }
    unzClose(zip);
    return out;
}

std::wstring W(const std::string& utf8)
{
    return Utility::stringToWstring(utf8);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

} // namespace report::test
