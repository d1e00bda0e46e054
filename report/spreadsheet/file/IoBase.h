#pragma once

#include <string>

namespace report {

class SaveObserver;

// The interface of the two file writers (.xls: Ibiff8, .xlsx: _office7x). The library object holds the
// current writer in a shared pointer made from the concrete type, which runs the right destructor.
// Used from one thread at a time. Rows, columns and sheet numbers count from 0. Every operation returns
// 1 when done and 0 when not, unless the writer says otherwise.
class IoBase {
public:
    virtual int Open(std::wstring path) = 0;
    virtual int AddSheet(std::wstring name) = 0;
    virtual int RenameSheet(std::wstring name) = 0;
    virtual int DeleteSheet(std::wstring name) = 0;
    virtual int SetCellText(int row, int column, std::wstring text) = 0;
    virtual int SetCellNumber(int row, int column, double value) = 0;
    virtual int SetCellStyle(int row, int column, int style) = 0;
    virtual int ClearCellStyle(int row, int column) = 0;
    virtual int SaveAs(std::wstring path) = 0;
    virtual int SetSaveObserver(SaveObserver* observer) = 0;
    virtual int SelectSheet(int index) = 0;

protected:
    ~IoBase() = default;
};

} // namespace report
