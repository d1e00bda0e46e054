// The summary template made at build time, filled as a unit's summary is: every value lands at its own
// bookmark (python-docx reads each back once, the verdict in its colour), the logo goes in as a picture,
// and the filled document previews as a page with text on it.

#include "compat/ui/docpreview/CFramerControl.h"
#include "report/word_report/Docwright.h"

#include "tests/support/OffscreenQt.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPdfDocument>
#include <QTemporaryDir>
#include <QWidget>

#include <cctype>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

// Writes a set of marker values, a verdict and a logo into the summary template through the report
// object, then checks the saved document in two independent ways. A Python script prints the
// document's text, which is searched for the markers, and the preview control opens the same file
// and renders its first page. One list of bookmark names drives both the filling and the checking,
// so a name added there is covered on both sides. The document has to be saved before either
// reader starts, because both work from the path on disk.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions()
{
    // Qt's PDF view keeps its scroller and renderer thread to the end; ctest passes the tests only the
    // first sanitizer setting, so the suppressions file alone does not reach them.
    return "leak:libQt6\n";
}

namespace {

// The pointer exists so that its initialiser runs before main and registers the environment ahead
// of the tests. GoogleTest takes ownership of the object, so it must not be deleted here.
const auto* const kEnvironment =
    testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("OvertoniaTemplateTests"));

// The bookmarks a unit's summary fills, typed from the summary's description, not from the template maker.
const char* const kBookmarks[] = {"labName",
                                  "labPosition",
                                  "person",
                                  "devName",
                                  "lightSensor",
                                  "temperature",
                                  "airSpeed",
                                  "time",
                                  "mdevName",
                                  "mdevSerialNumber",
                                  "mdevManufacturer",
                                  "wiring",
                                  "element",
                                  "VolRange",
                                  "ClassType",
                                  "CurrentRange",
                                  "PowerLimit",
                                  "TestDuration",
                                  "FundCurAverage",
                                  "VoltageRate",
                                  "THC",
                                  "POHCLimit",
                                  "POHCMax",
                                  "P",
                                  "Q",
                                  "S",
                                  "DIN",
                                  "THDC",
                                  "THDV",
                                  "TDD",
                                  "PWHD",
                                  "THD_IND",
                                  "THD_CMP",
                                  "voltage_user",
                                  "voltage_test",
                                  "RatePower_user",
                                  "RatePower_test",
                                  "FundCur_user",
                                  "FundCur_test",
                                  "PF_user",
                                  "PF_test",
                                  "note1",
                                  "note2",
                                  "note3",
                                  "note4",
                                  "note5",
                                  "note6",
                                  "note7",
                                  "note8"};

// Runs the command through the shell and returns its standard output, one entry per line without
// the newline. A pipe that cannot be opened gives an empty list, and the exit status is not passed
// on, so callers have to check the output itself.
std::vector<std::string> Lines(const std::string& command)
{
    std::vector<std::string> lines;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return lines;
    char buffer[4096];
    // fgets stops at a newline or after 4095 characters, so a longer line would arrive as several
    // entries.
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        std::string line(buffer);
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        lines.push_back(line);
    }
    ::pclose(pipe);
    return lines;
}

TEST(SummaryTemplate, EveryBookmarkTakesItsValueAndTheDocumentPreviews)
{
    // Declared first and so destroyed last: the folder and its files outlast the preview control
    // that opens the document.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string logo = dir.path().toStdString() + "/logo.png";
    QImage picture(120, 40, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    ASSERT_TRUE(picture.save(QString::fromStdString(logo)));

    report::IReport* report = CreateReportObj(QStringLiteral(OVERTONIA_SUMMARY_TEMPLATE).toStdWString());
    ASSERT_NE(report, nullptr);
    for (const char* name : kBookmarks)
        report->SetBookmarkText(QString::fromLatin1(name).toStdWString(),
                                QStringLiteral("值-%1").arg(QString::fromLatin1(name)).toStdWString(), 0);
    // This value carries no "值-" marker, so it stays out of the count below and is checked on its
    // own. The colour 255 is 0x0000FF with red in the low byte, which reads back as FF0000.
    report->SetBookmarkText(L"resultName", L"失败", 255);
    EXPECT_TRUE(report->InsertPictureAtBookmark(L"LogPic", QString::fromStdString(logo).toStdWString()));
    const std::string out = dir.path().toStdString() + "/summary_单元1.docx";
    report->SaveAsDocument(QString::fromStdString(out).toStdWString());
    DestroyReportObj(report);

    const std::vector<std::string> lines = Lines("/usr/bin/python3 " OVERTONIA_READ_SUMMARY " '" + out + "'");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "inline 1");
    std::map<std::string, int> seen;
    bool verdict = false;
    for (const std::string& line : lines) {
        // The text stands before the tab and the colour after it; a line without a tab is taken
        // whole.
        const std::string text = line.substr(0, line.find('\t'));
        const std::string prefix = "值-";
        // One line may hold several values. The whole name is read up to the first character that
        // is no letter, digit or underscore, because "P" also begins "PWHD" and "PF_user":
        // "值-PF_user" counts under "PF_user" and leaves "P" alone.
        for (std::size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at + 1)) {
            std::size_t end = at + prefix.size();
            while (end < text.size() &&
                   (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_'))
                ++end;
            ++seen[text.substr(at + prefix.size(), end - at - prefix.size())];
        }
        // The verdict stands after its label, in red.
        if (text.find("失败") != std::string::npos) {
            verdict = true;
            EXPECT_NE(text.find("测试结论"), std::string::npos) << text;
            EXPECT_EQ(line.substr(line.find('\t') + 1), "FF0000") << line;
        }
    }
    // Without this, a missing verdict would pass, since the checks inside the loop would not run.
    EXPECT_TRUE(verdict);
    for (const char* name : kBookmarks)
        EXPECT_EQ(seen[name], 1) << name;
    // The lookups above insert a zero for a missing name, so by now every listed name is in the
    // map, and a larger size means that an unlisted name was read.
    EXPECT_EQ(seen.size(), std::size(kBookmarks));

    // LibreOffice reads the filled summary: the preview shows its page.
    QWidget parent;
    parent.resize(600, 800);
    compat::ui::CFramerControl control;
    bool open = false;
    ASSERT_TRUE(compat::ui::ShowDocument(control, &parent, QString::fromStdString(out), open))
        << control.ErrorText().toStdString();
    ASSERT_NE(control.Document(), nullptr);
    // A failed render gives a null image of zero size; the loops then count nothing and the last
    // check fails.
    const QImage page = control.Document()->render(0, QSize(595, 842));
    int dark = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            dark += qGray(page.pixel(x, y)) < 128 ? 1 : 0;
    EXPECT_GT(dark, 2000);
}

} // namespace
