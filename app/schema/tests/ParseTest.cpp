// Parsing through the size-capped helper: fixtures written by python3-protobuf and our own wire encoder.
#include "app/schema/tests/Fixtures.h"

#include "app/schema/QWminiData.pb.h"
#include "app/schema/QWminiInfo.pb.h"
#include "app/schema/Schema.h"
#include "app/schema/qwd_file.pb.h"
#include "app/schema/qwi_config.pb.h"
#include "app/schema/qwi_data.pb.h"

#include <google/protobuf/unknown_field_set.h>
#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using google::protobuf::Message;
using google::protobuf::util::MessageDifferencer;

// Writes the protobuf varint form: seven bits per byte, lowest group first, with the high bit set
// on each byte that has another behind it. For example 794 (0x31A) becomes 0x9A 0x06.
void AppendVarint(std::string& out, std::uint64_t value)
{
    // The body runs before the test, so 0 still yields its one byte 0x00; a plain while loop would
    // write nothing for it.
    do {
        out.push_back(static_cast<char>((value & 0x7F) | (value > 0x7F ? 0x80 : 0)));
        value >>= 7;
    } while (value);
}

TEST(SchemaParse, EmptyRangeFailsOnlyForMessagesWithRequiredFields)
{
    struct Case {
        // Held through the base class so that one loop can parse four different message types.
        std::unique_ptr<Message> message;
        bool ok;
    };
    // An empty range is valid wire data, so only the check for required fields can refuse it: the
    // two header types have such fields, the two data types parse to an empty message.
    Case cases[] = {{std::make_unique<QwdFile::FileHeader>(), false},
                    {std::make_unique<pb::PBQwInfo>(), false},
                    {std::make_unique<QwdFile::FileFrame>(), true},
                    {std::make_unique<pb::PBQwData>(), true}};
    for (Case& c : cases) {
        EXPECT_EQ(schema::ParseFromBytes(*c.message, nullptr, 0), c.ok) << c.message->GetTypeName();
    }
}

TEST(SchemaParse, HeaderCarriesDeviceInformationAndKeepsThePassword)
{
    auto header = ParseFixture<QwdFile::FileHeader>("header_full.bin");
    EXPECT_EQ(header.version(), 60000u);
    EXPECT_EQ(header.sample_count(), 1024u);
    EXPECT_EQ(header.channel_selected(), 5u);
    EXPECT_EQ(header.checksum().crc32(), 0xDEADBEEFu);
    ASSERT_EQ(header.data_info_size(), 3);
    // Reading an absent submessage yields its defaults rather than an error, so presence is
    // asserted before the many reads through info.
    ASSERT_TRUE(header.has_device_info());
    const QwDataSerialize::QwInfoSerialize& info = header.device_info();
    EXPECT_EQ(info.channel(), 4u);
    EXPECT_EQ(info.max_element_group(), 2u);
    ASSERT_EQ(info.device_info().v_range_size(), 2);
    EXPECT_FLOAT_EQ(info.device_info().v_range(1), 300.0f);
    ASSERT_EQ(info.device_info().v_auto_range_size(), 2);
    // 257 does not fit in one byte and would read as 1 if the value were narrowed to eight bits;
    // the -1 after it checks that the sign survives.
    EXPECT_EQ(info.device_info().v_auto_range(0), 257);
    EXPECT_EQ(info.device_info().v_auto_range(1), -1);
    EXPECT_EQ(info.math_param().hrm_max_order(), 50u);
    EXPECT_EQ(info.math_param().user_def_expression(0), "U1*I1");
    EXPECT_EQ(info.motor_config().reserved1(), 7u);
    // The field is a signed 32-bit number, so an address whose top bit is set reads as negative.
    EXPECT_EQ(info.network_config().ip_address(), -1062731519);
    EXPECT_EQ(info.remote_info().user_name(), "admin");
    EXPECT_EQ(info.remote_info().user_password(), "s3cret!");
    EXPECT_EQ(info.hardware_info().inter_options(), "/GPIB/LAN");
}

