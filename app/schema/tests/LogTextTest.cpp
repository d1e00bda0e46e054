// The text form for logs never shows the remote-access log-on (user name and password).
#include "app/schema/tests/Fixtures.h"

#include "app/schema/QWminiInfo.pb.h"
#include "app/schema/Schema.h"
#include "app/schema/qwd_file.pb.h"
#include "app/schema/qwi_config.pb.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

TEST(SchemaLogText, LogOnIsRedactedInChainedAndMiniHeaders)
{
    auto header = ParseFixture<QwdFile::FileHeader>("header_full.bin");
    auto mini = ParseFixture<pb::PBQwInfo>("miniinfo_full.bin");
    for (const std::string& text : {schema::ToLogText(header), schema::ToLogText(mini)}) {
        EXPECT_EQ(text.find("s3cret"), std::string::npos) << text;
        EXPECT_NE(text.find("user_password: \"<redacted>\""), std::string::npos) << text;
        EXPECT_NE(text.find("user_name: \"<redacted>\""), std::string::npos) << text;
        EXPECT_EQ(text.find("admin"), std::string::npos) << text;
        EXPECT_NE(text.find("channel: 4"), std::string::npos);
    }
    // The message itself keeps the stored value.
    EXPECT_EQ(header.device_info().remote_info().user_password(), "s3cret!");
    EXPECT_EQ(mini.remote_info().user_password(), "s3cret!");
}

TEST(SchemaLogText, PasswordWithTheWrongWireTypeDoesNotLeakThroughUnknownFields)
{
    // Field 4 (the password) sent as a group holding the text: the parser keeps it as an unknown field.
    const std::string group = std::string("\x23", 1) + "\x0a\x07" + "s3cret!" + "\x24";
    QwDataSerialize::RemoteInfo remote;
    ASSERT_TRUE(schema::ParseFromBytes(remote, group.data(), group.size()));
    EXPECT_FALSE(remote.has_user_password());
    EXPECT_EQ(remote.GetReflection()->GetUnknownFields(remote).field_count(), 1);
    EXPECT_EQ(schema::ToLogText(remote).find("s3cret"), std::string::npos);

    // Elsewhere unknown fields still show, since they help to diagnose a file.
    std::vector<std::uint8_t> bytes = ReadFixture("frame_unknown.bin");
    QwdFile::FileFrame frame;
    ASSERT_TRUE(schema::ParseFromBytes(frame, bytes.data(), bytes.size()));
    EXPECT_NE(schema::ToLogText(frame).find("50: 7"), std::string::npos);
}

} // namespace
