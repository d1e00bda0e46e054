/*
 * Copies device information between the flat record and the protobuf messages by walking one field
 * table and finding each entry in the message by section and field name through reflection. Writer
 * and Reader are the two visitors: each has one overload of field per descriptor kind, so the
 * descriptor's type picks the conversion. An entry whose section or field the message type does
 * not define is passed over silently, which lets one table serve both message types. On reading,
 * the record must already exist with its final channel count, because that count, not the message,
 * bounds the per-element loops.
 */
#include "app/record/QwInfoSerialize.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>

namespace record {

namespace {

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

// How a message's values are taken into a record.
struct FillRules {
    bool zeroBeyond;      // elements past a field's values become 0 (file) or keep the preset (mini)
    bool emptyTextAbsent; // an empty string leaves the text slot absent (mini) or sets "" (file)
    // How many elements of delta_config a read touches. Later elements are left as they are, even
    // where zeroBeyond is set.
    uint32_t deltaConfigValues;
};
constexpr FillRules kFileRules{true, false, 3};
constexpr FillRules kMiniRules{false, true, 2};

// --- numbers through reflection ----------------------------------------------------------------------

template <class T> void SetNumber(Message& m, const FieldDescriptor* f, T v)
{
    const Reflection* r = m.GetReflection();
    // The field's declared type picks the setter, not T: protobuf treats a setter of the wrong
    // type as a fatal error. A byte of the record is thus widened to the 32-bit field here.
    switch (f->cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32:
        r->SetInt32(&m, f, static_cast<int32_t>(v));
        break;
    case FieldDescriptor::CPPTYPE_UINT32:
        r->SetUInt32(&m, f, static_cast<uint32_t>(v));
        break;
    case FieldDescriptor::CPPTYPE_INT64:
        r->SetInt64(&m, f, static_cast<int64_t>(v));
        break;
    case FieldDescriptor::CPPTYPE_UINT64:
        r->SetUInt64(&m, f, static_cast<uint64_t>(v));
        break;
    case FieldDescriptor::CPPTYPE_DOUBLE:
        r->SetDouble(&m, f, static_cast<double>(v));
        break;
    case FieldDescriptor::CPPTYPE_FLOAT:
        r->SetFloat(&m, f, static_cast<float>(v));
        break;
    // A field of another kind (string, bool, enum, message) is left unset rather than reported.
    default:
        break;
    }
}

// Appends one value to a repeated field. The position in the message is the element's only index,
// so callers must add in element order, without gaps, to a field that starts empty.
template <class T> void AddNumber(Message& m, const FieldDescriptor* f, T v)
{
    const Reflection* r = m.GetReflection();
    switch (f->cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32:
        r->AddInt32(&m, f, static_cast<int32_t>(v));
        break;
    case FieldDescriptor::CPPTYPE_UINT32:
        r->AddUInt32(&m, f, static_cast<uint32_t>(v));
        break;
    case FieldDescriptor::CPPTYPE_INT64:
        r->AddInt64(&m, f, static_cast<int64_t>(v));
        break;
    case FieldDescriptor::CPPTYPE_UINT64:
        r->AddUInt64(&m, f, static_cast<uint64_t>(v));
        break;
    case FieldDescriptor::CPPTYPE_DOUBLE:
        r->AddDouble(&m, f, static_cast<double>(v));
        break;
    case FieldDescriptor::CPPTYPE_FLOAT:
        r->AddFloat(&m, f, static_cast<float>(v));
        break;
    default:
        break;
    }
}

// A message value narrowed to the record's type: integers keep their low bits (a byte its low byte).
template <class T> T Narrow(const Message& m, const FieldDescriptor* f, int index)
{
    const Reflection* r = m.GetReflection();
    const bool repeated = f->is_repeated();
    // Each case passes two getters, one for a singular and one for a repeated field. The index
    // counts only for the repeated one and must lie below the field's size.
    auto pick = [&](auto single, auto many) {
        return repeated ? (r->*many)(m, f, index) : (r->*single)(m, f);
    };
    switch (f->cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32:
        return static_cast<T>(pick(&Reflection::GetInt32, &Reflection::GetRepeatedInt32));
    case FieldDescriptor::CPPTYPE_UINT32:
        return static_cast<T>(pick(&Reflection::GetUInt32, &Reflection::GetRepeatedUInt32));
    case FieldDescriptor::CPPTYPE_INT64:
        return static_cast<T>(pick(&Reflection::GetInt64, &Reflection::GetRepeatedInt64));
    case FieldDescriptor::CPPTYPE_UINT64:
        return static_cast<T>(pick(&Reflection::GetUInt64, &Reflection::GetRepeatedUInt64));
    case FieldDescriptor::CPPTYPE_DOUBLE:
        // An integer destination gets 0 from a floating field: casting a value outside the
        // integer's range would be undefined behaviour.
        if constexpr (std::is_floating_point_v<T>)
            return static_cast<T>(pick(&Reflection::GetDouble, &Reflection::GetRepeatedDouble));
        else
            return T{};
    case FieldDescriptor::CPPTYPE_FLOAT:
        if constexpr (std::is_floating_point_v<T>)
            return static_cast<T>(pick(&Reflection::GetFloat, &Reflection::GetRepeatedFloat));
        else
            return T{};
    default:
        return T{};
    }
}

// The size of a singular field is given as 0, since FieldSize may be called on repeated fields
// only. The array overloads of Reader then see a field without values.
int SizeOf(const Message& m, const FieldDescriptor* f)
{
    return f->is_repeated() ? m.GetReflection()->FieldSize(m, f) : 0;
}

// --- writing a record into a message ------------------------------------------------------------------

struct Writer {
    const QwInfo& info;
    // Elements written for each per-channel array, equal to the record's own channel count.
    uint32_t n;

