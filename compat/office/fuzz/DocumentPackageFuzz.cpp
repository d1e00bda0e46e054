// Documents and templates from outside: the bytes are unpacked as a package (with the name, size and count
// limits), its main part, relationships, headers and footers parsed, then typed into, moved through, given a
// table, a bookmark fill, page numbers and a picture, and saved in every form.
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace compat::office;
    const std::string input = WorkFolder() + "/input.docx";
    std::FILE* f = std::fopen(input.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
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