// A false result does not mean an empty message: the fields present in the bytes are still decoded
// and can be read, and only the absent required one makes the parse fail.
TEST(SchemaParse, MissingRequiredFieldFailsButKeepsWhatWasDecoded)
{
    auto header = ParseFixture<QwdFile::FileHeader>("header_no_version.bin", false);
    EXPECT_FALSE(header.has_version());
    EXPECT_EQ(header.sample_count(), 1024u);
    EXPECT_EQ(header.device_info().channel(), 4u);

    auto info = ParseFixture<pb::PBQwInfo>("miniinfo_no_group.bin", false);
    EXPECT_EQ(info.channel(), 4u);
    EXPECT_EQ(info.remote_info().user_name(), "admin");

    auto minimal = ParseFixture<pb::PBQwInfo>("miniinfo_minimal.bin");
    EXPECT_EQ(minimal.channel(), 2u);
    EXPECT_EQ(minimal.max_element_group(), 1u);
    EXPECT_FALSE(minimal.has_device_info());
    // Reading through an unset submessage is allowed and gives its default instance, hence a size
    // of 0 here.
    EXPECT_EQ(minimal.math_param().vt_size(), 0);
}

TEST(SchemaParse, FrameFieldsIncludingNegativeInt32AndWideWords)
{
    auto frame = ParseFixture<QwdFile::FileFrame>("frame_unpacked.bin");
    EXPECT_EQ(frame.samp_time().year(), 2024u);
    EXPECT_EQ(frame.samp_time().milli_second(), 250u);
    EXPECT_EQ(frame.integ_time(), 3600000u);
    const QwDataSerialize::QwDataHeader& h = frame.frame_header();
    ASSERT_EQ(h.u_range_over_size(), 2);
    EXPECT_EQ(h.u_range_over(0), 257);
    // Protobuf extends a negative int32 to 64 bits on the wire, so -5 arrives as a ten-byte varint
    // and must come back as the same 32-bit value.
    EXPECT_EQ(h.u_range_over(1), -5);
    EXPECT_EQ(h.current_meas_mode(), 130u);
    EXPECT_DOUBLE_EQ(h.u_real_range(0), 600.0);
    const QwDataSerialize::QwData& d = frame.frame_sample();
    ASSERT_EQ(d.u_size(), 2);
    ASSERT_EQ(d.u(0).data_size(), 3);
    EXPECT_FLOAT_EQ(d.u(0).data(1), -2.25f);
    // An element without data still counts as an element: u_size() is 2 although the second trace
    // is empty.
    EXPECT_EQ(d.u(1).data_size(), 0);
    EXPECT_FLOAT_EQ(d.speed().data(0), 1000.0f);
    EXPECT_FALSE(d.has_torque());
    const QwDataSerialize::QwDataProcessed& p = frame.frame_proc();
    ASSERT_EQ(p.normal().channel_data_size(), 2);
    EXPECT_DOUBLE_EQ(p.normal().channel_data(0).p(), 979.625);
    EXPECT_FLOAT_EQ(p.harmonic().channel_data(0).u(2), 11.5f);
    EXPECT_FLOAT_EQ(p.harmonic().channel_data(0).u_fft(0).image(), -1.0f);
    EXPECT_EQ(p.user().eta_on(0), 256);
    EXPECT_EQ(p.user_data_size(), 3);
    EXPECT_DOUBLE_EQ(p.iec().pwr_spec(0).data(0).s(), 2.0);
    // Forty set bits, so a field or accessor cut to 32 bits would give 0xFFFFFFFF and fail here.
    EXPECT_EQ(p.motor().validate(), 0xFFFFFFFFFFu);
    EXPECT_FALSE(p.has_cycle());
}

