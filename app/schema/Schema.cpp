/*
 * Turns byte ranges into protobuf messages under a size limit, and turns messages into text that
 * is fit for logs. Parsing clears the target, refuses bad ranges, decodes, and only then looks for
 * missing required fields. Printing works on a private copy, which is masked by a recursive walk
 * before the printer sees it, so the caller's message keeps its real values.
 */
#include "app/schema/Schema.h"

#include "base/Logging.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/message.h>
#include <google/protobuf/stubs/logging.h>
#include <google/protobuf/text_format.h>
#include <google/protobuf/unknown_field_set.h>

#include <log4cplus/loggingmacros.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace schema {
namespace {

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

// Made on first use, not at load time: the log folder may only be known once main() has run.
log4cplus::Logger& SchemaLogger()
{
    static log4cplus::Logger logger = Utility::CreateTempLogger("Recordschema.log");
    return logger;
}

// Fields that hold secrets, by full name, so that messages of every pool are covered: the instrument's
// remote-access log-on, its user name as much as its password.
constexpr std::array<std::string_view, 4> kSecretFields = {
    "QwDataSerialize.RemoteInfo.user_name",
    "QwDataSerialize.RemoteInfo.user_password",
    "pb.PBQwInfo.RemoteInfo.user_name",
    "pb.PBQwInfo.RemoteInfo.user_password",
};
constexpr const char* kRedacted = "<redacted>";

// The match is on the whole dotted name, package and outer messages included, so a secret field
// that is renamed or moved needs its entry in the table changed with it.
bool IsSecret(const FieldDescriptor& field)
{
    for (std::string_view name : kSecretFields) {
        if (field.full_name() == name) {
            return true;
        }
    }
    return false;
}

// Looks at the type's own fields only, set or not. Nested messages are judged when Redact reaches
// them.
bool HoldsSecret(const google::protobuf::Descriptor& type)
{
    for (int i = 0; i < type.field_count(); ++i) {
        if (IsSecret(*type.field(i))) {
            return true;
        }
    }
    return false;
}

void Redact(Message& message)
{
    const Reflection* reflection = message.GetReflection();
    if (HoldsSecret(*message.GetDescriptor())) {
        // The text printer writes unknown fields out by number, so they have to go even when no
        // secret field is set.
        reflection->MutableUnknownFields(&message)->Clear();
    }
    std::vector<const FieldDescriptor*> fields;
    // Lists only the fields that are present, so an absent secret stays absent and does not show
    // up as a redacted one.
    reflection->ListFields(message, &fields);
    for (const FieldDescriptor* field : fields) {
        if (IsSecret(*field)) {
            if (field->is_repeated()) {
                for (int i = 0; i < reflection->FieldSize(message, field); ++i) {
                    reflection->SetRepeatedString(&message, field, i, kRedacted);
                }
            } else {
                // Reflection accepts this call for string fields only, so every name in the secret
                // table must be that of a string field.
                reflection->SetString(&message, field, kRedacted);
            }
        } else if (field->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
            if (field->is_repeated()) {
                for (int i = 0; i < reflection->FieldSize(message, field); ++i) {
                    Redact(*reflection->MutableRepeatedMessage(&message, field, i));
                }
            } else {
                Redact(*reflection->MutableMessage(&message, field));
            }
        }
    }
}

} // namespace

bool ParseFromBytes(Message& message, const void* data, std::size_t size)
{
    message.Clear();
    // Must come before the casts to int below, which a larger size might not survive. Exactly
    // 67108864 bytes still pass.
    if (size > kMaxParseBytes) {
        LOG4CPLUS_ERROR(SchemaLogger(), "refused to parse " << size << " bytes as " << message.GetTypeName()
                                                            << ": more than " << kMaxParseBytes);
        return false;
    }
    // A null pointer with size 0 goes on: no bytes are a valid encoding, and the message then
    // passes only if it has no required field.
    if (size > 0 && data == nullptr) {
        return false;
    }
    // The generated parsers complain (to stderr) about strings that are not UTF-8 in debug builds; the
    // recordings hold 8-bit texts in the instrument's code page, so those complaints are noise.
    google::protobuf::LogSilencer silence;
    google::protobuf::io::CodedInputStream input(static_cast<const std::uint8_t*>(data),
                                                 static_cast<int>(size));
    input.SetTotalBytesLimit(static_cast<int>(kMaxParseBytes));
    // The partial form leaves required fields unchecked, so that their absence is told apart from
    // malformed bytes and logged below.
    if (!message.MergePartialFromCodedStream(&input) || !input.ConsumedEntireMessage()) {
        return false;
    }
    if (!message.IsInitialized()) {
        LOG4CPLUS_ERROR(SchemaLogger(), "Can't parse message of type \""
                                            << message.GetTypeName()
                                            << "\" because it is missing required fields: "
                                            << message.InitializationErrorString());
        return false;
    }
    return true;
}

std::string ToLogText(const Message& message)
{
    // New() makes an object of the message's real class, though only the base type is known here.
    std::unique_ptr<Message> copy(message.New());
    copy->CopyFrom(message);
    Redact(*copy);
    std::string text;
    google::protobuf::TextFormat::Printer printer;
    printer.PrintToString(*copy, &text);
    return text;
}

} // namespace schema
