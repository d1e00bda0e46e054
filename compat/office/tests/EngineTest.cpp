// The document engine's own rules: picture headers, packages it refuses, and the selection's moves one by
// one (read back as the document's text).
#include "compat/office/WordDocument.h"
#include "compat/package/FolderPacker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace compat::office;
namespace fs = std::filesystem;

namespace {

struct Folder {
    std::string path = compat::package::MakeUniqueTempFolder("docwright-engine-test");
    ~Folder() { compat::package::DeleteFolderTree(path); }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
};

void Write(const std::string& path, const std::string& text)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<std::uint8_t> out;
    for (int v : values)
        out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

TEST(ImageHeaders, KindAndSizeFromTheFirstBytes)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool ok;
        const char* extension;
        std::uint32_t width;
        std::uint32_t height;
    };
    const Case cases[] = {
        {"png", Bytes({0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0,
                       0,    1,   44,  0,   0,  0,  77, 8,  2, 0, 0, 0,  0,   0,   0,   0}),
         true, "png", 300, 77},
        {"png cut short", Bytes({0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0}),
         false, "", 0, 0},
        {"png of no width", Bytes({0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0,
                                   0,    0,   0,   0,   0,  0,  77, 8,  2, 0, 0, 0,  0,   0,   0,   0}),
         false, "", 0, 0},
        {"gif", Bytes({'G', 'I', 'F', '8', '9', 'a', 0x40, 0x01, 0xF0, 0x00}), true, "gif", 320, 240},
        {"gif of no size", Bytes({'G', 'I', 'F', '8', '7', 'a', 0, 0, 5, 0}), false, "", 0, 0},
        {"bmp", Bytes({'B',  'M', 0, 0, 0,    0,    0,    0,    0, 0, 54, 0, 0, 0, 40, 0, 0, 0,
                       0x10, 0,   0, 0, 0xF6, 0xFF, 0xFF, 0xFF, 1, 0, 24, 0, 0, 0, 0,  0, 0, 0,
                       0,    0,   0, 0, 0,    0,    0,    0,    0, 0, 0,  0, 0, 0, 0,  0, 0, 0}),
         true, "bmp", 16, 10}, // a top-down bitmap has a negative height
        // SOI, an APP0 segment, then SOF0 with height 480 and width 640.
        {"jpeg",
         Bytes({0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 0, 0, 0xFF, 0xC0, 0, 11, 8, 1, 0xE0, 2, 0x80, 1, 1, 0x11, 0}),
         true, "jpeg", 640, 480},
        {"jpeg whose segment runs past the end", Bytes({0xFF, 0xD8, 0xFF, 0xE0, 0x7F, 0xFF, 0, 0}), false, "",
         0, 0},
        {"text", Bytes({'h', 'e', 'l', 'l', 'o'}), false, "", 0, 0},
    };
    for (const Case& c : cases) {
        ImageInfo info;
        EXPECT_EQ(ReadImageInfo(c.bytes.data(), c.bytes.size(), info), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(info.extension, c.extension) << c.name;
            EXPECT_EQ(info.width, c.width) << c.name;
            EXPECT_EQ(info.height, c.height) << c.name;
        }
    }
}

// A package folder with the given parts, packed.
std::string Package(const Folder& dir, const std::string& name,
                    const std::vector<std::pair<std::string, std::string>>& parts)
{
    std::string folder = dir / (name + "-parts");
    for (const auto& [part, text] : parts)
        Write(folder + "/" + part, text);
    std::string archive = dir / (name + ".docx");
    EXPECT_TRUE(compat::package::FolderPacker::Pack(folder, archive));
    return archive;
}

const char* const kTypes =
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>)";
const char* const kRootRels =
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="%s"/></Relationships>)";
const char* const kDocument =
    R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body><w:p/>%s</w:body></w:document>)";

std::string Fill(const char* pattern, const std::string& value)
{
    std::string s = pattern;
    s.replace(s.find("%s"), 2, value);
    return s;
}