TEST(SchemaParse, PackedAndUnpackedRepeatedFieldsGiveTheSameMessage)
{
    // Guards the comparison below: if both fixtures held the same bytes, equal messages would
    // prove nothing about the two encodings.
    EXPECT_NE(ReadFixture("frame_packed.bin"), ReadFixture("frame_unpacked.bin"));
    auto packed = ParseFixture<QwdFile::FileFrame>("frame_packed.bin");
    auto unpacked = ParseFixture<QwdFile::FileFrame>("frame_unpacked.bin");
    EXPECT_TRUE(MessageDifferencer::Equals(packed, unpacked));
}

TEST(SchemaParse, UnknownNumbersAndWrongWireTypesGoToTheUnknownFields)
{
    auto frame = ParseFixture<QwdFile::FileFrame>("frame_unknown.bin");
    const google::protobuf::Reflection* reflection = frame.GetReflection();
    // Unknown fields are stored with the message in which they occurred, so the frame's own two
    // and the two inside samp_time are counted separately.
    EXPECT_EQ(reflection->GetUnknownFields(frame).field_count(), 2);
    EXPECT_EQ(frame.samp_time().GetReflection()->GetUnknownFields(frame.samp_time()).field_count(), 2);
    EXPECT_EQ(frame.samp_time().year(), 2024u); // the fixed32 "year" did not replace it
    // This also clears nested messages. It has to come before the comparison, because Equals
    // compares unknown fields too.
    frame.DiscardUnknownFields();
    EXPECT_TRUE(MessageDifferencer::Equals(frame, ParseFixture<QwdFile::FileFrame>("frame_unpacked.bin")));
}

TEST(SchemaParse, TruncatedOrBadlyEndedFramesFail)
{
    auto shortFrame = ParseFixture<QwdFile::FileFrame>("frame_short.bin", false);
    EXPECT_EQ(shortFrame.samp_time().year(), 2024u); // decoded before the damaged part
    ParseFixture<QwdFile::FileFrame>("frame_stray_endgroup.bin", false);
    std::vector<std::uint8_t> mini = ReadFixture("minidata.bin");
    pb::PBQwData data;
    // Without its last byte the final field is incomplete, so the parse has to fail.
    EXPECT_FALSE(schema::ParseFromBytes(data, mini.data(), mini.size() - 1));
}

TEST(SchemaParse, MiniMessagesShareTheWireFormatOfTheirCounterparts)
{
    std::vector<std::uint8_t> infoBytes = ReadFixture("miniinfo_full.bin");
    auto header = ParseFixture<QwdFile::FileHeader>("header_full.bin");
    // The two sides are different generated types, which MessageDifferencer cannot compare, so
    // their serialized bytes are compared instead.
    EXPECT_EQ(header.device_info().SerializeAsString(), std::string(infoBytes.begin(), infoBytes.end()));
    QwDataSerialize::QwInfoSerialize asChained;
    ASSERT_TRUE(schema::ParseFromBytes(asChained, infoBytes.data(), infoBytes.size()));
    EXPECT_TRUE(MessageDifferencer::Equals(asChained, header.device_info()));

    auto mini = ParseFixture<pb::PBQwData>("minidata.bin");
    auto frame = ParseFixture<QwdFile::FileFrame>("frame_unpacked.bin");
    EXPECT_EQ(mini.h().SerializeAsString(), frame.frame_header().SerializeAsString());
    EXPECT_EQ(mini.d().SerializeAsString(), frame.frame_sample().SerializeAsString());
    EXPECT_EQ(mini.ex().SerializeAsString(), frame.frame_proc().SerializeAsString());
    // The round trip goes mini to chained to mini, so a field that only one of the two types knew,
    // or typed differently, would show up in one of the comparisons.
    std::string ex = mini.ex().SerializeAsString();
    QwDataSerialize::QwDataProcessed processed;
    ASSERT_TRUE(schema::ParseFromBytes(processed, ex.data(), ex.size()));
    EXPECT_TRUE(MessageDifferencer::Equals(processed, frame.frame_proc()));
    std::string back = processed.SerializeAsString();
    pb::PBQwData_QwDataEx miniEx;
    ASSERT_TRUE(schema::ParseFromBytes(miniEx, back.data(), back.size()));
    EXPECT_TRUE(MessageDifferencer::Equals(miniEx, mini.ex()));
}

