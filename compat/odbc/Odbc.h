#pragma once

// A small wrapper of the ODBC API (unixODBC) for the report libraries' database copies: connect with a
// connection string, run a statement forward-only, read its columns and values as UTF-8 text, list the
// user tables from the catalogue, and quote identifiers with the driver's own quote character.
// Statements are the caller's SQL, run as given; only identifiers (table names) are quoted here.

#include <memory>
#include <string>
#include <vector>

namespace compat::odbc {

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Connects without a prompt. False with the driver manager's or driver's diagnostic in *error.
    bool Open(const std::string& connectString, std::string* error);
    bool IsOpen() const;
    void Close();

    // The name as an identifier: between the driver's SQL_IDENTIFIER_QUOTE_CHAR, an embedded quote
    // character doubled. A driver without one gets the name between double quotes (the SQL standard's).
    std::string QuoteIdentifier(const std::string& name) const;

    // The names of the catalogue's tables of type TABLE (system tables and views left out), in its order.
    bool UserTables(std::vector<std::string>& names, std::string* error);

    struct Handles;
    Handles& Raw() { return *m_h; }

private:
    std::unique_ptr<Handles> m_h;
};

// One statement's result, read forward only.
class Result {
public:
    explicit Result(Connection& connection);
    ~Result();
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;

    // Runs the statement (closing an earlier result first). False, with the diagnostic, when the driver
    // refuses it; the result is then closed.
    bool Execute(const std::string& sql, std::string* error);
    bool IsOpen() const { return m_open; }
    void Close();

    int Columns() const { return static_cast<int>(m_names.size()); }
    // The column's name (from 0); empty beyond the columns.
    std::string ColumnName(int column) const;

    // Moves to the next record; false at the end (or on an error, with *error set when given).
    bool Next(std::string* error = nullptr);
    // The current record's value as UTF-8 text; empty for NULL, for a column beyond the columns and
    // before the first Next.
    std::string Value(int column);
    // The records this result has moved onto since it was run.
    long long Count() const { return m_count; }

private:
    Connection& m_connection;
    void* m_stmt = nullptr;
    bool m_open = false;
    bool m_onRecord = false;
    long long m_count = 0;
    std::vector<std::string> m_names;
    std::vector<std::string> m_values; // of the current record, read once per column
    std::vector<bool> m_read;
};

} // namespace compat::odbc
