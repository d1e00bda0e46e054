// The loaders against fixture files written by fixtures/make_fixtures.py.
#include "app/record/FileLoad.h"
#include "app/record/tests/Support.h"
#include "base/bytes/File.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

namespace {

using record::CFileLoad;
using record::CreateFileLoad;

std::unique_ptr<record::IFileLoad> Opened(const std::string& name, int type = 0)
{
    auto loader = CreateFileLoad(type);
    loader->SetFileName(Fixture(name));
    EXPECT_EQ(loader->Open(), 1) << name;
    return loader;
}

TEST(FileLoad, ChainedLegacyFileListsItsRecords)
{
    auto loader = Opened("chained_legacy.qwd");
    EXPECT_EQ(loader->GetVersion(), 3003u);
    EXPECT_EQ(loader->GetChannelCount(), 4u);
    EXPECT_EQ(loader->GetFileSize(), 188u);
    ASSERT_EQ(loader->GetRecordCount(), 3u);
    EXPECT_EQ(loader->GetFirstRecordLength(), 40u);
    EXPECT_EQ(loader->IsIndexedFile(), 0);
    const uint32_t lengths[] = {40, 60, 24};
    for (uint32_t i = 0; i < 3; ++i) {
        uint32_t length = 0;
        const uint8_t* rec = loader->GetRecord(i, &length);
        ASSERT_NE(rec, nullptr);
        EXPECT_EQ(length, lengths[i]);
        EXPECT_EQ(rec[length - 1], i + 1); // fill byte
    }
    EXPECT_EQ(loader->GetRecord(3, nullptr), nullptr);
    uint32_t headerLength = 0;
    EXPECT_EQ(loader->GetHeader(&headerLength), loader->GetBaseAddress());
    EXPECT_EQ(headerLength, 64u);
    EXPECT_EQ(loader->Close(), 0);
    EXPECT_EQ(loader->IsOpen(), 0);
    EXPECT_EQ(loader->GetRecordCount(), 0u);
    EXPECT_EQ(loader->GetBaseAddress(), nullptr);
}

TEST(FileLoad, DamagedChainsDoNotOpen)
{
    // One byte short, a tail too short for a length word, a zero header length, a zero length in the
    // middle, and a length that would wrap a 32-bit position back to the start.
    for (const char* name : {"chained_one_short.qwd", "chained_tail3.qwd", "chained_zero_header.qwd",
                             "chained_zero_record.qwd", "chained_wrap.qwd"}) {
        auto loader = CreateFileLoad(0);
        loader->SetFileName(Fixture(name));
        EXPECT_EQ(loader->Open(), 0) << name;
        EXPECT_EQ(loader->GetRecordCount(), 0u) << name;
    }
}

// A record shorter than its head (the length word and the word after it, 8 bytes) is refused where it
// starts; the walk does not go on from inside it and blame the record it would find there. The chain is
// the fixture's header record and 59 records of 100 bytes, so the record under test starts at byte 5964.
TEST(FileLoad, ARecordShorterThanItsHeadIsRefusedWhereItStarts)
{
    const std::optional<std::string> fixture = bytes::ReadWholeFile(Fixture("chained_legacy.qwd"));
    ASSERT_TRUE(fixture && fixture->size() >= 64);
    const auto word = [](uint32_t v) {
        return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                           static_cast<char>((v >> 16) & 0xFF), static_cast<char>(v >> 24)};
    };
    const auto record = [&](uint32_t length) {
        std::string r = word(length);
        r.resize(std::max<uint32_t>(length, 4), '\x11');
        return r;
    };
    std::string chain = fixture->substr(0, 64); // the header record, 64 bytes long
    for (int i = 0; i < 59; ++i)
        chain += record(100);
    ASSERT_EQ(chain.size(), 5964u);
    struct Case {
        const char* what;
        std::string tail; // from byte 5964 on
        bool opens;
    } const cases[] = {
        // What lies 7 bytes on reads as a length past the end of the file.
        {"7 bytes, in a record of 40", word(7) + std::string(36, '\x7f'), false},
        {"7 bytes, a record of 40 behind it", word(7) + "abc" + record(40), false},
        {"7 bytes, the last record", word(7) + "abc", false},
        {"4 bytes, the last record", word(4), false},
        {"5 bytes, then a record of 8", word(5) + "x" + record(8), false},
        {"8 bytes, its head only", record(8), true},
    };
    const std::string path = std::string(::testing::TempDir()) + "/short_record.qwd";
    for (const Case& c : cases) {
        const std::string file = chain + c.tail;
        ASSERT_TRUE(bytes::WriteFileAtomically(
            path, bytes::Bytes(reinterpret_cast<const uint8_t*>(file.data()), file.size())));
        auto loader = CreateFileLoad(0);
        loader->SetFileName(path);
        EXPECT_EQ(loader->Open(), c.opens ? 1 : 0) << c.what;
        if (c.opens) {
            EXPECT_EQ(loader->GetRecordCount(), 60u) << c.what;
            continue;
        }
        EXPECT_EQ(loader->GetRecordCount(), 0u) << c.what;
        const std::string why = loader->GetFailure();
        EXPECT_NE(why.find("the record at byte 5964 "), std::string::npos) << c.what << ": " << why;
        EXPECT_NE(why.find("shorter than its 8-byte head"), std::string::npos) << c.what << ": " << why;
    }
}

