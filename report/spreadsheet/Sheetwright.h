#pragma once

// Sheetwright: the spreadsheet export library. Callers take interfaces of the library object through
// Create_Object, use them on one thread, and end with Delete_Object on that same thread.
//
// Every thread has its own library object: Create_Object and Delete_Object on one thread never reach the
// object of another, so two exports running on two threads (two report views) cannot disturb each other.
//
// Text arguments are wide strings passed by value; the callee works on its own copy. Rows, columns and
// sheets count from 0 in IIO. Results: 1 when the operation was done, 0 when it was not (the writer kept
// its state), unless an operation says otherwise.

#include <string>

#define SHEETWRIGHT_EXPORT __attribute__((visibility("default")))

namespace report {

// Told how a save of the .xls writer proceeds; called on the thread that calls SaveAs, during that call.
class SaveObserver {
public:
    // One row of a sheet has been turned into records.
    virtual void Step() = 0;
    // True stops the save; the target file is then left as it was.
    virtual bool IsCancelled() = 0;
    // The save has ended (after a cancel too, not after a failed write).
    virtual void Finish() = 0;

protected:
    ~SaveObserver() = default;
};

// Root of the library's interfaces: type 0 or 1 IPutData, 2 IDocument, 3 IDataBase, 4 ILayout, 5 IIO.
// Writes the interface to *out and returns nonzero; any other type writes null and returns 0.
class IManage {
public:
    virtual int QueryInterface(int type, void** out) = 0;

protected:
    ~IManage() = default;
};

// The workbook automation interfaces. This build of the library offers only the file-writer front; these
// interfaces answer QueryInterface and carry no operations of their own yet.
class IPutData : public IManage {
protected:
    ~IPutData() = default;
};
class IDocument : public IManage {
protected:
    ~IDocument() = default;
};
class IDataBase : public IManage {
protected:
    ~IDataBase() = default;
};
class ILayout : public IManage {
protected:
    ~ILayout() = default;
};

// The file-writer front: writes .xls (kind 0) or .xlsx (kind 1) workbooks through the writer chosen by
// SelectWriter. Every operation before the first SelectWriter returns 0 and does nothing.
class IIO : public IManage {
public:
    // Kind 0: a fresh .xls writer; kind 1: a fresh .xlsx writer, either replacing the current writer and
    // discarding its unsaved workbook. Any other kind changes nothing and returns 0.
    virtual int SelectWriter(int kind) = 0;
    virtual int AddSheet(std::wstring name) = 0;
    // .xlsx: the template package to fill; .xls: not read, starts an empty workbook with sheet "Sheet1".
    virtual int Open(std::wstring path) = 0;
    virtual int SetCellText(int row, int column, std::wstring text) = 0;
    virtual int SetCellNumber(int row, int column, double value) = 0;
    virtual int SaveAs(std::wstring path) = 0;
    virtual int RenameSheet(std::wstring name) = 0;
    virtual int DeleteSheet(std::wstring name) = 0;
    virtual int SetSaveObserver(SaveObserver* observer) = 0;
    virtual int SetCellStyle(int row, int column, int style) = 0;
    virtual int ClearCellStyle(int row, int column) = 0;
    virtual int SelectSheet(int index) = 0;

protected:
    ~IIO() = default;
};

} // namespace report

extern "C" {
// Creates the calling thread's library object when it has none and gives its interface `type` through
// `out`. 1 on success; 0 for an unknown type (*out = null), a null `out` or when no object can be made.
SHEETWRIGHT_EXPORT int Create_Object(int type, void** out);
// Destroys the calling thread's library object, with its writer and any unsaved workbook.
SHEETWRIGHT_EXPORT void Delete_Object();
}
