#pragma once

#include <cstddef>
#include <string>

namespace google::protobuf {
class Message;
} // namespace google::protobuf

// The message classes themselves are generated from the schema files; include them as
// "app/schema/qwd_file.pb.h", "app/schema/qwi_config.pb.h", "app/schema/qwi_data.pb.h",
// "app/schema/QWminiData.pb.h" and "app/schema/QWminiInfo.pb.h". Every deliverable that reads record files
// links Recordschema.so, so the five files are registered once per process.
namespace schema {

// The most bytes one message may take. The instruments never write a larger record; a larger range is
// taken for a damaged file and refused before a byte of it is read.
inline constexpr std::size_t kMaxParseBytes = 64u * 1024u * 1024u;

// Parses exactly `size` bytes at `data` into `message`, which is cleared first. True only when the bytes
// are well-formed, end cleanly (no stray end-group tag) and every required field is present; on failure the
// fields decoded up to that point stay in the message. A missing required field is logged with the type
// and the field names. Ranges above kMaxParseBytes are refused (false, message left empty), and messages
// nested deeper than 100 levels fail. Use this instead of the generated ParseFromArray, which has no size
// cap. Safe on any thread for messages that thread owns.
ORVIX_EXPORT bool ParseFromBytes(google::protobuf::Message& message, const void* data, std::size_t size);

// The text form of a message for logs and diagnostics, with every secret (the remote-access password of
// the device information) shown as "<redacted>" and the unknown fields of a message that holds a secret
// left out, since a secret written with the wrong wire type lands there. Anything that prints, exports or
// logs a record-file message goes through this, never through DebugString or operator<<.
ORVIX_EXPORT std::string ToLogText(const google::protobuf::Message& message);

} // namespace schema
