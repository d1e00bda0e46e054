// Documents and templates from outside: the bytes are unpacked as a package (with the name, size and count
// limits), its main part, relationships, headers and footers parsed, then typed into, moved through, given a
// table, a bookmark fill, page numbers and a picture, and saved in every form. Bytes that do not start as a
// ZIP archive are taken as the main part of a package made around them (with a header and a picture its
// relationships name), so that mutations reach the XML rather than dying at the archive's CRC checks.
#include "compat/office/WordDocument.h"
#include "compat/package/FolderPacker.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

const std::string& WorkFolder()
{
    static const std::string folder = compat::package::MakeUniqueTempFolder("docwright-fuzz");
    return folder;
}

// A 1 x 1 PNG header is all the engine reads of a picture.
const std::vector<std::uint8_t> kPng = {
    0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0,   0,   0, 1, 0, 0,
    0,    1,   8,   2,   0,    0,    0,    0,    0, 0, 0, 0,  0,   0,   'I', 'E', 'N', 'D', 0, 0, 0, 0};

bool WriteFile(const std::string& path, const void* data, std::size_t size)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

bool WriteText(const std::string& path, const std::string& text)
{
    return WriteFile(path, text.data(), text.size());
}

bool MakeFixedParts(const std::string& folder)
{
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    return compat::package::CreateFolderChain(folder + "/_rels") &&
           compat::package::CreateFolderChain(folder + "/word/_rels") &&
           compat::package::CreateFolderChain(folder + "/word/media") &&
           WriteText(folder + "/[Content_Types].xml",
                     "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                     "<Default Extension=\"png\" ContentType=\"image/png\"/><Override "
                     "PartName=\"/word/document.xml\" "
                     "ContentType=\"application/"
                     "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
                     "</Types>") &&
           WriteText(folder + "/_rels/.rels",
                     "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                     "<Relationship Id=\"rId1\" Type=\"" +
                         rel +
                         "officeDocument\" Target=\"word/document.xml\"/>"
                         "</Relationships>") &&
           WriteText(folder + "/word/_rels/document.xml.rels",
                     "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                     "<Relationship Id=\"rId9\" Type=\"" +
                         rel +
                         "header\" Target=\"header1.xml\"/>"
                         "<Relationship Id=\"rId8\" Type=\"" +
                         rel +
                         "footer\" Target=\"footer1.xml\"/>"
                         "<Relationship Id=\"rId7\" Type=\"" +
                         rel +
                         "image\" Target=\"media/image1.png\"/>"
                         "</Relationships>") &&
           WriteText(
               folder + "/word/header1.xml",
               "<w:hdr xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:p><w:r>"
               "<w:t>head</w:t></w:r></w:p></w:hdr>") &&
           WriteText(
               folder + "/word/footer1.xml",
               "<w:ftr "
               "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:p/></w:ftr>") &&
           WriteFile(folder + "/word/media/image1.png", kPng.data(), kPng.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace compat::office;
    const std::string input = WorkFolder() + "/input.docx";
    if (size >= 2 && data[0] == 'P' && data[1] == 'K') {
        if (!WriteFile(input, data, size))
            return 0;
    } else {
        const std::string parts = WorkFolder() + "/parts";
        static const bool made = MakeFixedParts(parts);
        if (!made || !WriteFile(parts + "/word/document.xml", data, size) ||
            !compat::package::FolderPacker::Pack(parts, input))
            return 0;
    }
    Status st;
    DocumentLimits limits;
    limits.maxTotalBytes = 8u << 20;
    auto doc = WordDocument::Open(input, &st, limits);
    if (!doc)
        return 0;
    doc->MoveDown(3);
    doc->MoveRight(5);
    doc->MoveLeft(2);
    doc->TypeText("fuzz\ttext\n");
    doc->TypeParagraph();
    doc->GoToBookmark("reportTitle");
    doc->TypeText("title");
    doc->SetBookmarkText("labName", "lab", 0xFF);
    // Filled again while the selection stands inside its text.
    doc->MoveLeft(2);
    doc->SetBookmarkText("reportTitle", "again", 0);
    doc->TypeText("after");
    doc->InsertInlinePicture(kPng, "LogPic");
    WordDocument::TableId t = 0;
    if (doc->AddTable(2, 2, 1, &t)) {
        doc->MergeCellsInRow(t, 1, 1, 2);
        doc->SplitCell(t, 2, 1, 2, 2);
        doc->SetCellShading(t, 2, 2, 0x123456);
    }
    doc->SeekView(StoryView::Header);
    doc->TypeText("header");
    doc->SeekView(StoryView::Main);
    doc->AddPageNumbers(false);
    doc->InsertInlinePicture(kPng);
    const std::string out = WorkFolder() + "/output";
    for (auto [ext, format] : {std::pair{".docx", SaveFormat::Document}, std::pair{".html", SaveFormat::Html},
                               std::pair{".rtf", SaveFormat::Rtf}, std::pair{".txt", SaveFormat::Text}}) {
        doc->SaveAs(out + ext, format);
        std::remove((out + ext).c_str());
    }
    return 0;
}
