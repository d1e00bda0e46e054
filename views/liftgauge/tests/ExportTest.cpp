// The certificate's export and preview offscreen: both kinds under one base name (read back with
// python-docx), only the colour file offered for opening, a typed extension kept, each failure named with
// its kind's text before the success question, certificates not ready said before any file question, and
// the preview opening a document only for a mode it does not show yet.
#include "compat/ui/docpreview/CFramerControl.h"
#include "compat/winmsg/WinMsg.h"
#include "compat/winmsg/qt/QtWindow.h"
#include "report/word_report/Docwright.h"
#include "tests/support/CommandOutput.h"
#include "tests/support/OffscreenQt.h"
#include "views/liftgauge/LiftExport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
namespace wm = compat::winmsg;
using namespace liftgauge;

// Qt's PDF view (the preview) leaks its scroller's gesture registration and its renderer's thread until the
// process ends; the suppressions file names them too, but ctest hands the tests only the first of the
// sanitizer settings.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions()
{
    // A leak is left out of the report when a libQt6 name appears in its stack, so memory of our
    // own that is allocated beneath a Qt call goes unreported too.
    return "leak:libQt6\n";
}

namespace {

// GoogleTest takes ownership of the environment, so nothing here deletes it. The pointer exists to
// make the registration run during static initialisation, before the tests start.
const auto* const kQt =
    testing::AddGlobalTestEnvironment(new support::OffscreenQt<wm::QtMessageLayer>("LiftgaugeExportTests"));

std::string ReadCertificate(const fs::path& document)
{
    // The command is a shell line: the script's path goes in bare and must hold no spaces, while
    // the document and the picture folder stand in single quotes and must hold none themselves.
    // The folder made in SetUp meets that.
    const std::string command = std::string("/usr/bin/python3 ") + LIFT_READ_CERTIFICATE + " '" +
                                document.string() + "' '" + LIFT_STAGE + "/skin/EnergyLevel/'";
    return support::CommandOutput(command);
}

class LiftExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the folder's final name over the six X's, so this has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/lift-export-XXXXXX";
        ASSERT_TRUE(::mkdtemp(pattern));
        root = pattern;
        const fs::path stage = LIFT_STAGE;
        // Templates and pictures are read from the stage, but the cache lies under the test's own
        // folder, so TearDown clears it away with the exports.
        certificates = std::make_unique<Certificates>(
            Certificates::Paths{(stage / "Config/IEC61000/LiftsEnergyEfficiency.dotx").string(),
                                (stage / "Config/IEC61000/LiftsEnergyEfficiencyRaw.dotx").string(),
                                (stage / "skin/EnergyLevel/").string(), (root / "cache").string()});
        // Every box is kept as "caption: text" in the order shown. A yes/no box gets the answer
        // member as it stands at that moment, so a test can change it between two exports; other
        // boxes get OK.
        previousAsker = wm::SetAsker([this](const wm::Question& q) {
            boxes.push_back(q.caption + L": " + q.text);
            return q.type & wm::MB_YESNO ? answer : wm::IDOK;
        });
        // The file question is answered at once with base as the single chosen path. The count
        // lets a test prove that no question was asked.
        previousFiles = wm::SetFileAsker([this](const wm::FileQuestion& q) {
            ++fileQuestions;
            filter = q.filter;
            return std::vector<std::wstring>{base};
        });
        // Returning true tells the caller that the document was opened, though no program is
        // started.
        previousOpener = wm::SetDocumentOpener([this](const std::wstring& path) {
            opened.push_back(path);
            return true;
        });
    }
    void TearDown() override
    {
        // The three handlers capture this fixture, so the earlier ones must be back before it is
        // destroyed, or a later box would call into a dead object.
        wm::SetAsker(previousAsker);
        wm::SetFileAsker(previousFiles);
        wm::SetDocumentOpener(previousOpener);
        // The certificates go before the folder that holds their cache.
        certificates.reset();
        fs::remove_all(root);
    }
    void Evaluate()
    {
        // The analysis has to succeed before Generate, which takes its results with the same
        // settings. A failed ASSERT leaves this helper but not the test that called it.
        LIFT_TEST_SETTINGS s;
        s.energyMode = 1;
        ASSERT_TRUE(analysis.Evaluate(s));
        certificates->Generate(analysis, s);
        ASSERT_TRUE(certificates->IsReady());
    }
    void Tick(CExportOption& options, bool colour, bool mono)
    {
        // The buttons are found by object name, 10092 for colour and 10093 for black and white.
        // setChecked emits toggled but not clicked.
        options.findChild<QAbstractButton*>(QStringLiteral("10092"))->setChecked(colour);
        options.findChild<QAbstractButton*>(QStringLiteral("10093"))->setChecked(mono);
    }

    fs::path root;
    std::unique_ptr<Certificates> certificates;
    CLiftEEAnalysis analysis;
    wm::Asker previousAsker;
    wm::FileAsker previousFiles;
    wm::DocumentOpener previousOpener;
    std::vector<std::wstring> boxes, opened;
    std::wstring base, filter;
    int fileQuestions = 0;
    int answer = wm::IDYES;
};

} // namespace