    template <class T> void field(Message& m, const FieldDescriptor* f, qwinfo::Scalar<T> d) const
    {
        SetNumber(m, f, info.get(d));
    }
    template <class T> void field(Message& m, const FieldDescriptor* f, qwinfo::PerElement<T> d) const
    {
        const records::Array<T> values = info.get(d);
        // The array goes out whole or not at all, so a reader never meets one cut short by a
        // missing element.
        if (values.size() < n)
            return; // an absent array leaves the field empty
        for (uint32_t i = 0; i < n; ++i)
            AddNumber(m, f, values.value(i));
    }
    template <class T, uint32_t N>
    void field(Message& m, const FieldDescriptor* f, qwinfo::Fixed<T, N> d) const
    {
        // A missing element goes out as 0 instead of being skipped; otherwise the later values
        // would move down one index.
        for (uint32_t i = 0; i < N; ++i)
            AddNumber(m, f, info.get(d, i).value_or(T{}));
    }
    void field(Message&, const FieldDescriptor*, qwinfo::CharArray<16>) const
    {
        // The remote-access user name and password stay in the record: no message carries them.
    }
    void field(Message& m, const FieldDescriptor* f, qwinfo::Text d) const
    {
        // An absent text and an empty one both go out as an empty string, so the difference
        // between them does not survive a round trip.
        m.GetReflection()->SetString(&m, f, info.text(d).value_or(std::string()));
    }
    void field(Message& m, const FieldDescriptor* f, qwinfo::TextTable<20> d) const
    {
        // Blank slots are appended too, because slot i is found again only as entry i.
        for (uint32_t i = 0; i < 20; ++i)
            m.GetReflection()->AddString(&m, f, info.text(d, i).value_or(std::string()));
    }
};

// --- reading a message into a record ------------------------------------------------------------------

struct Reader {
    // When a wrapper is given, this must be the record inside that wrapper; otherwise the
    // user-definition texts would land in one record and everything else in another.
    QwInfo& info;
    CQwInfoWrapper* wrapper; // for the user-definition texts of a file's record, else null
    uint32_t n;
    FillRules rules;

