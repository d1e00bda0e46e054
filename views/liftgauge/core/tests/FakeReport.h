/*
 * Stands in for a Word report in tests: the calls that fill bookmarks, place pictures at them and
 * save documents are noted in public vectors, while the rest of the interface does nothing and
 * answers with a neutral value. A test sets the failure it wants first, hands the object to the
 * code under test, then compares the vectors with what it expects. The three recording calls share
 * one error text, which each of them overwrites, so ErrorText speaks of the latest of them. Text
 * and save calls return void, which leaves that text as their sign of failure.
 */
#pragma once

// A report object that records what is done to it: the bookmark texts in their order, the picture, the
// saved paths (each written as a small file, so that a save can be seen on disk). A failure can be asked
// for at one bookmark or at the n-th save.

#include "report/word_report/IReport.h"

#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace liftgauge::fakes {

// The recorded state is public and is never reset here, so a test that wants a clean record makes
// a new object. Adding a method to the interface means adding an override here too, or the class
// becomes abstract and the tests no longer compile.
class FakeReport final : public report::IReport {
public:
    std::wstring templatePath;
    // Pairs of bookmark and text in call order. A bookmark written twice appears twice, and the
    // write that is made to fail is in the list as well.
    std::vector<std::pair<std::wstring, std::wstring>> texts;
    // Pairs of bookmark and picture path. The path is noted as given; the picture file is not
    // opened or checked.
    std::vector<std::pair<std::wstring, std::wstring>> pictures;
    // The paths of all SaveAsDocument calls, the failed one included. Its size before a call is
    // the index that failSave is compared with.
    std::vector<std::wstring> saved;
    // The whole name is compared at each call, so every write to this bookmark fails, not just the
    // first.
    std::wstring failAtBookmark; // SetBookmarkText of this bookmark fails
    // With -1 no save fails, because the number of saves so far is never negative.
    int failSave = -1;           // the save of this index (0-based) fails
    bool released = false;

    // Only sets the flag and does not delete the object, so whoever created it still owns it and
    // can read the records after the code under test has let go of it.
    void Release() override { released = true; }
    // Sets the error text afresh for each call, so the failure is visible until the next recording
    // call. A caller that writes several bookmarks has to ask ErrorText after each one: a good
    // write following the bad one clears the message.
    void SetBookmarkText(const std::wstring& bookmark, const std::wstring& text, std::uint32_t) override
    {
        m_error = bookmark == failAtBookmark ? L"no such bookmark" : L"";
        // Recorded on failure too, so a test can see how far the caller went and whether it
        // carried on after the error.
        texts.emplace_back(bookmark, text);
    }
    // Cannot be made to fail. It clears the error text as well, so an unread failure of an earlier
    // bookmark is gone after this call.
    bool InsertPictureAtBookmark(const std::wstring& bookmark, const std::wstring& path) override
    {
        pictures.emplace_back(bookmark, path);
        m_error.clear();
        return true;
    }
    // Counts the saves by the length of the saved list. With failSave = 1 the first call finds 0
    // entries and writes its file, the second finds 1 and fails, and the third finds 2 and writes
    // again.
    void SaveAsDocument(const std::wstring& path) override
    {
        if (static_cast<int>(saved.size()) == failSave) {
            m_error = L"disk full";
            // The failed path must be added as well: without it the count would stay at failSave
            // and all later saves would fail too. No file is written for it, so the disk tells a
            // failed save from a good one.
            saved.push_back(path);
            return;
        }
        m_error.clear();
        saved.push_back(path);
        // Each wide character becomes one char, so the path is expected to be plain ASCII. The
        // temporary stream closes at the end of the statement, so the file is complete when the
        // method returns. The folder has to exist already, since the stream does not create it.
        std::ofstream(std::string(path.begin(), path.end())) << "doc";
    }
    // Empty after a recording call that succeeded. The methods below do not touch the text, so
    // calling them leaves the previous result standing.
    std::wstring ErrorText() const override { return m_error; }