TEST_F(LiftExportTest, BothKindsAreWrittenUnderTheBaseNameAndTheColourOneIsOffered)
{
    Evaluate();
    base = (root / "cert").wstring();
    CExportOption options;
    options.SetCertificates(certificates.get());
    Tick(options, true, true);
    options.ExportCertificates();
    // A result of 0 from rfind with position 0 means the filter starts with this name; what
    // follows it is left open.
    EXPECT_EQ(filter.rfind(L"能效证书", 0), 0u);
    EXPECT_EQ(boxes, (std::vector<std::wstring>{L"导出: 导出证书成功,现在是否需要打开？"}));
    EXPECT_EQ(opened, (std::vector<std::wstring>{(root / "cert_clr.docx").wstring()}));
    for (const char* name : {"cert_clr.docx", "cert_wb.docx"}) {
        SCOPED_TRACE(name);
        const std::string read = ReadCertificate(root / name);
        EXPECT_NE(read.find("NominalLoad=630.00 kg"), std::string::npos) << read;
        EXPECT_NE(read.find("YearDemand=643.13 kWh"), std::string::npos) << read;
        EXPECT_NE(read.find("picture B"), std::string::npos) << read;
    }
    // Black and white alone is offered itself; "No" opens nothing; a typed extension stays.
    boxes.clear();
    opened.clear();
    // The suffix is added to the whole typed name, so mono.doc becomes mono.doc_wb.docx and not
    // mono_wb.docx.
    base = (root / "mono.doc").wstring();
    Tick(options, false, true);
    options.ExportCertificates();
    EXPECT_TRUE(fs::is_regular_file(root / "mono.doc_wb.docx"));
    EXPECT_FALSE(fs::exists(root / "mono.doc_clr.docx"));
    EXPECT_EQ(opened, (std::vector<std::wstring>{(root / "mono.doc_wb.docx").wstring()}));
    answer = wm::IDNO;
    opened.clear();
    options.ExportCertificates();
    EXPECT_TRUE(opened.empty());
}

TEST_F(LiftExportTest, EachFailureIsNamedWithItsKindAndNothingIsOffered)
{
    Evaluate();
    base = (root / "cert").wstring();
    struct Case {
        const char* name;
        bool colour, mono;
        std::string refused; // the source the report maker cannot open, or "save" for a failing save
        std::wstring box;
    };
    // With both kinds ticked, the first two cases refuse one source each, so the box must name the
    // refused kind and not simply the first one ticked.
    const Case cases[] = {
        {"colour cannot be opened", true, true, "colour", L"导出: 导出彩色证书失败！"},
        {"black and white cannot be opened", true, true, "mono", L"导出: 导出黑白证书失败！"},
        {"a save that writes nothing", false, true, "save", L"导出: 导出黑白证书失败！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        opened.clear();
        for (const char* f : {"cert_clr.docx", "cert_wb.docx"})
            fs::remove(root / f);
        CExportOption options;
        options.SetCertificates(certificates.get());
        // The real maker still opens whatever a case does not refuse, and its destroy goes along
        // unchanged because the reports it has to release are the real maker's own.
        const Certificates::ReportMaker real = Certificates::DocwrightMaker();
        const std::string colourPath = certificates->GetColourCopyPath();
        options.SetReportMaker(
            {[&](const std::wstring& path) -> report::IReport* {
                 // The path arrives as wide text and the copy's path is a narrow string, so it is
                 // turned into UTF-8 before the two are compared.
                 const bool isColour = QString::fromStdWString(path).toStdString() == colourPath;
                 if ((c.refused == "colour" && isColour) || (c.refused == "mono" && !isColour))
                     return nullptr;
                 return real.create(path);
             },
             real.destroy});
        // The source opens normally here; the save fails because its folder does not exist.
        if (c.refused == "save")
            base = (root / "missing-folder" / "cert").wstring();
        Tick(options, c.colour, c.mono);
        options.ExportCertificates();
        // Docwright says itself why a save failed; ours names the kind last, and no success follows.
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes.back(), c.box);
        EXPECT_EQ(std::count(boxes.begin(), boxes.end(), L"导出: 导出证书成功,现在是否需要打开？"), 0);
        EXPECT_TRUE(opened.empty());
        // base belongs to the fixture and outlasts the loop's round, so the missing folder must
        // not carry over to a case that follows.
        base = (root / "cert").wstring();
    }
}