    template <class T> void field(const Message& m, const FieldDescriptor* f, qwinfo::Scalar<T> d) const
    {
        // There is no presence test: a scalar the message never set overwrites the record with the
        // field's default value.
        info.set(d, Narrow<T>(m, f, 0));
    }
    template <class T> void field(const Message& m, const FieldDescriptor* f, qwinfo::PerElement<T> d) const
    {
        const int size = SizeOf(m, f);
        if (size == 0)
            return;
        // With n = 4 and two values in the message, elements 0 and 1 are taken; 2 and 3 become 0
        // under the file rules and keep their preset under the mini rules. Values from index n up
        // are dropped.
        for (uint32_t i = 0; i < n; ++i) {
            if (i < static_cast<uint32_t>(size))
                info.set(d, i, Narrow<T>(m, f, static_cast<int>(i)));
            else if (rules.zeroBeyond)
                info.set(d, i, T{});
        }
    }
    template <class T, uint32_t N>
    void field(const Message& m, const FieldDescriptor* f, qwinfo::Fixed<T, N> d) const
    {
        const int size = SizeOf(m, f);
        uint32_t count = N;
        // Descriptors of one type differ only in their offset, so the offset is what identifies
        // delta_config here.
        if (d.offset == qwinfo::delta_config.offset)
            count = std::min<uint32_t>(N, rules.deltaConfigValues);
        // Unlike a per-element array, a field without values does not end the work early: under
        // the file rules all count elements become 0.
        for (uint32_t i = 0; i < count; ++i) {
            if (i < static_cast<uint32_t>(size))
                info.set(d, i, Narrow<T>(m, f, static_cast<int>(i)));
            else if (rules.zeroBeyond)
                info.set(d, i, T{});
        }
    }
    void field(const Message& m, const FieldDescriptor* f, qwinfo::CharArray<16> d) const
    {
        const std::string value = m.GetReflection()->GetString(m, f);
        // An empty string leaves the characters already in the record untouched.
        if (value.empty())
            return;
        // At most 15 characters and a NUL, and nothing behind a NUL inside the string.
        info.set(d, std::string_view(value).substr(0, std::min<size_t>(15, std::strlen(value.c_str()))));
    }
    void field(const Message& m, const FieldDescriptor* f, qwinfo::Text d) const
    {
        const std::string value = m.GetReflection()->GetString(m, f);
        if (value.empty() && rules.emptyTextAbsent)
            info.clearText(d);
        else
            info.setText(d, value);
    }
    void field(const Message& m, const FieldDescriptor* f, qwinfo::TextTable<20> d) const
    {
        // Entries past the twentieth are ignored. Slots the message does not reach keep their
        // content under either set of rules.
        const int size = std::min(SizeOf(m, f), 20);
        for (int i = 0; i < size; ++i) {
            const std::string value = m.GetReflection()->GetRepeatedString(m, f, i);
            // Both text tables come through this overload; the offset tells units from
            // expressions.
            const bool unit = d.offset == qwinfo::user_def_unit.offset;
            if (wrapper)
                unit ? wrapper->SetUserDefUnit(static_cast<unsigned>(i), value)
                     : wrapper->SetUserDefExpression(static_cast<unsigned>(i), value);
            else
                info.setText(d, static_cast<uint32_t>(i), value);
        }
    }
};

// The sub-message of a section ("top": the message itself).
const Message* Section(const Message& top, const char* section)
{
    if (std::strcmp(section, "top") == 0)
        return &top;
    const FieldDescriptor* f = top.GetDescriptor()->FindFieldByName(section);
    // For a sub-message that is not present, GetMessage returns the default instance, not null.
    // Its fields are then read as defaults, so an absent section still overwrites the record.
    return f ? &top.GetReflection()->GetMessage(top, f) : nullptr;
}
Message* MutableSection(Message& top, const char* section)
{
    if (std::strcmp(section, "top") == 0)
        return &top;
    const FieldDescriptor* f = top.GetDescriptor()->FindFieldByName(section);
    // MutableMessage creates the sub-message on first use, so a section is present in the output
    // even when its values are all zero.
    return f ? top.GetReflection()->MutableMessage(&top, f) : nullptr;
}

// Tells the two counts at the top of the message from the other fields. Fill must not take them:
// the record's arrays were sized by the counts it was made with. A field of the same name inside a
// section is not affected.
bool Skipped(const char* section, const char* name, bool withCounts)
{
    if (std::strcmp(section, "top") != 0)
        return false;
    const bool count = std::strcmp(name, "channel") == 0 || std::strcmp(name, "max_element_group") == 0;
    return count && !withCounts;
}

// Applies fn(sectionName, fieldName, descriptor) to every field of the table.
template <class Fn> void ForEachField(Fn&& fn)
{
// Each table line expands to one call of fn, in table order. The descriptors have different types,
// so fn must be a generic callable.
#define QWINFO_FIELD(section, name) fn(#section, #name, qwinfo::name);
#include "app/record/QwInfoFields.inc"
#undef QWINFO_FIELD
}

// The counts are written like any other field, since Skipped is not asked here; the reading side
// needs them to create its record. A return inside the lambda passes over one entry, not the rest
// of the table.
template <class V> void Serialise(Message& top, const V& writer)
{
    ForEachField([&](const char* section, const char* name, auto descriptor) {
        Message* m = MutableSection(top, section);
        if (!m)
            return;
        if (const FieldDescriptor* f = m->GetDescriptor()->FindFieldByName(name))
            writer.field(*m, f, descriptor);
    });
}

// Reads every field of the listed sections (top: the window values and function buttons only; the
// counts were fixed when the record was made).
void Fill(const Message& top, const Reader& reader, bool sections, bool header)
{
    ForEachField([&](const char* section, const char* name, auto descriptor) {
        const bool isTop = std::strcmp(section, "top") == 0;
        if ((isTop && !header) || (!isTop && !sections) || Skipped(section, name, false))
            return;
        const Message* m = Section(top, section);
        if (!m)
            return;
        if (const FieldDescriptor* f = m->GetDescriptor()->FindFieldByName(name))
            reader.field(*m, f, descriptor);
    });
}

} // namespace

QwInfoSerialization::QwInfoSerialization(const QwInfo& info)
{
    Serialise(m_message, Writer{info, info.channel()});
}

void QwInfoDeserialization::FillQwInfoFromFileHeader(CQwInfoWrapper& wrapper,
                                                     const QwDataSerialize::QwInfoSerialize& device,
                                                     const QwDataSerialize::QwInfoSerialize& file)
{
    // When the counts are refused nothing is filled. No status is returned, so the caller has to
    // look at the wrapper.
    if (!wrapper.Create(device.channel(), device.max_element_group()))
        return;
    QwInfo* info = wrapper.mutableRecord();
    if (!info)
        return;
    // The count comes from the record just made from the device message and bounds both passes. If
    // it is 4 and the file message lists 6 values for an array, the first 4 are taken.
    const uint32_t n = info->channel();
    // The first pass takes only top-level fields and the second only sub-messages. They touch
    // different fields, so neither overwrites the other.
    Fill(device, Reader{*info, &wrapper, n, kFileRules}, false, true);
    Fill(file, Reader{*info, &wrapper, n, kFileRules}, true, false);
}

std::optional<QwInfo> InitMiniQwInfo(uint32_t channels, uint32_t groups)
{
    std::optional<QwInfo> info = QwInfo::Create(channels, groups);
    if (!info)
        return std::nullopt;
    // The presets must be in place before a message is read: the mini rules leave elements the
    // message lacks as they find them.
    for (uint32_t i = 0; i < channels; ++i) {
        info->set(qwinfo::vt, i, 1.0);
        info->set(qwinfo::ct, i, 1.0);
        info->set(qwinfo::sf, i, 1.0);
        info->set(qwinfo::ext_ratio, i, 1000.0);
        info->set(qwinfo::u_limits, i, 0.0001);
        info->set(qwinfo::i_limits, i, 0.0001);
    }
    for (uint32_t k = 0; k < 6; ++k)
        info->set(qwinfo::eta_molecular, k, static_cast<int8_t>(k + 1));
    info->set(qwinfo::u_def1_param, 0, int8_t{1});
    info->set(qwinfo::u_def2_param, 0, int8_t{1});
    info->set(qwinfo::speed_ab, 0, 1.0);
    info->set(qwinfo::torque_ab, 0, 1.0);
    return info;
}

std::optional<QwInfo> FillQwInfoFromMiniInfo(const pb::PBQwInfo& message)
{
    std::optional<QwInfo> info = InitMiniQwInfo(message.channel(), message.max_element_group());
    if (!info)
        return std::nullopt;
    // One message supplies both the top-level fields and the sections here. Without a wrapper, the
    // user-definition texts are set directly in the record.
    Fill(message, Reader{*info, nullptr, info->channel(), kMiniRules}, true, true);
    return info;
}

} // namespace record
