// The history reader over recordings written by an independent writer (write_recording.py, Python's own
// sqlite3 module): the union's name and channels, single codes, range extremes, entries and display points.
#include "history/Archivist/FileDataReader.h"
#include "history/Archivist/HistoryDataSetUnionReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace Datavault;

// Widens byte by byte, which gives the right text only for ASCII such as the paths and names used
// here.
std::wstring Wide(const std::string& s)
{
    return std::wstring(s.begin(), s.end());
}

// Gives each test a temporary folder of its own and gathers failed-check messages in m_checks, so
// a test can count them. Unions and readers made through Open and Reader are kept as members,
// which lets the raw pointers those helpers return stay valid for the whole test body.
class Archivist : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer
        // to a literal.
        char tmpl[] = "/tmp/archivist-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_root = tmpl;
        m_previousSink =
            basekit::SetCheckSink([this](int, const std::string& text) { m_checks.push_back(text); });
    }
    void TearDown() override
    {
        // The installed sink captures this fixture, so it must be gone before the fixture is. The
        // unions and readers are members and are destroyed only after TearDown; removing their
        // files first works because POSIX keeps an unlinked file readable while it is open.
        basekit::SetCheckSink(m_previousSink);
        fs::remove_all(m_root);
    }

    // Writes a recording into <root>/<folder>; returns the meta-data file's path.
    std::string Write(const std::string& folder, const std::string& meta, int rate, int frameLength,
                      const std::vector<std::string>& channels)
    {
        // Each argument is quoted for the shell. Channel specifications such as
        // "0:c.db:1:ramp100|t10,20,30|z5,6" contain bars that would otherwise start a pipeline.
        std::string cmd = "/usr/bin/python3 '" ARCHIVIST_FIXTURE_WRITER "' '" + m_root + "/" + folder +
                          "' '" + meta + "' " + std::to_string(rate) + " " + std::to_string(frameLength);
        for (const auto& c : channels)
            cmd += " '" + c + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(m_root + "/" + folder)) {
            const std::string name = e.path().filename().string();
            // With a leading '@' the writer chooses the file's stem itself, so the file is found
            // by its extension: "@2017-04-21T07:29:11.mxs" looks for a name ending in ".mxs".
            // Other names must match exactly.
            if (meta[0] == '@' ? name.ends_with(meta.substr(meta.find('.'))) : name == meta)
                return e.path().string();
        }
        return {};
    }

    // A union reader holding one reference, released at the end of the test.
    HistoryDataSetUnionReader* Open(const std::string& path, bool expect = true)
    {
        auto* r = new HistoryDataSetUnionReader();
        // Stored before Init runs, so the union is released even when Init is expected to fail.
        m_unions.emplace_back(r);
        EXPECT_EQ(r->Init(Wide(path)), expect) << path;
        return r;
    }

    // Collects the sets in list order. The pointers belong to the union and last as long as
    // m_unions holds it.
    std::vector<IDataSet*> Sets(HistoryDataSetUnionReader* r)
    {
        std::vector<IDataSet*> v;
        auto it = r->GetIterator();
        while (it->HasNext())
            v.push_back(it->Next());
        return v;
    }

    FileDataReader* Reader(IDataSet* set)
    {
        // The cast holds because FileDataSet::CreateDataReader makes a FileDataReader. The tests
        // need the concrete type for members the interface lacks, such as the 16-bit GetAt and
        // FindTriggerIndexInRange.
        auto* reader = static_cast<FileDataReader*>(set->CreateDataReader());
        m_readers.emplace_back(reader);
        return reader;
    }

    std::string m_root;
    std::vector<std::string> m_checks;
    basekit::CheckSink m_previousSink;
    // Readers go before their unions (declared later, destroyed first).
    std::vector<basekit::ScopedRef<HistoryDataSetUnionReader>> m_unions;
    std::vector<basekit::ScopedRef<IDataReader>> m_readers;
};

// The interface takes a byte pointer but writes a whole 16-bit code, hence the cast. An empty
// range must give 65535, so a call that left v at 0 would be noticed.
uint16_t MinOf(FileDataReader* r, int64_t b, int64_t e)
{
    uint16_t v = 0;
    r->GetMinValue(b, e, reinterpret_cast<uint8_t*>(&v));
    return v;
}
uint16_t MaxOf(FileDataReader* r, int64_t b, int64_t e)
{
    uint16_t v = 0;
    r->GetMaxValue(b, e, reinterpret_cast<uint8_t*>(&v));
    return v;
}

