/*
 * Holds the one library object of each thread and hands out its interfaces. Create_Object makes
 * the object on the first call and afterwards returns further views of the same one, until
 * Delete_Object destroys it. The IIO operations here do not touch the automation's workbook: they
 * pass straight to the writer chosen by SelectWriter. Until that has succeeded once, they return
 * 0.
 */
#include "report/spreadsheet/CSheetwright.h"

#include "report/spreadsheet/file/Ibiff8.h"
#include "report/spreadsheet/file/IoBase.h"
#include "report/spreadsheet/file/_office7x.h"

#include <new>
#include <utility>

namespace report {

namespace {

// One object per thread: an export creates, uses and deletes it on its own thread, and another thread's
// Delete_Object cannot destroy it. A thread that ends without Delete_Object releases its object then.
thread_local std::unique_ptr<CSheetwright> t_object;

constexpr int kWriterXls = 0;
constexpr int kWriterXlsx = 1;

} // namespace

CSheetwright::CSheetwright() = default;
CSheetwright::~CSheetwright() = default;

// Each cast matters because the base classes sit at different addresses inside the object: a void*
// must hold the address of the very interface the caller will convert it back to. No reference is
// counted, so the pointers are valid only while the object lives. An unknown type sets *out to
// null.
int CSheetwright::QueryInterface(int type, void** out)
{
    if (!out)
        return 0;
    switch (type) {
    case 0:
    case 1:
        *out = static_cast<IPutData*>(this);
        return 1;
    case 2:
        *out = static_cast<IDocument*>(this);
        return 1;
    case 3:
        *out = static_cast<IDataBase*>(this);
        return 1;
    case 4:
        *out = static_cast<ILayout*>(this);
        return 1;
    case 5:
        *out = static_cast<IIO*>(this);
        return 1;
    default:
        *out = nullptr;
        return 0;
    }
}

// A successful choice replaces the writer and drops this object's hold on the previous one, even
// when the same kind is chosen again. An unknown kind returns 0 and keeps the current writer.
int CSheetwright::SelectWriter(int kind)
{
    // No exception leaves the library: a writer that cannot be made leaves the current one in place.
    try {
        if (kind == kWriterXls)
            m_writer = std::make_shared<Ibiff8>();
        else if (kind == kWriterXlsx)
            m_writer = std::make_shared<_office7x>();
        else
            return 0;
        return 1;
    } catch (...) {
        return 0;
    }
}

int CSheetwright::AddSheet(std::wstring name)
{
    return m_writer ? m_writer->AddSheet(std::move(name)) : 0;
}

int CSheetwright::IoOpen(std::wstring path)
{
    return m_writer ? m_writer->Open(std::move(path)) : 0;
}

int CSheetwright::SetCellText(int row, int column, std::wstring text)
{
    return m_writer ? m_writer->SetCellText(row, column, std::move(text)) : 0;
}

int CSheetwright::SetCellNumber(int row, int column, double value)
{
    return m_writer ? m_writer->SetCellNumber(row, column, value) : 0;
}

int CSheetwright::IoSaveAs(std::wstring path)
{
    return m_writer ? m_writer->SaveAs(std::move(path)) : 0;
}

int CSheetwright::IoRenameSheet(std::wstring name)
{
    return m_writer ? m_writer->RenameSheet(std::move(name)) : 0;
}

int CSheetwright::DeleteSheet(std::wstring name)
{
    return m_writer ? m_writer->DeleteSheet(std::move(name)) : 0;
}

int CSheetwright::SetSaveObserver(SaveObserver* observer)
{
    return m_writer ? m_writer->SetSaveObserver(observer) : 0;
}

int CSheetwright::SetCellStyle(int row, int column, int style)
{
    return m_writer ? m_writer->SetCellStyle(row, column, style) : 0;
}

int CSheetwright::ClearCellStyle(int row, int column)
{
    return m_writer ? m_writer->ClearCellStyle(row, column) : 0;
}

int CSheetwright::IoSelectSheet(int index)
{
    return m_writer ? m_writer->SelectSheet(index) : 0;
}

} // namespace report

extern "C" SHEETWRIGHT_EXPORT int Create_Object(int type, void** out)
{
    using report::t_object;
    // A failed construction leaves t_object empty, so a later call tries again. Exceptions must be
    // caught here because callers come in through a C interface.
    if (!t_object) {
        try {
            t_object = std::make_unique<report::CSheetwright>();
        } catch (...) {
            return 0;
        }
    }
    return t_object->QueryInterface(type, out) ? 1 : 0;
}

extern "C" SHEETWRIGHT_EXPORT void Delete_Object()
{
    // Invalidates the interface pointers this thread got from Create_Object. Without an object it
    // does nothing, and the next Create_Object starts with a fresh one.
    report::t_object.reset();
}
