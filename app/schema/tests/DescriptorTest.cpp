// The registered schema: the files, their descriptors, and the mini files against their counterparts.
#include "app/schema/QWminiData.pb.h"
#include "app/schema/QWminiInfo.pb.h"
#include "app/schema/qwd_file.pb.h"
#include "app/schema/qwi_config.pb.h"
#include "app/schema/qwi_data.pb.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

using google::protobuf::Descriptor;
using google::protobuf::DescriptorPool;
using google::protobuf::FieldDescriptor;
using google::protobuf::FileDescriptor;

// What one schema file is expected to hold; the tests loop over these rows.
struct SchemaFile {
    const char* name;
    const char* package;
    int messages; // with the nested ones
    // Summed over all messages of the file, nested ones included.
    int fields;
    // Length in bytes of the file's serialized FileDescriptorProto.
    int descriptorBytes;
    // Generated symbol whose name spells special characters as hex codes: in qwd_5ffile_2eproto,
    // 5f is the underscore and 2e the dot of qwd_file.proto.
    const google::protobuf::internal::DescriptorTable* table;
};

// A change to a schema file must be matched in its row. QWminiData.proto has 41 messages against
// 40 in qwi_data.proto because of the frame pb.PBQwData, which the comparison test skips.
const SchemaFile kFiles[] = {
    {"qwd_file.proto", "QwdFile", 5, 36, 1025, &descriptor_table_qwd_5ffile_2eproto},
    {"qwi_config.proto", "QwDataSerialize", 9, 170, 4131, &descriptor_table_qwi_5fconfig_2eproto},
    {"qwi_data.proto", "QwDataSerialize", 40, 284, 6822, &descriptor_table_qwi_5fdata_2eproto},
    {"QWminiData.proto", "pb", 41, 287, 6776, &descriptor_table_QWminiData_2eproto},
    {"QWminiInfo.proto", "pb", 9, 170, 4079, &descriptor_table_QWminiInfo_2eproto},
};

// Appends the type first and then its nested types, depth first. The vector is not cleared, so
// calls for several types add up.
void CollectMessages(const Descriptor* type, std::vector<const Descriptor*>& out)
{
    out.push_back(type);
    for (int i = 0; i < type->nested_type_count(); ++i) {
        CollectMessages(type->nested_type(i), out);
    }
}

// A file descriptor lists its top-level messages only, hence the walk into each. The pointers
// belong to the descriptor pool and must not be deleted.
std::vector<const Descriptor*> MessagesOf(const FileDescriptor* file)
{
    std::vector<const Descriptor*> out;
    for (int i = 0; i < file->message_type_count(); ++i) {
        CollectMessages(file->message_type(i), out);
    }
    return out;
}

// Three classes are enough for five files: building qwd_file.proto also builds the two files it
// imports, while the mini files import nothing and need a call each. Gives null for a name that is
// not registered.
const FileDescriptor* FindFile(const char* name)
{
    // Asking a class for its descriptor makes sure the file has been built in the generated pool.
    QwdFile::FileHeader::descriptor();
    pb::PBQwData::descriptor();
    pb::PBQwInfo::descriptor();
    return DescriptorPool::generated_pool()->FindFileByName(name);
}

TEST(SchemaDescriptors, FilesHoldTheStatedMessagesFieldsAndDescriptorLengths)
{
    int total = 0;
    for (const SchemaFile& f : kFiles) {
        SCOPED_TRACE(f.name);
        const FileDescriptor* file = FindFile(f.name);
        // An ASSERT, since the lines below dereference the pointer.
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->package(), f.package);
        EXPECT_EQ(file->syntax(), FileDescriptor::SYNTAX_PROTO2);
        EXPECT_EQ(file->enum_type_count(), 0);
        EXPECT_EQ(file->extension_count(), 0);
        EXPECT_EQ(file->service_count(), 0);
        std::vector<const Descriptor*> messages = MessagesOf(file);
        int fields = 0;
        for (const Descriptor* m : messages) {
            fields += m->field_count();
        }
        EXPECT_EQ(static_cast<int>(messages.size()), f.messages);
        EXPECT_EQ(fields, f.fields);
        total += static_cast<int>(messages.size());

        // The descriptor embedded in the generated code, and the same file serialized again from the pool.
        EXPECT_EQ(f.table->size, f.descriptorBytes);
        EXPECT_STREQ(f.table->filename, f.name);
        google::protobuf::FileDescriptorProto proto;
        file->CopyTo(&proto);
        // Only the length is compared, so swapping a name for another of the same length would go
        // unnoticed here.
        EXPECT_EQ(static_cast<int>(proto.ByteSizeLong()), f.descriptorBytes);
    }
    // 5 + 9 + 40 + 41 + 9, the message column of the table.
    EXPECT_EQ(total, 104);
}