// Records the points in the order they are pushed, so a test can check their number and position
// as well as their values.
struct MinMaxPoints : IDataReader::MinMaxDataPusher::MinMaxData {
    std::vector<std::pair<double, double>> points;
    void PushMinMax(const double& lo, const double& hi) override { points.emplace_back(lo, hi); }
};
struct Values : IDataReader::InterpolateDataPusher::InterpolateData {
    std::vector<double> values;
    void PushValue(double v) override { values.push_back(v); }
};

TEST_F(Archivist, UnionNameComesFromTheStemOrTheFileName)
{
    // "12a.xyz" starts with digits but is not a number, so it keeps its full file name, extension
    // included, just as "run.xyz" does.
    struct Case {
        std::string meta;
        std::wstring name;
    } cases[] = {{"@2017-04-21T07:29:11.mxs", L"2017-04-21 07:29:11"},
                 {"run.xyz", L"run.xyz"},
                 {"12a.xyz", L"12a.xyz"}};
    int n = 0;
    for (const auto& c : cases) {
        // Each case gets its own folder, so the search by extension in Write cannot pick up
        // another case's file.
        const std::string path = Write("r" + std::to_string(n++), c.meta, 50000, 100, {});
        auto* u = Open(path);
        EXPECT_EQ(u->GetDataSetUnionDes()->name, c.name) << c.meta;
        EXPECT_EQ(u->GetDataSetUnionDes()->path, Wide(path));
        EXPECT_EQ(u->GetDataSetUnionDes()->first, 11);
        EXPECT_EQ(u->GetDataSetUnionDes()->second, 22);
        // No channels: nothing to iterate and no trigger set.
        EXPECT_FALSE(u->GetIterator()->HasNext());
        EXPECT_EQ(u->GetTriggerDataSet(), nullptr);
        EXPECT_EQ(u->GetDataType(), kHistoryData);
    }
}

// Covers two ways to fail: a path that does not exist, and a file that exists but is not an SQLite
// database.
TEST_F(Archivist, UnreadableMetaDataIsRefused)
{
    Open(m_root + "/missing/MXR900.mxs", false);
    fs::create_directories(m_root + "/junk");
    std::system(("echo not-a-database > '" + m_root + "/junk/MXR900.mxs'").c_str());
    Open(m_root + "/junk/MXR900.mxs", false);
}

TEST_F(Archivist, ChannelsListInOrderWithTheirDescriptions)
{
    // The indices 3, 0, 7 are out of numeric order on purpose: a list sorted by index would differ
    // from the meta-data order expected below.
    const std::string path = Write("rec", "MXR900.mxs", 50000, 100,
                                   {"3:c3.db:0.5:ramp300", "0:c0.db:2:ramp10", "7:gone.db:1:none"});
    auto* u = Open(path);
    const auto sets = Sets(u);
    ASSERT_EQ(sets.size(), 3u);
    const int idx[] = {3, 0, 7};
    const double coef[] = {0.5, 2, 1};
    for (size_t i = 0; i < sets.size(); ++i) {
        IDataSourceDescription* d = sets[i]->GetDataSourceDescription();
        EXPECT_EQ(d->GetChannelIndex(), idx[i]);
        EXPECT_EQ(d->GetCoefficient(), coef[i]);
        EXPECT_EQ(d->GetSampleRate(), 50000.0);
        EXPECT_EQ(d->GetSourceType(), 1);
        EXPECT_EQ(d->GetName(), L"CH");
        EXPECT_EQ(d->GetFirstMetaValue(), 11);
    }
    // Channel 3 is the trigger set because it is listed first; channel 0 is not preferred.
    EXPECT_EQ(u->GetTriggerDataSet(), sets[0]);
    EXPECT_EQ(Reader(sets[0])->GetEndIndex(), 300);
    EXPECT_EQ(Reader(sets[1])->GetEndIndex(), 10);
    // A channel whose database is missing is listed without data.
    EXPECT_EQ(Reader(sets[2])->GetEndIndex(), 0);

    auto it = u->GetIterator();
    while (it->HasNext())
        it->Next();
    // Next at the end gives null instead of failing, and Reset makes the same iterator start again
    // from the first set.
    EXPECT_EQ(it->Next(), nullptr);
    it->Reset();
    EXPECT_EQ(it->Next(), sets[0]);
}