TEST(Packages, WhatTheReaderRefuses)
{
    Folder dir;
    Write(dir / "text.docx", "not a zip archive");
    struct Case {
        const char* name;
        std::string path;
    };
    const Case cases[] = {
        {"not an archive", dir / "text.docx"},
        {"missing file", dir / "missing.docx"},
        {"no content types", Package(dir, "notypes",
                                     {{"_rels/.rels", Fill(kRootRels, "word/document.xml")},
                                      {"word/document.xml", Fill(kDocument, "")}})},
        {"main part outside the package",
         Package(dir, "outside",
                 {{"[Content_Types].xml", kTypes}, {"_rels/.rels", Fill(kRootRels, "../../etc/passwd")}})},
        {"main part missing",
         Package(dir, "nomain",
                 {{"[Content_Types].xml", kTypes}, {"_rels/.rels", Fill(kRootRels, "word/document.xml")}})},
        {"damaged main part", Package(dir, "damaged",
                                      {{"[Content_Types].xml", kTypes},
                                       {"_rels/.rels", Fill(kRootRels, "word/document.xml")},
                                       {"word/document.xml", "<w:document><w:body>"}})},
        {"no body", Package(dir, "nobody",
                            {{"[Content_Types].xml", kTypes},
                             {"_rels/.rels", Fill(kRootRels, "word/document.xml")},
                             {"word/document.xml", "<w:document xmlns:w=\"x\"/>"}})},
    };
    for (const Case& c : cases) {
        Status st;
        EXPECT_EQ(WordDocument::Open(c.path, &st), nullptr) << c.name;
        EXPECT_FALSE(st.ok) << c.name;
        EXPECT_FALSE(st.error.empty()) << c.name;
    }
    // Nesting far beyond any document (a crafted part) is refused, not walked until the stack runs out.
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<w:sdt><w:sdtContent>";
    deep += "<w:p/>";
    for (int i = 0; i < 100000; ++i)
        deep += "</w:sdtContent></w:sdt>";
    Status deepStatus;
    auto nested = WordDocument::Open(Package(dir, "deep",
                                             {{"[Content_Types].xml", kTypes},
                                              {"_rels/.rels", Fill(kRootRels, "word/document.xml")},
                                              {"word/document.xml", Fill(kDocument, deep)}}),
                                     &deepStatus);
    if (nested) {
        nested->TypeText("x");
        nested->MoveRight(3);
        (void)nested->PlainText();
    }
    EXPECT_EQ(nested, nullptr);
    // Colours that are no hexadecimal numbers are written as black.
    auto odd = WordDocument::Open(
        Package(dir, "colour",
                {{"[Content_Types].xml", kTypes},
                 {"_rels/.rels", Fill(kRootRels, "word/document.xml")},
                 {"word/document.xml",
                  Fill(kDocument,
                       R"(<w:p><w:r><w:rPr><w:color w:val="ZZ-9ZZ"/></w:rPr><w:t>odd</w:t></w:r></w:p>)")}}),
        &deepStatus);
    ASSERT_NE(odd, nullptr) << deepStatus.error;
    EXPECT_TRUE(odd->SaveAs(dir / "colour.rtf", SaveFormat::Rtf).ok);
    std::ifstream colourIn(dir / "colour.rtf");
    std::string colourRtf((std::istreambuf_iterator<char>(colourIn)), std::istreambuf_iterator<char>());
    EXPECT_NE(colourRtf.find("{\\colortbl;\\red0\\green0\\blue0;}"), std::string::npos) << colourRtf;
    // Within the limits the same document opens; beyond them it is refused.
    std::string fine = Package(dir, "fine",
                               {{"[Content_Types].xml", kTypes},
                                {"_rels/.rels", Fill(kRootRels, "/word/document.xml")},
                                {"word/document.xml", Fill(kDocument, "")}});
    Status st;
    EXPECT_NE(WordDocument::Open(fine, &st), nullptr) << st.error;
    DocumentLimits small;
    small.maxEntries = 2;
    EXPECT_EQ(WordDocument::Open(fine, &st, small), nullptr);
    // A header whose relationship leaves the package cannot be shown; the document stays usable.
    std::string header = Package(
        dir, "header",
        {{"[Content_Types].xml", kTypes},
         {"_rels/.rels", Fill(kRootRels, "word/document.xml")},
         {"word/_rels/document.xml.rels",
          R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId9" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/header" Target="../../../h.xml"/></Relationships>)"},
         {"word/document.xml",
          Fill(
              kDocument,
              R"(<w:sectPr xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><w:headerReference w:type="default" r:id="rId9"/></w:sectPr>)")}});
    auto doc = WordDocument::Open(header, &st);
    ASSERT_NE(doc, nullptr) << st.error;
    EXPECT_FALSE(doc->SeekView(StoryView::Header).ok);
    EXPECT_TRUE(doc->TypeText("still fine").ok);
    EXPECT_TRUE(doc->SaveAs(dir / "header-out.docx", SaveFormat::Document).ok);
}

