#pragma once

#include "report/spreadsheet/Sheetwright.h"

#include <memory>

namespace report {

class IoBase;

// The library object. The IPutData view is the object itself (first base). Each thread has its own
// object (see Sheetwright.h), so nothing here is shared between threads.
class CSheetwright : public IPutData, public IDocument, public IDataBase, public ILayout, public IIO {
public:
    CSheetwright();
    virtual ~CSheetwright();
    CSheetwright(const CSheetwright&) = delete;
    CSheetwright& operator=(const CSheetwright&) = delete;

    int QueryInterface(int type, void** out) override;

    int SelectWriter(int kind) override;
    int AddSheet(std::wstring name) override;
    int Open(std::wstring path) override;
    int SetCellText(int row, int column, std::wstring text) override;
    int SetCellNumber(int row, int column, double value) override;
    int SaveAs(std::wstring path) override;
    int RenameSheet(std::wstring name) override;
    int DeleteSheet(std::wstring name) override;
    int SetSaveObserver(SaveObserver* observer) override;
    int SetCellStyle(int row, int column, int style) override;
    int ClearCellStyle(int row, int column) override;
    int SelectSheet(int index) override;

private:
    std::shared_ptr<IoBase> m_writer; // empty until SelectWriter
};

} // namespace report