TEST_F(Archivist, ChannelFilesOutsideTheFolderAreNotRead)
{
    // A real channel database beside the recording's folder, and names that reach it.
    Write("beside", "x.mxs", 1000, 100, {"0:outside.db:1:ramp50"});
    // The outside database holds 50 samples, so a channel that reached it would report an end of
    // 50 instead of 0. The names try a relative path, an absolute path and a detour through a
    // subfolder; "ok.db" shows that a plain name in the same recording still opens.
    const std::string outside = m_root + "/beside/outside.db";
    const std::string path = Write("rec", "MXR900.mxs", 1000, 100,
                                   {"0:../beside/outside.db:1:none", "1:" + outside + ":1:none",
                                    "2:sub/../../beside/outside.db:1:none", "3:ok.db:1:ramp20"});
    const auto sets = Sets(Open(path));
    ASSERT_EQ(sets.size(), 4u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Reader(sets[i])->GetEndIndex(), 0) << i;
    EXPECT_EQ(Reader(sets[3])->GetEndIndex(), 20);
}

TEST_F(Archivist, ChannelNamesAreFileNamesNeverUris)
{
    // SQLite reads a name beginning "file:" as a URI, whose path may lie anywhere; opened from the
    // recording's own folder by a bare name, the channel's name must still stay inside that folder.
    Write("beside", "x.mxs", 1000, 100, {"0:outside.db:1:ramp50"});
    const std::string outside = m_root + "/beside/outside.db";
    Write("rec", "MXR900.mxs", 1000, 100,
          {"0:file:" + outside + ":1:none", "1:file:../beside/outside.db:1:none", "2:ok.db:1:ramp20"});
    const fs::path previous = fs::current_path();
    // The bare name passed to Open carries no folder, so it is found only from here. Init opens
    // the channel databases before it returns, so the change is needed just for that call. It must
    // then be undone: the working folder belongs to the whole process, and TearDown deletes this
    // one.
    fs::current_path(m_root + "/rec");
    const auto sets = Sets(Open("MXR900.mxs"));
    fs::current_path(previous);
    ASSERT_EQ(sets.size(), 3u);
    EXPECT_EQ(Reader(sets[0])->GetEndIndex(), 0);
    EXPECT_EQ(Reader(sets[1])->GetEndIndex(), 0);
    EXPECT_EQ(Reader(sets[2])->GetEndIndex(), 20);
}

TEST_F(Archivist, ChannelTablesThatAreViewsAreNotRun)
{
    // A view stands where the frames' table should be: its query is the file's, not the reader's. Here it
    // gives codes of its own; an endless recursive one would keep the reader from ever returning.
    const std::string path = Write("rec", "MXR900.mxs", 1000, 100, {"0:view.db:1:none", "1:ok.db:1:ramp20"});
    // The view yields the ten rows 0, 100, ... 900 with 200 bytes, or 100 codes, each. If it were
    // read as a frame table the channel would end at 1000, so the end of 0 expected below shows
    // that it was passed over.
    const std::string script =
        "import sqlite3,sys; db=sqlite3.connect(sys.argv[1]); "
        "db.execute(\"CREATE VIEW frame AS WITH RECURSIVE c(first) AS (SELECT 0 UNION ALL SELECT first+100 "
        "FROM c WHERE first < 900) SELECT first, zeroblob(200) AS codes FROM c\"); db.commit()";
    const std::string cmd = "/usr/bin/python3 -c '" + script + "' '" + m_root + "/rec/view.db'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    const auto sets = Sets(Open(path));
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(Reader(sets[0])->GetEndIndex(), 0);
    EXPECT_EQ(Reader(sets[1])->GetEndIndex(), 20);
}

