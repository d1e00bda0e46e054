#pragma once

// Helpers of the Docwright tests: temporary folders, the python-docx template and read-back, the boxes the
// library shows, and pictures made by ImageMagick.

#include "report/word_report/Docwright.h"

#include <memory>
#include <string>
#include <vector>

namespace report::doctest {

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

// Runs a shell command; its standard output, and its exit status in *status.
std::string Run(const std::string& command, int* status = nullptr);
std::string Quote(const std::string& text);
std::string ReadFile(const std::string& path);

// The template of make_template.py (.docx or .dotx by the name's extension).
void MakeTemplate(const std::string& path);
// What dump_docx.py prints, one line an entry.
std::vector<std::string> Dump(const std::string& docx);
bool Has(const std::vector<std::string>& lines, const std::string& line);
// Lines starting with the prefix.
std::vector<std::string> With(const std::vector<std::string>& lines, const std::string& prefix);

// A picture of the size written by ImageMagick ("png", "jpg", "bmp", "gif").
std::string MakePicture(const TempFolder& dir, const std::string& kind, int width, int height);

// Counts and keeps the boxes the library shows while it lives.
class Boxes {
public:
    Boxes();
    ~Boxes();
    std::vector<std::wstring> texts;
};

// A report object released at the end of the scope.
struct ReportDeleter {
    void operator()(IReport* r) const { DestroyReportObj(r); }
};
using ReportPtr = std::unique_ptr<IReport, ReportDeleter>;

std::wstring W(const std::string& utf8);

} // namespace report::doctest