class Selection : public ::testing::Test {
protected:
    void SetUp() override
    {
        Status st;
        doc = WordDocument::CreateBlank(&st);
        ASSERT_TRUE(doc) << st.error;
    }
    std::string Text() const { return doc->PlainText(); }
    std::unique_ptr<WordDocument> doc;
};

TEST_F(Selection, CharacterMovesWithinAndBetweenParagraphs)
{
    doc->TypeText("abcd");
    doc->MoveLeft(2);
    doc->TypeText("X"); // two characters back from the end
    doc->TypeParagraph();
    EXPECT_EQ(Text(), "abX\ncd\n");
    doc->MoveLeft(1); // from a paragraph's start to the end of the one before
    doc->TypeText("Y");
    doc->MoveRight(1); // from a paragraph's end to the start of the next
    doc->TypeText("Z");
    EXPECT_EQ(Text(), "abXY\nZcd\n");
    doc->EndKey();
    doc->MoveRight(5); // beyond the end of the story: stays there
    doc->TypeText("!");
    doc->TypeText("\ttab\nline\x01");
    EXPECT_EQ(Text(), "abXY\nZcd!\ttab\nline\n");
}

TEST_F(Selection, MovesInAndBetweenCells)
{
    doc->TypeText("before");
    WordDocument::TableId t = 0;
    ASSERT_TRUE(doc->AddTable(3, 2, 1, &t).ok);
    // The selection starts in the first cell.
    doc->TypeText("a");
    doc->MoveRight(1); // the end of a cell's text: the next cell
    doc->TypeText("b");
    doc->MoveRight(1); // the end of a row: the next row's first cell
    doc->TypeText("c");
    doc->MoveDown(1); // the cell below, at the same offset or the end of a shorter text
    doc->TypeText("e");
    doc->MoveLeft(2); // back over "e", then to the end of the cell before (the last of the row above)
    doc->TypeText("d");
    EXPECT_EQ(Text(), "before\na\tb\nc\td\ne\t\n\n");
    ASSERT_TRUE(doc->SelectCell(t, 3, 2).ok);
    doc->MoveDown(1); // below the last row: the paragraph after the table
    doc->TypeText("after");
    EXPECT_EQ(Text(), "before\na\tb\nc\td\ne\t\nafter\n");
    // Down past cells merged into the one above.
    ASSERT_TRUE(doc->MergeCellsInColumn(t, 2, 1, 2).ok);
    ASSERT_TRUE(doc->SelectCell(t, 1, 2).ok);
    doc->MoveDown(1);
    doc->TypeText("f");
    EXPECT_EQ(Text(), "before\na\tb d\nc\t\ne\tf\nafter\n");
}

TEST_F(Selection, SelectedCellsAndBookmarksAreReplacedByTyping)
{
    WordDocument::TableId t = 0;
    ASSERT_TRUE(doc->AddTable(1, 2, 1, &t).ok);
    doc->TypeText("old");
    ASSERT_TRUE(doc->SelectCell(t, 1, 1).ok);
    doc->TypeText("new");
    // A move from a selected cell starts from the end of its text; collapsing it is the first step.
    ASSERT_TRUE(doc->SelectCell(t, 1, 1).ok);
    doc->MoveRight(2);
    doc->TypeText("x");
    EXPECT_EQ(Text(), "\nnew\tx\n\n");
    EXPECT_FALSE(doc->GoToBookmark("none").ok);
    EXPECT_FALSE(doc->SelectCell(t, 2, 1).ok);
    EXPECT_FALSE(doc->SelectCell(t + 1, 1, 1).ok);
}