TEST_F(Archivist, CodesReadAcrossFramesAndOutsideTheRangeAreRefused)
{
    const auto sets = Sets(Open(Write("rec", "MXR900.mxs", 1000, 1000, {"0:c.db:1:ramp5000"})));
    FileDataReader* r = Reader(sets[0]);
    EXPECT_EQ(r->GetBeginIndex(), 0);
    EXPECT_EQ(r->GetEndIndex(), 5000);
    // Frames hold 1000 samples, so 999 and 1000 lie on either side of a boundary and 4999 is the
    // last sample. Going back to 2500 and then 17 makes the reader replace its cached frame in the
    // backward direction too. On the ramp each code equals its index.
    for (int64_t i : {0, 999, 1000, 4999, 2500, 17}) {
        uint16_t v = 0;
        ASSERT_TRUE(r->GetAt(i, &v)) << i;
        EXPECT_EQ(v, i) << i;
    }
    // Cleared so that the count below covers only the two refused reads, one check message for
    // each. The end index is exclusive, so 5000 is already outside.
    m_checks.clear();
    uint16_t v = 0;
    EXPECT_FALSE(r->GetAt(5000, &v));
    EXPECT_FALSE(r->GetAt(-1, &v));
    EXPECT_EQ(m_checks.size(), 2u);
    EXPECT_EQ(r->GetStatisticsGranularity(), 128);
    EXPECT_EQ(FileDataReader::kSampleCount, 4);
}

TEST_F(Archivist, RangeExtremesReadTheSamplesAndBlocksTheirWidthCalls)
{
    // Codes 1000 except marks placed where each range's reads do or do not reach.
    std::vector<int> codes(400, 1000);
    codes[1] = 5;    // not read by a 10-sample range (stride 2) nor a 63-sample one (stride 15)
    codes[8] = 7;    // read by the 10-sample range
    codes[59] = 4;   // skipped by the 63-sample range
    codes[60] = 6;   // read by it
    codes[200] = 3;  // in block 1
    codes[290] = 2;  // in block 2, the partial last block of [100, 300)
    codes[2] = 9000; // a maximum in block 0
    std::string list;
    for (int c : codes)
        list += (list.empty() ? "" : ",") + std::to_string(c);
    const auto sets = Sets(Open(Write("rec", "MXR900.mxs", 1000, 128, {"0:c.db:1:" + list})));
    FileDataReader* r = Reader(sets[0]);
    // Block answers are coarser than the range. [100, 300) reports 9000 from sample 2, which lies
    // before its start, and misses the 2 at sample 290, because block 2 runs on to 383 and is left
    // out. Empty and reversed ranges give 65535 and 0.
    struct Case {
        int64_t begin, end;
        uint16_t min, max;
    } cases[] = {
        {0, 3, 5, 9000},     // every sample
        {0, 10, 7, 9000},    // offsets 0, 2, 4, 6, 8
        {0, 63, 6, 1000},    // offsets 0, 15, 30, 45, 60: not 2
        {0, 64, 4, 9000},    // block 0, samples 0 to 127
        {100, 300, 3, 9000}, // blocks 0 and 1
        {300, 300, 65535, 0}, {5, 2, 65535, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MinOf(r, c.begin, c.end), c.min) << c.begin << ".." << c.end;
        EXPECT_EQ(MaxOf(r, c.begin, c.end), c.max) << c.begin << ".." << c.end;
        uint16_t lo = 0, hi = 0;
        // The combined call has to agree with the two separate ones on every route.
        r->GetMinAndMaxValue(c.begin, c.end, reinterpret_cast<uint8_t*>(&lo),
                             reinterpret_cast<uint8_t*>(&hi));
        EXPECT_EQ(lo, c.min);
        EXPECT_EQ(hi, c.max);
    }
}

TEST_F(Archivist, ExtremesOverFramesFarApartCostTheirFrames)
{
    // Written with the sqlite3 command: two frames 2^40 samples apart, each with its block extremes.
    const std::string path = Write("rec", "MXR900.mxs", 1000, 100, {"0:far.db:1:none"});
    // Block rows are keyed by block number: 2^40 / 128 = 8589934592. Codes are stored low byte
    // first, so x'0020' is 0x2000 and x'0800' is 0x0008. All the samples are zero, so a minimum of
    // 8 can come only from the block table.
    const std::string sql = "CREATE TABLE frame(first INTEGER PRIMARY KEY, codes BLOB);"
                            "CREATE TABLE block(first INTEGER PRIMARY KEY, maxima BLOB, minima BLOB);"
                            "INSERT INTO frame VALUES(0, zeroblob(256));"
                            "INSERT INTO frame VALUES(1099511627776, zeroblob(256));"
                            "INSERT INTO block VALUES(0, x'3412', x'1000');"
                            "INSERT INTO block VALUES(8589934592, x'0020', x'0800');";
    ASSERT_EQ(std::system(("sqlite3 '" + m_root + "/rec/far.db' \"" + sql + "\"").c_str()), 0);
    FileDataReader* r = Reader(Sets(Open(path))[0]);
    ASSERT_EQ(r->GetEndIndex(), 1099511627776 + 128);
    // The range spans 2^33 + 1 block numbers but only two are stored, so the reader has to go from
    // one stored row to the next and not count through the gap.
    EXPECT_EQ(MinOf(r, 0, r->GetEndIndex()), 0x0008);
    EXPECT_EQ(MaxOf(r, 0, r->GetEndIndex()), 0x2000);
}

