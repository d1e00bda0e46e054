/*
 * Carries statements and results between UTF-8 strings and the wide-character calls of ODBC. A
 * Connection owns the environment and connection handles; a Result borrows them through Raw,
 * allocates its own statement, and must be used in the order Execute, Next, Value. Text goes out
 * through ToWide and comes back through FromWide, while a failed call is turned into text by
 * Diagnostic before its handle is freed. Both classes close what they hold before they open anew,
 * so one object can serve many times.
 */
#include "compat/odbc/Odbc.h"

#include "base/bytes/Utf8.h"

#include <sql.h>
#include <sqlext.h>

#include <cstring>

namespace compat::odbc {

// The handles are defined here so that the header needs no ODBC includes. connected is kept apart
// from dbc because a connection handle exists before the connect and after a failed one.
struct Connection::Handles {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    bool connected = false;
};

namespace {

// SQLWCHAR text (UTF-16 in unixODBC) as UTF-8; lone surrogates become U+FFFD.
std::string FromWide(const SQLWCHAR* text, std::size_t units)
{
    std::string out;
    for (std::size_t i = 0; i < units; ++i) {
        std::uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            // The extra step of i skips the second half.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        bytes::AppendUtf8(out, c);
    }
    return out;
}

// UTF-8 as SQLWCHAR text; invalid bytes become U+FFFD.
std::basic_string<SQLWCHAR> ToWide(const std::string& s)
{
    std::basic_string<SQLWCHAR> out;
    for (std::size_t i = 0; i < s.size();) {
        auto b = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits give the length of the sequence; 0 marks a byte that cannot
        // start one, such as a stray continuation byte.
        std::size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        std::uint32_t c = 0xFFFD;
        if (len && i + len <= s.size()) {
            c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
            for (std::size_t k = 1; k < len; ++k) {
                auto t = static_cast<unsigned char>(s[i + k]);
                if ((t & 0xC0) != 0x80) {
                    c = 0xFFFD;
                    // Only the bytes before the offending one are consumed, so that byte is
                    // decoded afresh: E5 41 gives U+FFFD and then "A".
                    len = k;
                    break;
                }
                c = (c << 6) | (t & 0x3F);
            }
        } else {
            len = 1;
        }
        i += len;
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        if (c >= 0x10000) {
            c -= 0x10000;
            // Splits a code point above U+FFFF into a surrogate pair: 0x1F600 less 0x10000 is
            // 0xF600, which gives D83D and DE00.
            out += static_cast<SQLWCHAR>(0xD800 + (c >> 10));
            out += static_cast<SQLWCHAR>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<SQLWCHAR>(c);
        }
    }
    return out;
}

// The diagnostics of the handle, "[state] text" for each, joined by "; ".
std::string Diagnostic(SQLSMALLINT type, SQLHANDLE handle)
{
    std::string all;
    // Diagnostic records are numbered from 1; the loop ends at the first one that is not there, or
    // after eight.
    for (SQLSMALLINT i = 1; i <= 8; ++i) {
        SQLWCHAR state[6] = {};
        SQLWCHAR text[1024] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        SQLRETURN r = SQLGetDiagRecW(type, handle, i, state, &native, text, 1024, &length);
        if (!SQL_SUCCEEDED(r))
            break;
        if (!all.empty())
            all += "; ";
        // The reported length is that of the full message, even when the buffer held less; the cap
        // keeps the read within the 1023 units before the terminator.
        all += "[" + FromWide(state, 5) + "] " +
               FromWide(text, std::min<std::size_t>(static_cast<std::size_t>(length), 1023));
    }
    return all.empty() ? std::string("the database layer reported an error without a text") : all;
}

void SetError(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
}

} // namespace

Connection::Connection() : m_h(std::make_unique<Handles>()) {}

Connection::~Connection()
{
    Close();
}

bool Connection::Open(const std::string& connectString, std::string* error)
{
    Close();
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_h->env))) {
        SetError(error, "the ODBC driver manager cannot be started");
        return false;
    }
    // The version has to be set before a connection handle can be allocated from the environment.
    SQLSetEnvAttr(m_h->env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, m_h->env, &m_h->dbc))) {
        // A failed allocation leaves its diagnostic on the parent handle, so it is read from the
        // environment, and before Close frees that.
        SetError(error, Diagnostic(SQL_HANDLE_ENV, m_h->env));
        Close();
        return false;
    }
    std::basic_string<SQLWCHAR> text = ToWide(connectString);
    SQLWCHAR out[1024];
    SQLSMALLINT outLength = 0;
    // NOPROMPT makes an incomplete connection string fail instead of opening a dialogue. The
    // completed string the driver returns in out is not used.
    SQLRETURN r = SQLDriverConnectW(m_h->dbc, nullptr, text.data(), static_cast<SQLSMALLINT>(text.size()),
                                    out, 1024, &outLength, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(r)) {
        SetError(error, Diagnostic(SQL_HANDLE_DBC, m_h->dbc));
        Close();
        return false;
    }
    m_h->connected = true;
    return true;
}

