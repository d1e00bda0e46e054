/*
 * Lets the Docwright tests drive outside programs and watch the library's message boxes. Commands
 * go through one popen wrapper that hands back output and exit status; the template, the read-back
 * and the pictures are built on it, with their paths shell-quoted first. The read-back becomes a
 * list of text lines, which tests match whole or by prefix. Message boxes are recorded and
 * answered by an object that installs its own handler and puts the former one back when it is
 * destroyed.
 */
#include "report/word_report/tests/DocTestSupport.h"

#include "compat/office/WordDocument.h"
#include "compat/winmsg/WinMsg.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace report::doctest {

namespace {
// One slot for the whole program, so a second Boxes must not be created while another lives.
compat::winmsg::Asker g_previous;
}

TempFolder::TempFolder()
{
    std::string pattern = (fs::temp_directory_path() / "docwright-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()))
        m_path = pattern;
}

TempFolder::~TempFolder()
{
    std::error_code ec;
    if (!m_path.empty())
        fs::remove_all(m_path, ec);
}

std::string Run(const std::string& command, int* status)
{
    std::string out;
    // The pipe carries standard output only; callers append 2>&1 when they want the error text
    // too.
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        if (status)
            *status = -1;
        return out;
    }
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    int s = ::pclose(pipe);
    // pclose returns a wait status, not the exit code: on Linux an exit with 3 arrives as 768 and
    // is unpacked to 3. A command ended by a signal gives -1.
    if (status)
        *status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    return out;
}

std::string Quote(const std::string& text)
{
    std::string out = "'";
    // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
    // quote and reopens it: it's becomes 'it'\''s'.
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void MakeTemplate(const std::string& path)
{
    int status = 0;
    std::string out = Run("/usr/bin/python3 " + Quote(std::string(DOCWRIGHT_TEST_DIR) + "/make_template.py") +
                              " " + Quote(path) + " 2>&1",
                          &status);
    // A failed ASSERT_EQ leaves this function only; the calling test goes on.
    ASSERT_EQ(status, 0) << out;
}

std::vector<std::string> Dump(const std::string& docx)
{
    int status = 0;
    std::string out = Run("/usr/bin/python3 " + Quote(std::string(DOCWRIGHT_TEST_DIR) + "/dump_docx.py") +
                              " " + Quote(docx) + " 2>&1",
                          &status);
    EXPECT_EQ(status, 0) << out;
    std::vector<std::string> lines;
    std::stringstream in(out);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

bool Has(const std::vector<std::string>& lines, const std::string& line)
{
    for (const std::string& l : lines)
        if (l == line)
            return true;
    return false;
}

std::vector<std::string> With(const std::vector<std::string>& lines, const std::string& prefix)
{
    std::vector<std::string> out;
    // Searching backwards from position 0 can match only at the very start of the line.
    for (const std::string& l : lines)
        if (l.rfind(prefix, 0) == 0)
            out.push_back(l);
    return out;
}

std::string MakePicture(const TempFolder& dir, const std::string& kind, int width, int height)
{
    std::string path = dir / ("pic" + std::to_string(width) + "x" + std::to_string(height) + "." + kind);
    int status = 0;
    // 96 dots to the inch, where the format records a resolution in inches; PNG (in metres) records none.
    std::string density =
        kind == "png" ? " -define png:exclude-chunks=pHYs,date,tIME" : " -density 96 -units PixelsPerInch";
    std::string out = Run("convert -size " + std::to_string(width) + "x" + std::to_string(height) + density +
                              " xc:'#3366cc' " + Quote(path) + " 2>&1",
                          &status);
    EXPECT_EQ(status, 0) << out;
    return path;
}

Boxes::Boxes()
{
    // The handler captures this, so the object must stay in place until its destructor has run.
    g_previous = compat::winmsg::SetAsker([this](const compat::winmsg::Question& q) {
        texts.push_back(q.text);
        return compat::winmsg::IDOK;
    });
}

Boxes::~Boxes()
{
    compat::winmsg::SetAsker(std::move(g_previous));
}

std::wstring W(const std::string& utf8)
{
    return compat::office::FromUtf8(utf8);
}

} // namespace report::doctest