TEST_F(Archivist, TriggerAndZeroEntries)
{
    const auto sets = Sets(Open(Write("rec", "MXR900.mxs", 1000, 100, {"0:c.db:1:ramp100|t10,20,30|z5,6"})));
    FileDataReader* r = Reader(sets[0]);
    ASSERT_EQ(r->GetTriggerDataCount(), 3);
    ASSERT_EQ(r->GetZeroDataCount(), 2);
    int64_t v = 0;
    EXPECT_TRUE(r->GetTriggerDataAt(2, &v));
    EXPECT_EQ(v, 30);
    EXPECT_TRUE(r->GetZeroDataAt(1, &v));
    EXPECT_EQ(v, 6);
    // Entries count from zero, so with three triggers entry 3 is the first one refused; a negative
    // entry is refused as well.
    EXPECT_FALSE(r->GetTriggerDataAt(3, &v));
    EXPECT_FALSE(r->GetZeroDataAt(-1, &v));

    // The pair is filled in even when the result is false: from 21 the next trigger is entry 2 at
    // sample 30, past the end of 25. The end is inclusive here, unlike in the extremes calls, so
    // [0, 10] finds the trigger at 10.
    struct Case {
        int64_t begin, end;
        bool found;
        std::pair<int64_t, int64_t> at;
    } cases[] = {{15, 25, true, {1, 20}}, {21, 25, false, {2, 30}}, {0, 10, true, {0, 10}}};
    for (const auto& c : cases) {
        std::pair<int64_t, int64_t> at{-1, -1};
        EXPECT_EQ(r->FindTriggerIndexInRange(c.begin, c.end, &at), c.found) << c.begin;
        EXPECT_EQ(at, c.at) << c.begin;
    }
    std::pair<int64_t, int64_t> at{-1, -1};
    // No trigger lies at or after 31, so only the result is checked and not the pair.
    EXPECT_FALSE(r->FindTriggerIndexInRange(31, 40, &at));
}

TEST_F(Archivist, MinMaxPointsLieOneWidthApartAndShowTheTrueExtremes)
{
    const auto sets = Sets(Open(
        Write("rec", "MXR900.mxs", 1000, 1000, {"0:ramp.db:1:ramp100000", "1:high.db:0.5:const40000x50"})));
    FileDataReader* ramp = Reader(sets[0]);
    DataTranslatorUnion translators;
    DataFreshInfo info{0, 100, nullptr};
    translators.Generate(Open(Write("rec", "MXR900.mxs", 1000, 1000, {})), &info);

    // 10 samples a point over 0..99: point n from samples 10n, 10n + 2, 10n + 4, 10n + 6 (codes are
    // offset binary about 32768).
    MinMaxPoints pts;
    ramp->GetMinMaxDataPusher()->SetSamplesPerPoint(10);
    ramp->GetMinMaxDataPusher()->PushData(&info, &pts);
    ASSERT_EQ(pts.points.size(), 10u);
    for (int n = 0; n < 10; ++n) {
        EXPECT_EQ(pts.points[n].first, 10 * n - 32768.0) << n;
        EXPECT_EQ(pts.points[n].second, 10 * n + 6 - 32768.0) << n;
    }

    // A long channel: the last point covers the last samples.
    MinMaxPoints longPts;
    DataFreshInfo all{0, 100000, nullptr};
    ramp->GetMinMaxDataPusher()->SetSamplesPerPoint(1000);
    // No translators were generated for this range, yet the points are expected in physical
    // values: the pusher was built with the channel's coefficient.
    ramp->GetMinMaxDataPusher()->PushData(&all, &longPts);
    ASSERT_EQ(longPts.points.size(), 100u);
    // A width of 1000 gives a stride of 250, so the last point reads samples 99000, 99250, 99500
    // and 99750. The ramp's codes wrap at 65536: 99000 becomes 33464 and gives 696, while 99750
    // becomes 34214 and gives 1446.
    EXPECT_EQ(longPts.points.back().first, 99000 % 65536 - 32768.0);
    EXPECT_EQ(longPts.points.back().second, 99750 % 65536 - 32768.0);

    // Values above 1000: (40000 - 32768) x 0.5.
    FileDataReader* high = Reader(sets[1]);
    MinMaxPoints highPts;
    DataFreshInfo h{0, 50, nullptr};
    high->GetMinMaxDataPusher()->SetSamplesPerPoint(5);
    high->GetMinMaxDataPusher()->PushData(&h, &highPts);
    ASSERT_EQ(highPts.points.size(), 10u);
    // The channel is constant, so both extremes of a point are the same value.
    EXPECT_EQ(highPts.points[0].first, 3616.0);
    EXPECT_EQ(highPts.points[0].second, 3616.0);

    // Below one sample a point nothing is pushed.
    MinMaxPoints none;
    ramp->GetMinMaxDataPusher()->SetSamplesPerPoint(0);
    ramp->GetMinMaxDataPusher()->PushData(&info, &none);
    EXPECT_TRUE(none.points.empty());
}

