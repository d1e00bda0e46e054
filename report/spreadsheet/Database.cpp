// The database copies of the library object: IDataBase over the ODBC wrapper, and the IPutData slots that
// write what it reads.
#include "report/spreadsheet/CSheetwright.h"

#include "base/ProgramFolder.h"
#include "base/TextConvert.h"
#include "compat/winmsg/WinMsg.h"
#include "report/spreadsheet/file/TextForm.h"

namespace report {

namespace {

std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The connection string for the file by its kind, with the driver names the Debian packages register. A
// missing SQLite file is an error, as a missing Access file is, instead of a new empty database.
std::string ConnectString(const std::string& path)
{
    std::string ext = Lower(
        path.substr(path.find_last_of('.') == std::string::npos ? path.size() : path.find_last_of('.')));
    if (ext == ".db" || ext == ".sqlite" || ext == ".sqlite3")
        return "DRIVER={SQLite3};Database=" + path + ";NoCreat=1";
    return "DRIVER={MDBTools};DBQ=" + path;
}

} // namespace

bool CSheetwright::Run(compat::odbc::Result& set, const std::string& sql)
{
    if (!set.Execute(sql, nullptr))
        return false;
    set.Next(); // on the first record, as the database layer's recordsets open
    return true;
}

int CSheetwright::DataBaseOpen(std::wstring name)
{
    if (!m_db.IsOpen()) {
        std::string file = PathFromWide(name);
        if (file.empty() || file[0] != '/')
            file = Utility::GetProgramFolder() + "/" + file;
        std::string error;
        if (!m_db.Open(ConnectString(file), &error)) {
            compat::winmsg::MessageBox(nullptr, L"Database error: " + UTF8ToUnicode(error.c_str()), L"",
                                       compat::winmsg::MB_OK);
            return 0;
        }
    }
    m_tableSet = std::make_unique<compat::odbc::Result>(m_db);
    m_querySet = std::make_unique<compat::odbc::Result>(m_db);
    return 1;
}

int CSheetwright::OpenRecordset(std::wstring statement)
{
    return m_tableSet && Run(*m_tableSet, ToUtf8(statement)) ? 1 : 0;
}

int CSheetwright::WriteAllTables()
{
    std::vector<std::string> tables;
    if (!m_tableSet || !m_book || !m_db.UserTables(tables, nullptr))
        return 0;
    int sheet = 1;
    LayoutSelectSheet(1);
    SelectRange(L"A1", L"A1");
    int done = 1;
    for (const std::string& table : tables) {
        std::wstring name = UTF8ToUnicode(table.c_str());
        if (!WriteTable(name))
            done = 0;
        // A name the sheet cannot carry (too long, a character sheets refuse) keeps the sheet's own name.
        LayoutRenameSheet(name);
        ++sheet;
        LayoutSelectSheet(sheet);
        SelectRange(L"A1", L"A1");
    }
    LayoutSelectSheet(1);
    SelectRange(L"A1", L"A1");
    return done;
}

int CSheetwright::WriteTable(std::wstring table)
{
    if (!m_querySet || !CurrentSheet() ||
        !Run(*m_querySet, "SELECT * FROM " + m_db.QuoteIdentifier(ToUtf8(table))))
        return 0;
    compat::odbc::Result& set = *m_querySet;
    const int columns = set.Columns();
    for (int c = 0; c < columns; ++c) {
        PutValue(UTF8ToUnicode(set.ColumnName(c).c_str()));
        MoveRight(1);
    }
    MoveDown(1);
    ReturnToStartColumn();
    for (bool on = set.Count() > 0; on; on = set.Next()) {
        for (int c = 0; c < columns; ++c) {
            PutValue(UTF8ToUnicode(set.Value(c).c_str()));
            MoveRight(1);
        }
        MoveDown(1);
        ReturnToStartColumn();
    }
    return 1;
}

int CSheetwright::SetTable(std::wstring table)
{
    m_table = std::move(table);
    return 1;
}

bool CSheetwright::FieldValue(int record, int field, std::string& value)
{
    value.clear();
    if (!m_querySet || !m_querySet->IsOpen())
        return false;
    compat::odbc::Result& set = *m_querySet;
    // Counted on from the current record: the recordset is never moved back.
    for (long long steps = 0;; ++steps) {
        if (steps >= set.Count())
            return true; // beyond the records: an empty text
        if (steps == record) {
            value = set.Value(field);
            return true;
        }
        set.Next();
    }
}

std::wstring CSheetwright::GetFieldValue(int record, int field)
{
    std::string value;
    FieldValue(record, field, value);
    return UTF8ToUnicode(value.c_str());
}

std::wstring CSheetwright::QueryFirstField(std::wstring statement)
{
    if (!m_querySet || !Run(*m_querySet, ToUtf8(statement)))
        return {};
    return UTF8ToUnicode(m_querySet->Value(0).c_str());
}

int CSheetwright::QueryWithValue(std::wstring statement)
{
    return m_querySet && Run(*m_querySet, ToUtf8(statement) + " '" + ToUtf8(m_queryValue) + "'") ? 1 : 0;
}

// ---- IPutData slots fed from the database ----

int CSheetwright::PutDbValueAtMarker(int record, int field, std::wstring marker)
{
    std::string value;
    if (!FieldValue(record, field, value))
        return 0;
    return PutValueAtMarker(UTF8ToUnicode(value.c_str()), std::move(marker));
}

int CSheetwright::PutDbQueryAtMarker(std::wstring query, std::wstring marker)
{
    if (!m_querySet || !Run(*m_querySet, ToUtf8(query)) || m_querySet->Count() == 0)
        return 0;
    return PutValueAtMarker(UTF8ToUnicode(m_querySet->Value(0).c_str()), std::move(marker));
}

int CSheetwright::PutDbValueAtCell(int record, int field, int sheet, int row, int column)
{
    std::string value;
    if (!FieldValue(record, field, value))
        return 0;
    return PutValueAtCell(UTF8ToUnicode(value.c_str()), sheet, row, column);
}

int CSheetwright::PutDbQueryAtCell(std::wstring query, int sheet, int row, int column)
{
    // A statement that yields no record writes nothing.
    if (!m_querySet || !Run(*m_querySet, ToUtf8(query)) || m_querySet->Count() == 0)
        return 0;
    return PutValueAtCell(UTF8ToUnicode(m_querySet->Value(0).c_str()), sheet, row, column);
}

int CSheetwright::PutDbColumnMatches(std::wstring field, int sheet, int row, int column)
{
    if (!m_querySet || !m_querySet->IsOpen())
        return 0;
    std::string name = ToUtf8(field);
    int done = 1;
    for (int c = 0; c < m_querySet->Columns(); ++c) {
        if (m_querySet->ColumnName(c) != name)
            continue;
        std::string value;
        if (!FieldValue(0, c, value) || !PutValueAtCell(UTF8ToUnicode(value.c_str()), sheet, row, column))
            done = 0;
    }
    return done;
}

} // namespace report
