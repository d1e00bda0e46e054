#pragma once

#include "report/spreadsheet/file/IoBase.h"

#include <memory>

namespace report {

class CXlsxReporter;

// The .xlsx writer: fills a template package (Open) and packs it into the target (SaveAs). Keeps the
// current sheet number; sheets 0 to 9 can be selected. Results: 1 done, 0 not done.
class _office7x final : public IoBase {
public:
    _office7x();
    ~_office7x();
    _office7x(const _office7x&) = delete;
    _office7x& operator=(const _office7x&) = delete;

    int Open(std::wstring path) override;
    // Moves on to the template's next sheet and names it (0 when the template has no next sheet). The name
    // is refused (0, the writer stays on that next sheet under its template name) when spreadsheet
    // programs would not take it: empty, over 31 characters, holding : \ / ? * [ ] or a control
    // character, starting or ending with an apostrophe, or the name of another sheet in any case of its
    // Latin letters.
    int AddSheet(std::wstring name) override;
    // Names the current sheet; refused (0, the name kept) for the names AddSheet refuses.
    int RenameSheet(std::wstring name) override;
    // Takes the current sheet out of the workbook (the name is not read). The last sheet cannot be
    // removed: refused (0) when it is the only one left.
    int DeleteSheet(std::wstring name) override;
    int SetCellText(int row, int column, std::wstring text) override;
    int SetCellNumber(int row, int column, double value) override;
    // Gives the cell the template's cell format `style`; refused (0, the cell's look kept) for a format
    // beyond those the template's style part defines (format 0, the default look, is always taken).
    int SetCellStyle(int row, int column, int style) override;
    int ClearCellStyle(int row, int column) override;
    int SaveAs(std::wstring path) override;
    // The .xlsx writer reports no save progress: the observer is not kept, and the result is 0.
    int SetSaveObserver(SaveObserver* observer) override;
    int SelectSheet(int index) override;

    static constexpr int kHighestSheet = 9;

    const CXlsxReporter& Editor() const { return *m_editor; }

private:
    int m_sheet = 0;
    std::shared_ptr<CXlsxReporter> m_editor;
};

} // namespace report