TEST_F(Archivist, InterpolatePointsAreEveryPthSampleTranslated)
{
    // Frames of three samples make a step of 4 land in a different frame each time.
    auto* u = Open(Write("rec", "MXR900.mxs", 1000, 3, {"0:ramp.db:2:ramp10"}));
    FileDataReader* r = Reader(Sets(u)[0]);
    DataTranslatorUnion translators;
    // Only whole steps count: 10 samples at 4 a point give 10 / 4 = 2 values, so sample 8 is left
    // out. A range shorter than one step still gives its first sample, as 20 a point over [3, 10)
    // does. An empty range or a step of 0 gives nothing.
    struct Case {
        int p;
        int64_t begin, end;
        std::vector<double> codes;
    } cases[] = {{4, 0, 10, {0, 4}}, {20, 3, 10, {3}}, {1, 7, 10, {7, 8, 9}}, {3, 5, 5, {}}, {0, 0, 10, {}}};
    for (const auto& c : cases) {
        DataFreshInfo info{c.begin, c.end, nullptr};
        // Run before PushData and again for every case, because the translators belong to one
        // range and info is new each time.
        translators.Generate(u, &info);
        Values got;
        r->GetInterpolatePusher()->SetSamplesPerPoint(c.p);
        r->GetInterpolatePusher()->PushData(&info, &got);
        std::vector<double> want;
        for (double code : c.codes)
            want.push_back((code - 32768) * 2);
        EXPECT_EQ(got.values, want) << c.p << " " << c.begin;
    }
}

TEST_F(Archivist, ObserversAreAddedOnce)
{
    auto* u = Open(Write("rec", "MXR900.mxs", 1000, 3, {"0:ramp.db:2:ramp10"}));
    FileDataReader* r = Reader(Sets(u)[0]);
    struct Obs : IDataReader::DataSetObserver {
        int n = 0;
        void OnDataUpdated() override { ++n; }
    } a;
    r->AddDataSetObserver(&a);
    // Drops earlier messages, so the comparison below sees only the one raised by the second add.
    m_checks.clear();
    r->AddDataSetObserver(&a);
    EXPECT_EQ(m_checks, std::vector<std::string>{"Observers can only be added once!"});
    r->UpdateData();
    // One call and not two: the refused second add left a single registration.
    EXPECT_EQ(a.n, 1);
    // The observer is a local that dies before the fixture's readers, so it has to leave the list
    // within the test.
    r->RemoveDataSetObserver(&a);
    r->UpdateData();
    EXPECT_EQ(a.n, 1);
    // Dropping the cached frames must not disturb a reader in use. Sample 9 is the only one in the
    // fourth frame, which is loaded on demand.
    u->ReleaseCache();
    uint16_t v = 0;
    EXPECT_TRUE(r->GetAt(9, &v));
    EXPECT_EQ(v, 9);
}

} // namespace
