#pragma once

// Helpers of the Sheetwright tests: temporary folders, the template, running the read-back peers
// (python3-openpyxl, python3-xlrd, LibreOffice) and making ZIP fixtures.

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace report::test {

// A fresh folder removed with everything in it when the object goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// The template that the build makes into the program folder's Config.
std::string TemplatePath();

// Runs a shell command; its standard output, and its exit status in *status.
std::string Run(const std::string& command, int* status = nullptr);

// What dump_workbook.py prints for the file ("xlsx" or "xls").
std::string Dump(const std::string& kind, const std::string& path);

// Every sheet of the workbook as LibreOffice's CSV export gives it (UTF-8), by sheet name.
std::map<std::string, std::string> SofficeCsv(const std::string& path,
                                              const std::vector<std::string>& sheets);

// A ZIP archive of the given (name, content) entries, names stored exactly as given.
void MakeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries);

// The archive's entries, by name (read with minizip).
std::map<std::string, std::string> ReadZip(const std::string& path);

// UTF-8 text as the writers' wide text.
std::wstring W(const std::string& utf8);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);

// Shell quoting.
std::string Quote(const std::string& text);

} // namespace report::test