TEST(FileLoad, HeaderOnlyFileOpensWithoutRecords)
{
    auto loader = Opened("chained_header_only.qwd");
    EXPECT_EQ(loader->GetRecordCount(), 0u);
    EXPECT_EQ(loader->GetFirstRecordLength(), 0u);
    EXPECT_EQ(loader->GetRecord(0, nullptr), nullptr);
}

TEST(FileLoad, MissingEmptyAndUnnamedFilesDoNotOpen)
{
    auto loader = CreateFileLoad(0);
    EXPECT_EQ(loader->Open(), 0);
    loader->SetFileName(Fixture("no_such_file.qwd"));
    EXPECT_EQ(loader->Open(), 0);
    const std::string empty = std::string(::testing::TempDir()) + "/empty.qwd";
    FILE* f = std::fopen(empty.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    loader->SetFileName(empty);
    EXPECT_EQ(loader->Open(), 0);
    EXPECT_EQ(loader->IsOpen(), 0);
    EXPECT_EQ(CreateFileLoad(2), nullptr);
}

TEST(FileLoad, IndexedFileRecordsSpanToTheNextOffset)
{
    auto loader = Opened("indexed_mini.qwd");
    EXPECT_EQ(loader->IsIndexedFile(), 1);
    EXPECT_EQ(loader->GetVersion(), record::kIndexedMagic);
    EXPECT_EQ(loader->GetChannelCount(), 0u);
    ASSERT_EQ(loader->GetRecordCount(), 3u);
    uint32_t headerLength = 0;
    const uint8_t* header = loader->GetHeader(&headerLength);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header, loader->GetBaseAddress() + 72);
    EXPECT_EQ(headerLength, 4u); // channel 2, group 1
    uint64_t total = 72 + headerLength;
    for (uint32_t i = 0; i < 3; ++i) {
        uint32_t length = 0;
        const uint8_t* rec = loader->GetRecord(i, &length);
        ASSERT_NE(rec, nullptr);
        EXPECT_EQ(rec, loader->GetBaseAddress() + total);
        total += length;
    }
    // n + 1 offsets are stored, but record n does not exist.
    EXPECT_EQ(loader->GetRecord(3, nullptr), nullptr);
}

TEST(FileLoad, IndexedCountsAndOffsetsAreCheckedAgainstTheFile)
{
    // A huge announced count keeps only the entries inside the file.
    auto huge = Opened("indexed_huge_count.qwd");
    EXPECT_EQ(huge->GetRecordCount(), 3u);
    for (uint32_t i = 0; i < huge->GetRecordCount(); ++i)
        EXPECT_NE(huge->GetRecord(i, nullptr), nullptr);
    // An index past the end: no records, no read.
    auto past = Opened("indexed_index_past_end.qwd");
    EXPECT_EQ(past->GetRecordCount(), 0u);
    EXPECT_EQ(past->GetRecord(0, nullptr), nullptr);
    auto loader = CreateFileLoad(0);
    loader->SetFileName(Fixture("indexed_72.qwd"));
    EXPECT_EQ(loader->Open(), 0);
}

TEST(FileLoad, CsvFilesAreCutAtSeparators)
{
    auto plain = Opened("csv_plain.csv", 1);
    EXPECT_EQ(plain->GetVersion(), 6003u);
    EXPECT_EQ(plain->GetChannelCount(), 0u);
    ASSERT_EQ(plain->GetRecordCount(), 2u);
    uint32_t length = 0;
    const uint8_t* header = plain->GetHeader(&length);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(header), length), "Model,QW1\r\nVersion,1\r\n");
    const uint8_t* last = plain->GetRecord(1, &length);
    // The last record is shorter than a separator after its own: the text stays in it.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(last), length), "***************\r\nab");

    auto none = Opened("csv_none.csv", 1);
    EXPECT_EQ(none->GetRecordCount(), 0u);
    EXPECT_EQ(none->GetHeader(&length), nullptr);

    auto twice = Opened("csv_double.csv", 1);
    ASSERT_EQ(twice->GetRecordCount(), 2u);
    EXPECT_NE(twice->GetRecord(0, &length), nullptr);
    EXPECT_EQ(length, 15u);
    EXPECT_EQ(twice->IsIndexedFile(), 0);
}

TEST(FileLoad, ReopeningParsesAgain)
{
    auto loader = Opened("chained_legacy.qwd");
    EXPECT_EQ(loader->Open(), 1);
    EXPECT_EQ(loader->GetRecordCount(), 3u);
    loader->SetFileName(Fixture("chained_header_only.qwd"));
    EXPECT_EQ(loader->Open(), 1);
    EXPECT_EQ(loader->GetRecordCount(), 0u);
}

} // namespace