// A bookmark filled while the selection stands in its text: the selection goes on after the new text
// (after the bookmark); text after the bookmark that joins the bookmark's first paragraph takes it along.
TEST(SelectionInABookmark, StaysInTheDocumentWhenTheBookmarkIsFilled)
{
    Folder dir;
    struct Case {
        const char* name;
        std::string body;
        int down;
        int right;
        const char* text;
        const char* pictureText; // "new" typed after the picture
    };
    const Case cases[] = {
        {"start before the paragraph",
         R"(<w:bookmarkStart w:id="0" w:name="mark"/><w:p><w:r><w:t>old</w:t></w:r><w:bookmarkEnd w:id="0"/></w:p>)",
         1, 0, "\nnewX\n", "\nnewX\n"},
        {"two paragraphs, in the second",
         R"(<w:p><w:bookmarkStart w:id="0" w:name="mark"/><w:r><w:t>one</w:t></w:r></w:p>)"
         R"(<w:p><w:r><w:t>two</w:t></w:r><w:bookmarkEnd w:id="0"/><w:r><w:t> tail</w:t></w:r></w:p>)",
         2, 0, "\nnewX tail\n", "\nnewX tail\n"},
        {"two paragraphs, after the end",
         R"(<w:p><w:bookmarkStart w:id="0" w:name="mark"/><w:r><w:t>one</w:t></w:r></w:p>)"
         R"(<w:p><w:r><w:t>two</w:t></w:r><w:bookmarkEnd w:id="0"/><w:r><w:t> tail</w:t></w:r></w:p>)",
         2, 4, "\nnew Xtail\n", "\n newXtail\n"},
        {"three paragraphs, in the middle one",
         R"(<w:p><w:bookmarkStart w:id="0" w:name="mark"/><w:r><w:t>one</w:t></w:r></w:p><w:p><w:r><w:t>mid</w:t></w:r></w:p>)"
         R"(<w:p><w:r><w:t>two</w:t></w:r><w:bookmarkEnd w:id="0"/></w:p><w:p><w:r><w:t>next</w:t></w:r></w:p>)",
         2, 1, "\nnewX\nnext\n", "\nnewX\nnext\n"},
    };
    const std::vector<std::uint8_t> png =
        Bytes({0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0,
               0,    0,   4,   0,   0,  0,  4,  8,  2, 0, 0, 0,  0,   0,   0,   0});
    int n = 0;
    for (const Case& c : cases) {
        std::string path = Package(dir, "mark" + std::to_string(++n),
                                   {{"[Content_Types].xml", kTypes},
                                    {"_rels/.rels", Fill(kRootRels, "word/document.xml")},
                                    {"word/document.xml", Fill(kDocument, c.body)}});
        Status st;
        auto doc = WordDocument::Open(path, &st);
        ASSERT_NE(doc, nullptr) << c.name << ": " << st.error;
        doc->MoveDown(c.down);
        doc->MoveRight(c.right);
        ASSERT_TRUE(doc->SetBookmarkText("mark", "new", 0).ok) << c.name;
        ASSERT_TRUE(doc->TypeText("X").ok) << c.name;
        EXPECT_EQ(doc->PlainText(), c.text) << c.name;
        EXPECT_TRUE(doc->SaveAs(dir / "mark.docx", SaveFormat::Document).ok) << c.name;
        // A picture in place of the bookmark's text brings the selection back to where it was.
        doc = WordDocument::Open(path, &st);
        ASSERT_NE(doc, nullptr) << c.name << ": " << st.error;
        doc->MoveDown(c.down);
        doc->MoveRight(c.right);
        ASSERT_TRUE(doc->InsertInlinePicture(png, "mark").ok) << c.name;
        ASSERT_TRUE(doc->TypeText("new").ok) << c.name;
        ASSERT_TRUE(doc->TypeText("X").ok) << c.name;
        EXPECT_EQ(doc->PlainText(), c.pictureText) << c.name << " (picture)";
    }
}

TEST_F(Selection, HeaderAndFooterViews)
{
    doc->TypeText("main");
    ASSERT_TRUE(doc->SeekView(StoryView::Header).ok);
    doc->TypeText("head");
    doc->EndKey();
    doc->TypeText("er");
    ASSERT_TRUE(doc->SeekView(StoryView::Main).ok);
    doc->TypeText(" text"); // back where the main text's selection was
    EXPECT_EQ(Text(), "main text\n");
    Folder dir;
    ASSERT_TRUE(doc->SaveAs(dir / "h.rtf", SaveFormat::Rtf).ok);
    std::ifstream in(dir / "h.rtf");
    std::string rtf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(rtf.find("{\\header \\pard\\plain {head}{er}\\par"), std::string::npos) << rtf;
}

} // namespace
