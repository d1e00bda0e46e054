// The ODBC wrapper through unixODBC and the SQLite ODBC driver, over a database the sqlite3 command made.
#include "compat/odbc/Odbc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using compat::odbc::Connection;
using compat::odbc::Result;

// Gives each test a fresh database in a temporary directory of its own, built by the sqlite3
// command rather than through the wrapper, so that a fault in the wrapper cannot hide in the data
// it is tested on.
struct Db : ::testing::Test {
    std::string dir;
    std::string file;
    void SetUp() override
    {
        // mkdtemp writes the final name over the X characters, so this must be a writable array.
        char tmpl[] = "/tmp/odbc-test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        file = dir + "/values.db";
        std::ofstream sql(dir + "/make.sql");
        // The rows cover the special cases: text beyond ASCII, a NULL, a quote character within a
        // table name, a table without records, and a view that UserTables must leave out.
        sql << "CREATE TABLE meters (name TEXT, volts REAL, note TEXT);\n"
               "INSERT INTO meters VALUES ('功率计 1', 230.5, NULL);\n"
               "INSERT INTO meters VALUES ('QW46', 229.75, 'ok');\n"
               "CREATE TABLE \"odd \"\" name\" (a INTEGER);\n"
               "INSERT INTO \"odd \"\" name\" VALUES (7);\n"
               "CREATE TABLE empty (x TEXT, y TEXT);\n"
               "CREATE VIEW v AS SELECT name FROM meters;\n";
        // Closing flushes the script to disk before the shell command reads it.
        sql.close();
        ASSERT_EQ(std::system(("sqlite3 '" + file + "' < '" + dir + "/make.sql'").c_str()), 0);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // NoCreat=1 is there so that opening a missing file fails instead of creating it; the failure
    // test checks both.
    std::string Connect() const { return "DRIVER={SQLite3};Database=" + file + ";NoCreat=1"; }
};

TEST_F(Db, ReadsTablesColumnsAndUtf8Values)
{
    Connection c;
    std::string error;
    ASSERT_TRUE(c.Open(Connect(), &error)) << error;
    std::vector<std::string> tables;
    ASSERT_TRUE(c.UserTables(tables, &error)) << error;
    // In the catalogue's order; the view is no table.
    EXPECT_EQ(tables, (std::vector<std::string>{"meters", "odd \" name", "empty"}));

    Result r(c);
    ASSERT_TRUE(r.Execute("SELECT * FROM " + c.QuoteIdentifier("meters"), &error)) << error;
    ASSERT_EQ(r.Columns(), 3);
    EXPECT_EQ(r.ColumnName(0), "name");
    EXPECT_EQ(r.ColumnName(2), "note");
    EXPECT_EQ(r.ColumnName(3), "");
    EXPECT_EQ(r.Value(0), ""); // before the first record
    ASSERT_TRUE(r.Next());
    EXPECT_EQ(r.Value(0), "功率计 1");
    EXPECT_EQ(r.Value(1), "230.5");
    EXPECT_EQ(r.Value(2), "");         // NULL
    EXPECT_EQ(r.Value(0), "功率计 1"); // read again
    ASSERT_TRUE(r.Next());
    EXPECT_EQ(r.Value(2), "ok");
    EXPECT_FALSE(r.Next());
    // The Next that found the end is not counted.
    EXPECT_EQ(r.Count(), 2);

    // A name holding the quote character is one identifier, never a way out of it.
    EXPECT_EQ(c.QuoteIdentifier("odd \" name"), "\"odd \"\" name\"");
    // Running a second statement on the same Result closes the first one, so no call to Close is
    // needed between them.
    ASSERT_TRUE(r.Execute("SELECT * FROM " + c.QuoteIdentifier("odd \" name"), &error)) << error;
    ASSERT_TRUE(r.Next());
    EXPECT_EQ(r.Value(0), "7");
    ASSERT_TRUE(r.Execute("SELECT * FROM " + c.QuoteIdentifier("empty"), &error)) << error;
    // The columns are described when the statement runs, so they are known even without a record.
    EXPECT_EQ(r.Columns(), 2);
    EXPECT_FALSE(r.Next());
}

TEST_F(Db, FailuresCarryTheDriversText)
{
    Connection c;
    std::string error;
    EXPECT_FALSE(c.Open("DRIVER={SQLite3};Database=" + dir + "/missing.db;NoCreat=1", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(c.IsOpen());
    EXPECT_FALSE(std::filesystem::exists(dir + "/missing.db"));
    // Emptied so that the text found below must come from the second failure.
    error.clear();
    EXPECT_FALSE(c.Open("DRIVER={No such driver};Database=x", &error));
    EXPECT_NE(error.find("No such driver"), std::string::npos) << error;

    // The same Connection opens after two failures, which shows that a failed Open leaves nothing
    // behind that blocks the next.
    ASSERT_TRUE(c.Open(Connect(), &error)) << error;
    Result r(c);
    error.clear();
    // Quoted, the whole text is a single table name and the semicolon ends no statement, so the
    // driver merely finds no such table.
    EXPECT_FALSE(r.Execute("SELECT * FROM " + c.QuoteIdentifier("meters; DROP TABLE meters"), &error));
    EXPECT_NE(error.find("no such table"), std::string::npos) << error;
    EXPECT_FALSE(r.IsOpen());
    EXPECT_FALSE(r.Next());
    ASSERT_TRUE(r.Execute("SELECT COUNT(*) FROM meters", &error)) << error;
    ASSERT_TRUE(r.Next());
    // Both rows are still there, so the DROP within the quoted name was never run.
    EXPECT_EQ(r.Value(0), "2");
}

} // namespace
