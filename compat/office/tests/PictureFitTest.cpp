// Pictures of a report shown whole: the IEC 61000-3-2 unit report as its chart views write it (the shipped
// summary template, then each chart saved at 1280 x 1024 and inserted at the document's end) and a picture
// at a bookmark, converted to PDF by LibreOffice and checked by check_picture_fit.py, which reads the
// document's extents, the PDF's images and the drawn page apart from the engine.
#include "report/word_report/Docwright.h"

#include "compat/package/FolderPacker.h"
#include "tests/support/OffscreenQt.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QString>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

const auto* const kEnvironment =
    testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("OfficePictureFitTests"));

struct Folder {
    std::string path = compat::package::MakeUniqueTempFolder("office-picture-fit");
    ~Folder() { compat::package::DeleteFolderTree(path); }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
};

std::wstring Wide(const std::string& s)
{
    return QString::fromStdString(s).toStdWString();
}

// A chart-sized picture with a red frame along its edges, which the checker looks for on the drawn page.
std::string Picture(const Folder& dir, const std::string& name, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(0, 0, width, 8, Qt::red);
    painter.fillRect(0, height - 8, width, 8, Qt::red);
    painter.fillRect(0, 0, 8, height, Qt::red);
    painter.fillRect(width - 8, 0, 8, height, Qt::red);
    painter.fillRect(width / 4, height / 4, width / 2, height / 2, QColor(40, 40, 160));
    painter.end();
    const std::string path = dir / name;
    EXPECT_TRUE(image.save(QString::fromStdString(path)));
    return path;
}

std::string Check(const std::string& docx, int pictures, int* status)
{
    std::string out;
    const std::string cmd =
        "/usr/bin/python3 " OFFICE_CHECK_PICTURE_FIT " '" + docx + "' " + std::to_string(pictures) + " 2>&1";
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
            out.append(buffer, n);
        const int rc = ::pclose(p);
        *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }
    return out;
}

using Report = std::unique_ptr<report::IReport, void (*)(report::IReport*)>;

TEST(PictureFit, TheUnitReportsChartsFitTheTextColumn)
{
    Folder dir;
    Report report(CreateReportObj(Wide(OFFICE_IEC61000_3_2_TEMPLATE)), DestroyReportObj);
    ASSERT_TRUE(report);
    // Two chart views, each saving its chart as the views do (JPEG, 1280 x 1024) and inserting it at the end.
    for (const char* name : {"orders.jpg", "limits.jpg"})
        ASSERT_TRUE(report->InsertPicture(Wide(Picture(dir, name, 1280, 1024))));
    const std::string docx = dir / "report_unit1.docx";
    report->SaveAsDocument(Wide(docx));
    report.reset();
    int status = -1;
    const std::string out = Check(docx, 2, &status);
    EXPECT_EQ(status, 0) << out;
}

TEST(PictureFit, APictureAtABookmarkFitsAndASmallOneKeepsItsSize)
{
    Folder dir;
    Report report(CreateReportObj(Wide(OFFICE_IEC61000_3_2_TEMPLATE)), DestroyReportObj);
    ASSERT_TRUE(report);
    ASSERT_TRUE(report->InsertPictureAtBookmark(L"LogPic", Wide(Picture(dir, "wide.png", 2400, 600))));
    // 400 x 300 pixels at 96 dpi: 300 x 225 pt, well inside the column, placed as it is.
    ASSERT_TRUE(report->InsertPicture(Wide(Picture(dir, "small.png", 400, 300))));
    const std::string docx = dir / "bookmark.docx";
    report->SaveAsDocument(Wide(docx));
    report.reset();
    int status = -1;
    const std::string out = Check(docx, 2, &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("document picture 1: 300.0 x 225.0 pt"), std::string::npos) << out;
}

} // namespace
