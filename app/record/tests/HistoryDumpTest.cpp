// HistoryDump against the sqlite3 command reading the same databases: channel count and every channel's
// sample count agree, the name, extremes, triggers and the record set's line are there; a folder that
// cannot be read is refused with a reason and a failing status.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string Capture(const std::string& cmd, int* status)
{
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return out;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p))
        out.append(buf, n);
    const int rc = pclose(p);
    *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

// Checks every channel line of the dump against the sqlite3 command's reading of the same databases and
// that the dump lists the meta-data's channels; the number of channel lines.
int AgreeWithSqlite(const std::string& out, const std::string& folder, const std::string& meta)
{
    int status = -1;
    // The sqlite3 command's view: the channels of the meta-data, each channel's codes.
    const std::string channels = Capture("sqlite3 '" + meta + "' 'SELECT count(*) FROM channel'", &status);
    int seen = 0;
    size_t at = 0;
    while ((at = out.find("\nchannel ", at)) != std::string::npos) {
        ++at;
        int idx = 0, triggers = 0;
        long long samples = 0;
        char file[256] = {};
        EXPECT_EQ(std::sscanf(out.c_str() + at,
                              "channel %d file=%255s rate=%*s begin=%*s end=%*s samples=%lld "
                              "min=%*u max=%*u triggers=%d",
                              &idx, file, &samples, &triggers),
                  4)
            << out.substr(at, 120);
        ++seen;
        const std::string db = folder + "/" + file;
        EXPECT_EQ(std::to_string(samples) + "\n",
                  Capture("sqlite3 '" + db + "' 'SELECT sum(length(codes)) / 2 FROM frame'", &status))
            << file;
        EXPECT_EQ(std::to_string(triggers) + "\n",
                  Capture("sqlite3 '" + db + "' 'SELECT count(*) FROM trigger'", &status))
            << file;
    }
    EXPECT_EQ(std::to_string(seen) + "\n", channels);
    return seen;
}

TEST(HistoryDump, AgreesWithTheSqliteCommand)
{
    char tmpl[] = "/tmp/historydump-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string folder = tmpl;
    const std::string write = "/usr/bin/python3 '" MXR_FIXTURE_WRITER "' '" + folder +
                              "' @2017-04-21T07:29:11.mxs 200000 4096 '0:a.db:1:ramp30000|t5,500' "
                              "'1:b.db:0.5:const40000x12345' '2:c.db:1:1,2,3'";
    ASSERT_EQ(std::system(write.c_str()), 0);
    std::string meta;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().extension() == ".mxs")
            meta = e.path().string();
    int status = -1;
    const std::string out = Capture("'" HISTORY_DUMP "' '" + meta + "'", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out.substr(0, 20), "2017-04-21 07:29:11\n");

    EXPECT_EQ(AgreeWithSqlite(out, folder, meta), 3);
    EXPECT_NE(out.find("channel 1 file=b.db rate=200000 begin=0 end=12345 samples=12345 min=40000 max=40000"),
              std::string::npos)
        << out;
    // 30000 samples at 200 kHz: decimation 2, records of 20000 samples.
    EXPECT_NE(out.find("\nrecords 2 decimation 2\n"), std::string::npos) << out;

    const std::string refused = Capture("'" HISTORY_DUMP "' '" + folder + "/none.mxs'", &status);
    EXPECT_NE(status, 0);
    EXPECT_NE(refused.find("refused"), std::string::npos);

    // A recording of a negative rate is refused naming that rate.
    const std::string negative = folder + "/negative";
    const std::string writeNegative = "/usr/bin/python3 '" MXR_FIXTURE_WRITER "' '" + negative +
                                      "' @2017-04-21T07:29:11.mxs -5 4096 '0:a.db:1:1,2,3'";
    ASSERT_EQ(std::system(writeNegative.c_str()), 0);
    std::string negativeMeta;
    for (const auto& e : std::filesystem::directory_iterator(negative))
        if (e.path().extension() == ".mxs")
            negativeMeta = e.path().string();
    const std::string bad = Capture("'" HISTORY_DUMP "' '" + negativeMeta + "'", &status);
    EXPECT_NE(status, 0);
    EXPECT_NE(bad.find("refused: " + negativeMeta +
                       " is not a readable recording (the recording's rate -5 is outside 0 to 2147483647)"),
              std::string::npos)
        << bad;
    std::filesystem::remove_all(folder);
}

TEST(HistoryDump, ReadsTheSimulatorsTwentySecondRecording)
{
    char tmpl[] = "/tmp/historydump-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string folder = tmpl;
    int status = -1;
    Capture("'" QWSIM "' --model MXR900 --write-history '" + folder + "' --seconds 20", &status);
    ASSERT_EQ(status, 0);
    const std::string meta = folder + "/MXR900.mxs";
    const std::string out = Capture("'" HISTORY_DUMP "' '" + meta + "'", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(AgreeWithSqlite(out, folder, meta), 12);
    // 20 s at 50 kHz: 100 records of 10000 samples.
    EXPECT_NE(out.find("\nrecords 100 decimation 1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("channel 11 file=CH12.db rate=50000 begin=0 end=1000000 samples=1000000"),
              std::string::npos);
    std::filesystem::remove_all(folder);
}

} // namespace