TEST_F(LiftExportTest, CertificatesNotReadyAreSaidBeforeAnyFileQuestion)
{
    // Deduction turns both literals into const wchar_t*, which gives the two tuples the one type a
    // braced list needs.
    for (const auto& [colour, mono, box] : {std::tuple{true, true, L"导出: 导出彩色证书失败！"},
                                            std::tuple{false, true, L"导出: 导出黑白证书失败！"}}) {
        boxes.clear();
        CExportOption options;
        options.SetCertificates(certificates.get());
        Tick(options, colour, mono);
        options.ExportCertificates();
        // Evaluate was not called, so nothing is ready. With both kinds ticked there is still a
        // single box, the colour one: the export stops at the first failure.
        EXPECT_EQ(boxes, (std::vector<std::wstring>{box}));
    }
    EXPECT_EQ(fileQuestions, 0);
    // No kind ticked.
    boxes.clear();
    // Fresh options have neither kind ticked. The certificates are still not ready, yet the box
    // asks for a kind, so the ticks are checked first.
    CExportOption options;
    options.SetCertificates(certificates.get());
    options.ExportCertificates();
    EXPECT_EQ(boxes, (std::vector<std::wstring>{L"导出类型: 请选择需要导出的报表类型！"}));
}

TEST_F(LiftExportTest, ThePreviewOpensADocumentOnlyForAModeItDoesNotShow)
{
    Evaluate();
    CSummaryPreview preview;
    // No options dialog is needed, as this test does not export.
    preview.Init(certificates.get(), nullptr);
    preview.show();
    ASSERT_TRUE(preview.CreateFramer());
    preview.ShowDocument(0);
    EXPECT_EQ(preview.Loads(), 1);
    ASSERT_NE(preview.Framer().Document(), nullptr) << preview.Framer().ErrorText().toStdString();
    // Mode 0 is already shown, so the count stays at 1; going to mode 1 makes it 2, and asking for
    // mode 1 again leaves it at 2.
    preview.OnModeChanged(0);
    EXPECT_EQ(preview.Loads(), 1);
    preview.OnModeChanged(1);
    EXPECT_EQ(preview.Loads(), 2);
    EXPECT_EQ(preview.Mode(), 1);
    preview.OnModeChanged(1);
    EXPECT_EQ(preview.Loads(), 2);
    preview.OnClosePreview();
    EXPECT_EQ(preview.Framer().GetSafeHwnd(), nullptr);
}

// The preview's export button exports what the options dialog has ticked, whatever the preview shows.
TEST_F(LiftExportTest, ThePreviewExportsTheKindsTickedInTheOptions)
{
    Evaluate();
    base = (root / "shown").wstring();
    // Declared before the preview, which is given its address, so the options outlive it.
    CExportOption options;
    options.SetCertificates(certificates.get());
    Tick(options, false, true);
    CSummaryPreview preview;
    preview.Init(certificates.get(), &options);
    preview.show();
    ASSERT_TRUE(preview.CreateFramer());
    preview.ShowDocument(0);
    ASSERT_EQ(preview.Mode(), 0); // the colour one is shown
    answer = wm::IDNO;
    // The click runs the whole export before it returns, so the files and boxes can be checked
    // straight after it.
    preview.findChild<QAbstractButton*>(QStringLiteral("10094"))->click();
    EXPECT_TRUE(fs::is_regular_file(root / "shown_wb.docx"));
    EXPECT_FALSE(fs::exists(root / "shown_clr.docx"));
    EXPECT_EQ(boxes, (std::vector<std::wstring>{L"导出: 导出证书成功,现在是否需要打开？"}));
    preview.OnClosePreview();
}
