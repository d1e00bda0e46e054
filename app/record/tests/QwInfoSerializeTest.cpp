// QwInfo <-> device-information message, and the mini models' header conversion.
#include "app/record/QwInfoSerialize.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::util::MessageDifferencer;
using record::QwInfoDeserialization;
using record::QwInfoSerialization;

// Gives every field of a record a distinct non-zero value (negative for signed bytes).
struct Filler {
    // Held by reference, so the record handed in must outlive the filler and receives the writes
    // directly.
    QwInfo& info;
    // Advances once per field rather than per element, starting at 1 so the first value written is
    // not zero.
    int k = 1;
    template <class T> void operator()(qwinfo::Scalar<T> d)
    {
        // These two describe the shape already fixed by Create, and the per-element loop below
        // takes its bound from the channel count, so they must keep their values.
        if (d.offset == qwinfo::channel.offset || d.offset == qwinfo::max_element_group.offset)
            return;
        // The remainder keeps the negated value inside a signed byte's range: k = 107 gives -7.
        info.set(d, std::is_same_v<T, int8_t> ? static_cast<T>(-(k % 100)) : static_cast<T>(k));
        ++k;
    }
    template <class T> void operator()(qwinfo::PerElement<T> d)
    {
        // With k = 5 and three channels the elements get 5, 6, 7, while signed bytes get -6 each.
        // With no channels nothing is written, yet k still advances.
        for (uint32_t i = 0; i < info.channel(); ++i)
            info.set(d, i,
                     std::is_same_v<T, int8_t> ? static_cast<T>(-(k % 100) - 1) : static_cast<T>(k + i));
        ++k;
    }
    template <class T, uint32_t N> void operator()(qwinfo::Fixed<T, N> d)
    {
        // Here signed bytes vary by index (-1, -2, ...) and other types repeat k + 1 in every
        // slot.
        for (uint32_t i = 0; i < N; ++i)
            info.set(d, i, static_cast<T>(std::is_same_v<T, int8_t> ? -(static_cast<int>(i) + 1) : k + 1));
        ++k;
    }
    void operator()(qwinfo::CharArray<16> d)
    {
        // The serialisation test searches the wire bytes for these two literals, so no other
        // filled text may contain them.
        info.set(d, d.offset == qwinfo::user_name.offset ? "operator" : "s3cret!");
    }
    void operator()(qwinfo::Text d) { info.setText(d, "text" + std::to_string(k++)); }
    void operator()(qwinfo::TextTable<20> d)
    {
        // Neighbouring entries differ, so a shifted table shows up: k = 30 gives "t30" to "t49".
        for (uint32_t i = 0; i < 20; ++i)
            info.setText(d, i, "t" + std::to_string(i + k));
        ++k;
    }
};

QwInfo FullRecord(uint32_t channels)
{
    QwInfo info = *QwInfo::Create(channels, 2);
    Filler fill{info};
// The include expands to one fill call per listed field, and the descriptor's type picks the
// overload. A newly listed field is therefore filled without a change here, and a descriptor kind
// without an overload fails to compile.
#define QWINFO_FIELD(section, name) fill(qwinfo::name);
#include "app/record/QwInfoFields.inc"
#undef QWINFO_FIELD
    return info;
}

// Names of the fields a message and its sub-messages leave unset.
void Unset(const Message& m, const std::string& prefix, std::vector<std::string>& out)
{
    const auto* d = m.GetDescriptor();
    const auto* r = m.GetReflection();
    // Descriptor order makes the output order predictable, which the exact list comparison in the
    // test relies on.
    for (int i = 0; i < d->field_count(); ++i) {
        const FieldDescriptor* f = d->field(i);
        // Reflection does not allow HasField on a repeated field, so an empty one counts as unset.
        const bool set = f->is_repeated() ? r->FieldSize(m, f) > 0 : r->HasField(m, f);
        // An unset sub-message is reported by its own name and not entered; elements of repeated
        // messages are not examined.
        if (!set)
            out.push_back(prefix + f->name());
        else if (f->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE && !f->is_repeated())
            Unset(r->GetMessage(m, f), f->name() + ".", out);
    }
}

TEST(QwInfoSerialize, EveryFieldButTheSecretsTravelsAndComesBack)
{
    const QwInfo info = FullRecord(3);
    const QwDataSerialize::QwInfoSerialize message = QwInfoSerialization(info).message();
    std::vector<std::string> unset;
    Unset(message, "", unset);
    // Comparing the whole list means a field that serialisation forgets appears here by name.
    EXPECT_EQ(unset, (std::vector<std::string>{"motor_config.reserved1", "motor_config.reserved2",
                                               "remote_info.user_name", "remote_info.user_password"}));
    const std::string wire = message.SerializeAsString();
    // Protobuf stores strings as plain bytes, so this search would also find the text under a
    // different field.
    EXPECT_EQ(wire.find("s3cret!"), std::string::npos);
    EXPECT_EQ(wire.find("operator"), std::string::npos);
    EXPECT_EQ(message.device_info().v_range_size(), 3);
    EXPECT_EQ(message.math_param().user_def_unit_size(), 20);

    CQwInfoWrapper wrapper;
    // One message serves as both device and file, so shape and values agree.
    QwInfoDeserialization::FillQwInfoFromFileHeader(wrapper, message, message);
    ASSERT_NE(wrapper.record(), nullptr);
    const QwInfo& back = *wrapper.record();
    EXPECT_EQ(back.get(qwinfo::v_auto_range).value(1), info.get(qwinfo::v_auto_range).value(1));
    EXPECT_LT(back.get(qwinfo::v_auto_range).value(1), 0); // negative bytes survive
    EXPECT_EQ(back.text(qwinfo::user_def_unit, 7), info.text(qwinfo::user_def_unit, 7));
    EXPECT_EQ(back.text(qwinfo::speed_unit), info.text(qwinfo::speed_unit));
    // Serialising the rebuilt record again covers the fields not compared singly above.
    EXPECT_TRUE(MessageDifferencer::Equals(QwInfoSerialization(back).message(), message));
}