TEST(SchemaDescriptors, OnlyTheContainerFileImportsInTheStatedOrder)
{
    const FileDescriptor* qwd = FindFile("qwd_file.proto");
    ASSERT_EQ(qwd->dependency_count(), 2);
    EXPECT_EQ(qwd->dependency(0)->name(), "qwi_config.proto");
    EXPECT_EQ(qwd->dependency(1)->name(), "qwi_data.proto");
    for (const char* name : {"qwi_config.proto", "qwi_data.proto", "QWminiData.proto", "QWminiInfo.proto"}) {
        EXPECT_EQ(FindFile(name)->dependency_count(), 0) << name;
    }
}

// Walks every field of every file, and gathers the required ones to compare them as one set at the
// end.
TEST(SchemaDescriptors, FieldsAreNumberedInOrderWithoutOptionsAndOnlySixAreRequired)
{
    // Bool, bytes, enum and group fields are left out, so the first use of one fails the test.
    const std::set<int> scalarTypes = {FieldDescriptor::TYPE_UINT32, FieldDescriptor::TYPE_INT32,
                                       FieldDescriptor::TYPE_UINT64, FieldDescriptor::TYPE_INT64,
                                       FieldDescriptor::TYPE_FLOAT,  FieldDescriptor::TYPE_DOUBLE,
                                       FieldDescriptor::TYPE_STRING, FieldDescriptor::TYPE_MESSAGE};
    std::set<std::string> required;
    for (const SchemaFile& f : kFiles) {
        for (const Descriptor* m : MessagesOf(FindFile(f.name))) {
            EXPECT_EQ(m->options().ByteSizeLong(), 0u) << m->full_name();
            EXPECT_EQ(m->enum_type_count(), 0) << m->full_name();
            for (int i = 0; i < m->field_count(); ++i) {
                const FieldDescriptor* field = m->field(i);
                // Fields are indexed in the order of declaration, so the first must have number 1,
                // the second 2 and so on, without gaps.
                EXPECT_EQ(field->number(), i + 1) << field->full_name();
                EXPECT_FALSE(field->has_default_value()) << field->full_name();
                // Each value of a repeated number is therefore written with a tag of its own.
                EXPECT_FALSE(field->is_packed()) << field->full_name();
                EXPECT_EQ(field->options().ByteSizeLong(), 0u) << field->full_name();
                EXPECT_TRUE(scalarTypes.count(field->type())) << field->full_name();
                if (field->is_required()) {
                    required.insert(field->full_name());
                }
            }
        }
    }
    // Comparing whole sets catches a required field that was added as well as one that was lost.
    // It matters to readers because ParseFromBytes refuses a message that lacks one.
    EXPECT_EQ(required, (std::set<std::string>{"QwdFile.FileHeader.version", "QwdFile.FileContent.header",
                                               "QwDataSerialize.QwInfoSerialize.channel",
                                               "QwDataSerialize.QwInfoSerialize.max_element_group",
                                               "pb.PBQwInfo.channel", "pb.PBQwInfo.max_element_group"}));
}