bool Connection::IsOpen() const
{
    return m_h->connected;
}

// Works from any stage that Open reached. The order is fixed by ODBC: disconnect, free the
// connection, then free its environment. The handles are nulled afterwards, so a second call does
// nothing.
void Connection::Close()
{
    if (m_h->connected)
        SQLDisconnect(m_h->dbc);
    m_h->connected = false;
    if (m_h->dbc != SQL_NULL_HDBC)
        SQLFreeHandle(SQL_HANDLE_DBC, m_h->dbc);
    if (m_h->env != SQL_NULL_HENV)
        SQLFreeHandle(SQL_HANDLE_ENV, m_h->env);
    m_h->dbc = SQL_NULL_HDBC;
    m_h->env = SQL_NULL_HENV;
}

std::string Connection::QuoteIdentifier(const std::string& name) const
{
    std::string quote = "\"";
    if (m_h->connected) {
        char buf[8] = {};
        SQLSMALLINT length = 0;
        // ODBC answers with a single blank when the driver has no quoting, and the double quote
        // then stays. The length test keeps out an empty answer, which would match at every
        // position below without moving i forward.
        if (SQL_SUCCEEDED(SQLGetInfo(m_h->dbc, SQL_IDENTIFIER_QUOTE_CHAR, buf, sizeof buf, &length)) &&
            length > 0 && std::strcmp(buf, " ") != 0)
            quote.assign(buf, std::strlen(buf));
    }
    std::string out = quote;
    for (std::size_t i = 0; i < name.size();) {
        // Doubling an embedded quote keeps the name one identifier: odd " name becomes "odd ""
        // name".
        if (name.compare(i, quote.size(), quote) == 0) {
            out += quote + quote;
            i += quote.size();
        } else {
            out += name[i++];
        }
    }
    return out + quote;
}

bool Connection::UserTables(std::vector<std::string>& names, std::string* error)
{
    names.clear();
    if (!m_h->connected) {
        SetError(error, "no database is open");
        return false;
    }
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_h->dbc, &stmt))) {
        SetError(error, Diagnostic(SQL_HANDLE_DBC, m_h->dbc));
        return false;
    }
    std::basic_string<SQLWCHAR> type = ToWide("TABLE");
    // Null catalogue, schema and table arguments set no restriction, so the type alone selects.
    SQLRETURN r = SQLTablesW(stmt, nullptr, 0, nullptr, 0, nullptr, 0, type.data(),
                             static_cast<SQLSMALLINT>(type.size()));
    bool ok = SQL_SUCCEEDED(r);
    if (!ok)
        SetError(error, Diagnostic(SQL_HANDLE_STMT, stmt));
    while (ok && SQL_SUCCEEDED(r = SQLFetch(stmt))) {
        SQLWCHAR buf[512];
        SQLLEN length = 0;
        // Column 3 of the SQLTables result is the table name. The length is in bytes, hence the
        // division, and the cap of 511 leaves out the terminator. A NULL name has a negative
        // length and is skipped.
        if (SQL_SUCCEEDED(SQLGetData(stmt, 3, SQL_C_WCHAR, buf, sizeof buf, &length)) && length > 0)
            names.push_back(FromWide(
                buf, std::min<std::size_t>(static_cast<std::size_t>(length) / sizeof(SQLWCHAR), 511)));
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return ok;
}

// Only a reference is kept: the connection must outlive this object and stay open while a
// statement is in use, since disconnecting drops the statements made on it.
Result::Result(Connection& connection) : m_connection(connection) {}

Result::~Result()
{
    Close();
}

// Also empties the names and the count, so a closed result reports no columns and Next and Value
// find nothing to read.
void Result::Close()
{
    if (m_stmt)
        SQLFreeHandle(SQL_HANDLE_STMT, m_stmt);
    m_stmt = nullptr;
    m_open = false;
    m_onRecord = false;
    m_count = 0;
    m_names.clear();
    m_values.clear();
    m_read.clear();
}