    // The two table fillers answer false, so code that relies on them takes its failure path.
    bool FillTablesFromDbWithLogin(const std::wstring&, const std::wstring&, const std::wstring&,
                                   const std::wstring&, const std::wstring&) override
    {
        return false;
    }
    bool FillTablesFromDb(const std::wstring&, const std::wstring&, const std::wstring&) override
    {
        return false;
    }
    void FillBookmarksFromMarkup(const std::wstring&) override {}
    // The saves in other formats leave no entry and no file, and so do not shift the index that
    // failSave counts.
    void SaveAsTemplate(const std::wstring&) override {}
    void SaveAsHtml(const std::wstring&) override {}
    void SaveAsRtf(const std::wstring&) override {}
    void SaveAsText(const std::wstring&) override {}
    // Null, because there is no document behind the fake; code under test must not reach through
    // it.
    compat::office::WordDocument* GetDocument() override { return nullptr; }
    bool ShowWord() override { return false; }
    void SetFontSize(float) override {}
    void SetFontColor(std::uint32_t) override {}
    void SetFontBold(bool) override {}
    void SetFontName(const std::wstring&) override {}
    void TypeParagraphs(std::int32_t) override {}
    void InsertPageBreak() override {}
    void SetHeaderText(const std::wstring&, float) override {}
    void SetFooterText(const std::wstring&, float) override {}
    void InsertPageNumbers(bool) override {}
    void ResetFont() override {}
    void WriteParagraph(const std::wstring&, std::int32_t) override {}
    void NewParagraphs(std::int32_t) override {}
    bool MoveToEnd() override { return false; }
    // No table is made, so a caller gets null here, and the table methods below ignore whatever
    // table pointer they are passed.
    report::ReportTable* AddTable(std::int32_t, std::int32_t, std::int32_t) override { return nullptr; }
    bool SetTableAlignment(report::ReportTable*, std::int32_t) override { return false; }
    void AddTableRow(report::ReportTable*) override {}
    void DrawCellDiagonal(report::ReportTable*, std::int32_t, std::int32_t) override {}
    bool SetTableRowHeight(report::ReportTable*, float) override { return false; }
    void SetTableRowColor(report::ReportTable*, std::int32_t, std::uint32_t) override {}
    void SetTableColumnColor(report::ReportTable*, std::int32_t, std::uint32_t) override {}
    bool SetTableColumnWidth(report::ReportTable*, std::int32_t, float) override { return false; }
    void MergeCellsInRow(report::ReportTable*, std::int32_t, std::int32_t, std::int32_t) override {}
    void MergeCellsInColumn(report::ReportTable*, std::int32_t, std::int32_t, std::int32_t) override {}
    void SplitCell(report::ReportTable*, std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
    void SetCellText(report::ReportTable*, std::int32_t, std::int32_t, const std::wstring&, bool,
                     bool) override
    {
    }
    void SetCellColor(report::ReportTable*, std::int32_t, std::int32_t, std::uint32_t) override {}
    void FillColumnFromCell(report::ReportTable*, std::int32_t, std::int32_t, const std::wstring*,
                            std::uint32_t, std::int32_t) override
    {
    }
    void FillColumnAtBookmark(std::wstring, const std::wstring*, std::int32_t) override {}
    void FillRowFromCell(report::ReportTable*, std::int32_t, std::int32_t, const std::wstring*, std::uint32_t,
                         std::int32_t) override
    {
    }
    void FillRowAtBookmark(std::wstring, const std::wstring*, std::int32_t) override {}
    bool FillCellBlock(report::ReportTable*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                       const std::wstring*) override
    {
        return false;
    }
    bool InsertImageData(const std::uint8_t*, std::uint32_t, const report::ReportRect&) override
    {
        return false;
    }
    void InsertPictureAt(const std::wstring&, const report::ReportRect&) override {}
    // Pictures placed without a bookmark are not added to the pictures list.
    bool InsertPicture(const std::wstring&) override { return false; }
    // This and the other chart methods refuse with false and look at none of their arguments.
    bool InsertColumnChart(const std::wstring*, std::int32_t, std::int32_t, const std::wstring&,
                           const std::wstring&, const std::wstring&) override
    {
        return false;
    }
    bool InsertLineChart(const std::wstring*, std::int32_t, std::int32_t, const std::wstring&,
                         const std::wstring&, const std::wstring&) override
    {
        return false;
    }
    bool InsertPieChart(const std::wstring*, std::int32_t, std::int32_t, const std::wstring&,
                        const std::wstring&, const std::wstring&) override
    {
        return false;
    }
    bool InsertRadarChart(const std::wstring*, std::int32_t, std::int32_t, const std::wstring&,
                          const std::wstring&, const std::wstring&) override
    {
        return false;
    }
    bool InsertBarChart(const std::wstring*, std::int32_t, std::int32_t, const std::wstring&,
                        const std::wstring&, const std::wstring&) override
    {
        return false;
    }
    bool InsertScatterChart(const std::wstring*, std::int32_t, std::int32_t, const std::wstring&,
                            const std::wstring&, const std::wstring&) override
    {
        return false;
    }
    bool InsertConeChart(const std::wstring*, std::int32_t, std::int32_t, const std::wstring&,
                         const std::wstring&, const std::wstring&) override
    {
        return false;
    }
    bool Insert3DColumnChart(const std::wstring*, std::int32_t, std::int32_t, const std::wstring&,
                             const std::wstring&, const std::wstring&) override
    {
        return false;
    }
    bool Insert3DLineChart(const std::wstring*, std::int32_t, std::int32_t, const std::wstring&,
                           const std::wstring&, const std::wstring&) override
    {
        return false;
    }
    bool Insert3DPieChart(const std::wstring*, std::int32_t, std::int32_t, const std::wstring&,
                          const std::wstring&, const std::wstring&) override
    {
        return false;
    }
    bool Insert3DAreaChart(const std::wstring*, std::int32_t, std::int32_t, const std::wstring&,
                           const std::wstring&, const std::wstring&) override
    {
        return false;
    }
    bool InsertAreaChart(const std::wstring*, std::int32_t, std::int32_t, const std::wstring&,
                         const std::wstring&, const std::wstring&) override
    {
        return false;
    }
    bool InsertDoughnutChart(const std::wstring*, std::int32_t, std::int32_t, const std::wstring&,
                             const std::wstring&, const std::wstring&) override
    {
        return false;
    }
    bool InsertSurfaceChart(const std::wstring*, std::int32_t, std::int32_t, const std::wstring&,
                            const std::wstring&, const std::wstring&) override
    {
        return false;
    }
    bool InsertSurfaceTopViewChart(const std::wstring*, std::int32_t, std::int32_t, const std::wstring&,
                                   const std::wstring&, const std::wstring&) override
    {
        return false;
    }

private:
    // Written by the three recording methods and read through ErrorText.
    std::wstring m_error;
};

} // namespace liftgauge::fakes
