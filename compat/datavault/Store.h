#pragma once
// The SQLite store under the data manager: a database opened read-only and its prepared statements. No SQL
// text is ever built from what a database holds; every value goes in through a bound parameter.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace Datavault::store {

class Statement;

class Database {
public:
    Database() = default;
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens the file read-only (never created, never written). False when it is missing or not a database.
    bool Open(const std::string& path);
    bool IsOpen() const { return m_db != nullptr; }
    // Prepares one statement; null on failure (a table or column the database lacks).
    std::unique_ptr<Statement> Prepare(const char* sql) const;

private:
    sqlite3* m_db = nullptr;
};

class Statement {
public:
    explicit Statement(sqlite3_stmt* stmt) : m_stmt(stmt) {}
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void Reset();
    void Bind(int index, int64_t value);
    // True while a row is there; false at the end or on an error.
    bool Step();
    int64_t Int64(int column) const;
    double Double(int column) const;
    bool IsInteger(int column) const;
    bool IsNumber(int column) const;
    std::string Text(int column) const;
    // The blob's bytes (empty for NULL or a value of another type).
    std::pair<const uint8_t*, size_t> Blob(int column) const;

private:
    sqlite3_stmt* m_stmt;
};

} // namespace Datavault::store