TEST(QwInfoSerialize, NoElementsGiveEmptyArraysAndPresentScalars)
{
    const QwInfo info = FullRecord(0);
    const QwInfoSerialization serialised(info);
    // Bound by reference, so the serialiser is a named object that outlives its use.
    const auto& m = serialised.message();
    EXPECT_TRUE(m.has_channel());
    EXPECT_TRUE(m.has_max_element_group());
    EXPECT_EQ(m.device_info().v_range_size(), 0);
    EXPECT_EQ(m.hardware_info().card_exist_size(), 0);
    EXPECT_TRUE(m.device_info().has_update_rate());
    // Fixed-length arrays do not depend on the channel count and keep their six entries.
    EXPECT_EQ(m.math_param().eta_molecular_size(), 6);
}

TEST(QwInfoSerialize, FileValuesFillTheDevicesShape)
{
    QwDataSerialize::QwInfoSerialize device;
    device.set_channel(4);
    device.set_max_element_group(2);
    device.set_client_width(800);
    QwDataSerialize::QwInfoSerialize file;
    file.set_channel(2);
    file.set_max_element_group(1);
    // Differs from the device's 800 to show which side wins.
    file.set_client_width(5);
    // Two ranges for four channels: the remaining elements end up as zero.
    file.mutable_device_info()->add_v_range(15.f);
    file.mutable_device_info()->add_v_range(30.f);
    file.mutable_remote_info()->set_user_name("a-very-long-user-name");
    file.mutable_remote_info()->set_user_password("pw");
    // Five more than the table's 20 entries, so "u19" is the last one kept.
    for (int i = 0; i < 25; ++i)
        file.mutable_math_param()->add_user_def_unit("u" + std::to_string(i));
    CQwInfoWrapper wrapper;
    QwInfoDeserialization::FillQwInfoFromFileHeader(wrapper, device, file);
    const QwInfo& info = *wrapper.record();
    EXPECT_EQ(info.channel(), 4u);
    EXPECT_EQ(info.get(qwinfo::client_width), 800u);
    EXPECT_EQ(info.get(qwinfo::v_range).toVector(), (std::vector<float>{15.f, 30.f, 0.f, 0.f}));
    EXPECT_EQ(info.get(qwinfo::hrm_max_order), 0); // the file has no math_param scalars
    // The 16-byte field leaves 15 characters and a terminator, so the 21-character name is cut.
    EXPECT_EQ(info.get(qwinfo::user_name), "a-very-long-use");
    EXPECT_EQ(info.get(qwinfo::user_password), "pw");
    EXPECT_EQ(wrapper.userDefUnit(19), "u19");
}

TEST(MiniInfo, PresetsStayWhereTheMessageIsSilent)
{
    pb::PBQwInfo m;
    m.set_channel(2);
    m.set_max_element_group(1);
    m.mutable_math_param()->add_vt(5.0); // element 1 keeps its preset
    m.mutable_math_param()->add_delta_config(1);
    m.mutable_math_param()->add_delta_config(2);
    m.mutable_math_param()->add_delta_config(3);
    // Present but empty: the record ends up with no text, just as for a unit never given.
    m.mutable_motor_config()->set_speed_unit("");
    m.mutable_motor_config()->set_torque_unit("Nm");
    std::optional<QwInfo> info = record::FillQwInfoFromMiniInfo(m);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->get(qwinfo::update_rate), 0u);
    EXPECT_EQ(info->get(qwinfo::vt).toVector(), (std::vector<double>{5.0, 1.0}));
    EXPECT_EQ(info->get(qwinfo::ext_ratio).value(1), 1000.0);
    EXPECT_EQ(info->get(qwinfo::u_limits).value(0), 0.0001);
    EXPECT_EQ(info->get(qwinfo::eta_molecular, 5), 6);
    EXPECT_EQ(info->get(qwinfo::speed_ab, 0), 1.0);
    EXPECT_EQ(info->get(qwinfo::delta_config, 1), 2);
    EXPECT_EQ(info->get(qwinfo::delta_config, 2), 0); // only two values from a mini header
    EXPECT_EQ(info->text(qwinfo::speed_unit), std::nullopt);
    EXPECT_EQ(info->text(qwinfo::torque_unit), "Nm");
    EXPECT_EQ(info->text(qwinfo::user_def_unit, 0), std::nullopt);
}

} // namespace