TEST(SchemaParse, EightBitTextsArriveByteForByte)
{
    // "\xc4\xe3" is not UTF-8 (a GBK character): the recordings hold their texts in the instrument's code
    // page.
    const std::string bytes("\x1a\x02\xc4\xe3", 4);
    // The bytes are the tag 0x1a (field 3, length-delimited: 3 << 3 | 2), the length 2 and the two
    // text bytes.
    QwDataSerialize::RemoteInfo remote;
    // Capturing has to start before the parse, since a complaint would be written during it.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(schema::ParseFromBytes(remote, bytes.data(), bytes.size()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), ""); // the debug-build UTF-8 complaint stays quiet
    EXPECT_EQ(remote.user_name(), "\xc4\xe3");
}

// A frame of exactly `total` bytes: one unknown length-delimited field filling it.
std::string FrameOfSize(std::size_t total)
{
    std::string prefix;
    AppendVarint(prefix, 99u << 3 | 2u);
    std::string length;
    // The 4 reserves room for the length varint itself. A total of 67108864 with the two-byte tag
    // leaves 67108858, which lies in the four-byte varint range of 2097152 to 268435455; the check
    // below catches a total for which this no longer holds.
    AppendVarint(length, total - prefix.size() - 4);
    EXPECT_EQ(length.size(), 4u);
    std::string out = prefix + length;
    // Fills up with exactly as many payload bytes as the length announces, so the field ends where
    // the range ends.
    out.resize(total, 'x');
    return out;
}

// Both frames are well formed and differ by one byte in size, so only the size cap can explain the
// different results.
TEST(SchemaParse, RangesAboveSixtyFourMebibytesAreRefused)
{
    QwdFile::FileFrame frame;
    std::string bytes = FrameOfSize(schema::kMaxParseBytes);
    EXPECT_TRUE(schema::ParseFromBytes(frame, bytes.data(), bytes.size()));
    EXPECT_EQ(frame.GetReflection()->GetUnknownFields(frame).field_count(), 1);
    bytes = FrameOfSize(schema::kMaxParseBytes + 1);
    EXPECT_FALSE(schema::ParseFromBytes(frame, bytes.data(), bytes.size()));
    // The message still held the unknown field of the first parse, so 0 shows that a refused call
    // leaves no old content behind.
    EXPECT_EQ(frame.GetReflection()->GetUnknownFields(frame).field_count(), 0);
}

// The two depths lie on either side of protobuf's default recursion limit of 100.
TEST(SchemaParse, NestingDeeperThanOneHundredLevelsFails)
{
    struct Case {
        int depth;
        bool ok;
    };
    for (Case c : {Case{99, true}, Case{101, false}}) {
        std::string bytes;
        // All start tags come before the first end tag, so each group lies inside the one before;
        // alternating them would give neighbours at depth one.
        for (int i = 0; i < c.depth; ++i) {
            AppendVarint(bytes, 60u << 3 | 3u); // start group
        }
        // As many end tags as start tags with the same field number keep the bytes well formed, so
        // the case of 101 fails for its depth and not for an unclosed group.
        for (int i = 0; i < c.depth; ++i) {
            AppendVarint(bytes, 60u << 3 | 4u); // end group
        }
        QwdFile::FileFrame frame;
        EXPECT_EQ(schema::ParseFromBytes(frame, bytes.data(), bytes.size()), c.ok) << c.depth;
    }
}

} // namespace