// The counterpart of a mini message: the same place in the QwDataSerialize package, under the names the
// chained files use.
std::string CounterpartName(const std::string& mini)
{
    static const std::map<std::string, std::string> renamed = {
        {"pb.PBQwInfo", "QwDataSerialize.QwInfoSerialize"},
        {"pb.PBQwData.QwDataHdr", "QwDataSerialize.QwDataHeader"},
        {"pb.PBQwData.QwDataEx", "QwDataSerialize.QwDataProcessed"},
        {"pb.PBQwData.QwData.SampleData", "QwDataSerialize.SampleData"},
    };
    // The exact names go first, because the prefix rule would get some wrong:
    // pb.PBQwData.QwData.SampleData would become QwDataSerialize.QwData.SampleData, while the
    // message sits directly in the package.
    if (auto it = renamed.find(mini); it != renamed.end()) {
        return it->second;
    }
    // Swaps the outer mini message for the package, so pb.PBQwData.QwDataCycle gives
    // QwDataSerialize.QwDataCycle.
    for (const std::string prefix : {"pb.PBQwData.", "pb.PBQwInfo."}) {
        if (mini.rfind(prefix, 0) == 0) {
            return "QwDataSerialize." + mini.substr(prefix.size());
        }
    }
    // Reached by names under neither prefix. The frame pb.PBQwData is one, as it lacks the closing
    // dot.
    return {};
}

// Looks up the counterpart of each mini message by name and compares the two field by field, so a
// change to one side must be made on the other too.
TEST(SchemaDescriptors, EveryMiniMessageMatchesItsCounterpartFieldByField)
{
    const DescriptorPool* pool = DescriptorPool::generated_pool();
    int compared = 0;
    for (const char* name : {"QWminiData.proto", "QWminiInfo.proto"}) {
        for (const Descriptor* mini : MessagesOf(FindFile(name))) {
            if (mini->full_name() == "pb.PBQwData") {
                continue; // the frame itself has no counterpart
            }
            SCOPED_TRACE(mini->full_name());
            const Descriptor* other = pool->FindMessageTypeByName(CounterpartName(mini->full_name()));
            ASSERT_NE(other, nullptr);
            // Stops here on a difference, because the loop uses the same index on both messages.
            ASSERT_EQ(mini->field_count(), other->field_count());
            for (int i = 0; i < mini->field_count(); ++i) {
                const FieldDescriptor* a = mini->field(i);
                const FieldDescriptor* b = other->field(i);
                EXPECT_EQ(a->number(), b->number());
                EXPECT_EQ(a->name(), b->name());
                EXPECT_EQ(a->label(), b->label());
                EXPECT_EQ(a->type(), b->type());
                // Equal field types only say that both are messages. The message types have
                // different full names, so the mini one is translated before the comparison.
                if (a->type() == FieldDescriptor::TYPE_MESSAGE) {
                    EXPECT_EQ(CounterpartName(a->message_type()->full_name()), b->message_type()->full_name())
                        << a->name();
                }
            }
            ++compared;
        }
    }
    // 41 messages less the skipped frame, and the 9 of the info file. The count shows that the
    // loops really covered them all.
    EXPECT_EQ(compared, 40 + 9);
}

// Compares addresses, not contents: the getter of an unset sub-message returns the shared default
// instance of its class and creates nothing.
TEST(SchemaDescriptors, AbsentSubMessagesReadAsTheDefaultInstances)
{
    const QwDataSerialize::QwData& data = QwDataSerialize::QwData::default_instance();
    EXPECT_EQ(&data.speed(), &QwDataSerialize::SampleData::default_instance());
    EXPECT_EQ(&data.torque(), &QwDataSerialize::SampleData::default_instance());
    const QwDataSerialize::QwDataProcessed processed;
    EXPECT_EQ(&processed.iec(), &QwDataSerialize::QwDataIecHarmonic::default_instance());
    // Getters can be chained through an absent sub-message, and a repeated field at the end reads
    // as empty.
    EXPECT_EQ(processed.normal().channel_data_size(), 0);
    const pb::PBQwData frame;
    EXPECT_EQ(&frame.ex().cycle(), &pb::PBQwData_QwDataCycle::default_instance());
    EXPECT_EQ(frame.h().sample_u_freq_size(), 0);
    const pb::PBQwInfo info;
    EXPECT_EQ(&info.remote_info(), &pb::PBQwInfo_RemoteInfo::default_instance());
    EXPECT_EQ(info.hardware_info().device_name(), "");
}

} // namespace