bool Result::Execute(const std::string& sql, std::string* error)
{
    Close();
    Connection::Handles& h = m_connection.Raw();
    if (!h.connected) {
        SetError(error, "no database is open");
        return false;
    }
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, h.dbc, &stmt))) {
        SetError(error, Diagnostic(SQL_HANDLE_DBC, h.dbc));
        return false;
    }
    // Stored before anything can fail, so that Close, here or in the destructor, frees it.
    m_stmt = stmt;
    // Cursor attributes must be set before the statement runs. Forward-only and read-only suffice,
    // as Next only ever fetches the following record.
    SQLSetStmtAttr(stmt, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_FORWARD_ONLY), 0);
    SQLSetStmtAttr(stmt, SQL_ATTR_CONCURRENCY, reinterpret_cast<SQLPOINTER>(SQL_CONCUR_READ_ONLY), 0);
    std::basic_string<SQLWCHAR> text = ToWide(sql);
    SQLRETURN r = SQLExecDirectW(stmt, text.data(), static_cast<SQLINTEGER>(text.size()));
    // SQL_NO_DATA is what an UPDATE or DELETE that touches no row returns, so it is no failure.
    if (!SQL_SUCCEEDED(r) && r != SQL_NO_DATA) {
        SetError(error, Diagnostic(SQL_HANDLE_STMT, stmt));
        Close();
        return false;
    }
    SQLSMALLINT columns = 0;
    SQLNumResultCols(stmt, &columns);
    // ODBC counts columns from 1, m_names from 0. A statement without a result set has 0 columns;
    // it still counts as open, but Next returns false.
    for (SQLSMALLINT c = 1; c <= columns; ++c) {
        SQLWCHAR name[256] = {};
        SQLSMALLINT length = 0;
        SQLDescribeColW(stmt, c, name, 256, &length, nullptr, nullptr, nullptr, nullptr);
        m_names.push_back(FromWide(
            name, std::min<std::size_t>(static_cast<std::size_t>(std::max<SQLSMALLINT>(length, 0)), 255)));
    }
    m_open = true;
    return true;
}

std::string Result::ColumnName(int column) const
{
    return column >= 0 && column < Columns() ? m_names[static_cast<std::size_t>(column)] : std::string();
}

bool Result::Next(std::string* error)
{
    // Cleared first, so that after the end or an error Value returns empty text rather than the
    // last record's.
    m_onRecord = false;
    if (!m_open || m_names.empty())
        return false;
    SQLRETURN r = SQLFetch(m_stmt);
    if (r == SQL_NO_DATA)
        return false;
    if (!SQL_SUCCEEDED(r)) {
        SetError(error, Diagnostic(SQL_HANDLE_STMT, m_stmt));
        return false;
    }
    m_onRecord = true;
    ++m_count;
    // Drops the previous record's values; Value fills the new ones only when asked.
    m_values.assign(m_names.size(), std::string());
    m_read.assign(m_names.size(), false);
    return true;
}

std::string Result::Value(int column)
{
    if (!m_onRecord || column < 0 || column >= Columns())
        return {};
    auto c = static_cast<std::size_t>(column);
    // Every column is read once, in any order: the value is kept for a second read.
    if (m_read[c])
        return m_values[c];
    // Marked before the read, so that a NULL or failed column is not asked for again either:
    // SQLGetData does not deliver a fully read column a second time.
    m_read[c] = true;
    std::basic_string<SQLWCHAR> text;
    SQLWCHAR buf[1024];
    for (;;) {
        SQLLEN length = 0;
        SQLRETURN r =
            SQLGetData(m_stmt, static_cast<SQLUSMALLINT>(column + 1), SQL_C_WCHAR, buf, sizeof buf, &length);
        if (r == SQL_NO_DATA || !SQL_SUCCEEDED(r) || length == SQL_NULL_DATA)
            break;
        // The length is what was left before this call, in bytes. With 2-byte units the buffer has
        // 2048 bytes, so a value of 3000 units reports 6000, 3954 and 1908 bytes and arrives as
        // 1023, 1023 and 954 units.
        std::size_t units = length == SQL_NO_TOTAL || static_cast<std::size_t>(length) >= sizeof buf
                                ? 1023
                                : static_cast<std::size_t>(length) / sizeof(SQLWCHAR);
        text.append(buf, units);
        // A piece that was cut short returns SQL_SUCCESS_WITH_INFO instead, and the loop fetches
        // the next one.
        if (r == SQL_SUCCESS)
            break;
    }
    // Converted only once complete, because a surrogate pair may be split between two pieces.
    m_values[c] = FromWide(text.data(), text.size());
    return m_values[c];
}

} // namespace compat::odbc
