#include "compat/datavault/Store.h"

#include <sqlite3.h>

namespace Datavault::store {

Database::~Database()
{
    if (m_db)
        sqlite3_close_v2(m_db);
}

bool Database::Open(const std::string& path)
{
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    if (path.empty())
        return false;
    // SQLite (as the system builds it) reads a name beginning "file:" as a URI, whose path may lie anywhere
    // and whose parameters change how the file is opened; a name from a recording is a file name only.
    const std::string name = path.starts_with("file:") ? "./" + path : path;
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(name.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close_v2(db);
        return false;
    }
    // The schema is the file's own SQL, and a downloaded file may hold anything: a view named like one of
    // the tables runs whatever query it was given (an endless recursive one keeps every read from ever
    // returning) and functions in the schema run on every read. A recording has plain tables only.
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    // A file that is not a database only shows itself on the first read of its schema.
    if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return false;
    }
    m_db = db;
    return true;
}

std::unique_ptr<Statement> Database::Prepare(const char* sql) const
{
    if (!m_db)
        return nullptr;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) != SQLITE_OK || !stmt) {
        sqlite3_finalize(stmt);
        return nullptr;
    }
    return std::make_unique<Statement>(stmt);
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

void Statement::Reset()
{
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

void Statement::Bind(int index, int64_t value)
{
    sqlite3_bind_int64(m_stmt, index, value);
}

bool Statement::Step()
{
    return sqlite3_step(m_stmt) == SQLITE_ROW;
}

int64_t Statement::Int64(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

double Statement::Double(int column) const
{
    return sqlite3_column_double(m_stmt, column);
}

bool Statement::IsInteger(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_INTEGER;
}

bool Statement::IsNumber(int column) const
{
    const int t = sqlite3_column_type(m_stmt, column);
    return t == SQLITE_INTEGER || t == SQLITE_FLOAT;
}

std::string Statement::Text(int column) const
{
    if (sqlite3_column_type(m_stmt, column) != SQLITE_TEXT)
        return {};
    const auto* p = sqlite3_column_text(m_stmt, column);
    const int n = sqlite3_column_bytes(m_stmt, column);
    return p && n > 0 ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
}

std::pair<const uint8_t*, size_t> Statement::Blob(int column) const
{
    if (sqlite3_column_type(m_stmt, column) != SQLITE_BLOB)
        return {nullptr, 0};
    const void* p = sqlite3_column_blob(m_stmt, column);
    const int n = sqlite3_column_bytes(m_stmt, column);
    if (!p || n <= 0)
        return {nullptr, 0};
    return {static_cast<const uint8_t*>(p), static_cast<size_t>(n)};
}

} // namespace Datavault::store
