// The wire reading of frame records against the message library's parse and the conversion from its
// message: the same frame for every well-formed record however it is encoded, and the same refusals.
#include "app/record/DataDeserialization.h"
#include "app/record/FileLoad.h"
#include "app/record/MemPool.h"
#include "app/record/fuzz/FrameDifference.h"
#include "app/record/tests/Support.h"

#include "app/schema/Schema.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using fuzzsupport::FrameDifference;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

// The low three bits of a tag, which PutTag puts below the field number, so the numeric values are
// fixed by the wire format. The values 6 and 7 name no wire type; the malformed records further
// down write them as plain numbers through Tag.
enum Wire : uint32_t { kVarint = 0, kFixed64 = 1, kBytes = 2, kStart = 3, kEnd = 4, kFixed32 = 5 };

// Writes v in at least minBytes bytes (padding with continuation bytes: an overlong but valid form).
void PutVarint(std::string& out, uint64_t v, int minBytes = 1)
{
    // n counts the bytes including the one being written, so the test for the continuation bit and
    // the loop's own condition agree on which byte is the last. With v = 300 the output is ac 02;
    // with v = 5 and minBytes = 3 it is 85 80 00, which still reads as 5. A value of 0 gives one
    // byte, because the loop body runs before its condition.
    int n = 0;
    do {
        const auto low = static_cast<uint8_t>(v & 0x7f);
        v >>= 7;
        ++n;
        out.push_back(static_cast<char>(v != 0 || n < minBytes ? low | 0x80 : low));
    } while (v != 0 || n < minBytes);
}

void PutTag(std::string& out, uint32_t field, Wire type, int minBytes = 1)
{
    // The field number is widened to 64 bits before the shift, so a large one loses no bits. Field
    // 5 with kBytes gives 5 << 3 | 2 = 42, the single byte 2a.
    PutVarint(out, uint64_t{field} << 3 | type, minBytes);
}

void PutFixed(std::string& out, const void* value, size_t n)
{
    // The value is copied in memory order, so this gives the wire's little-endian form on a
    // little-endian host.
    out.append(static_cast<const char*>(value), n);
}

// How a message is written out. Every choice keeps the message the same to a reader.
struct Encoding {
    bool packed = false;   // repeated scalars packed (with `twice`: half packed, half one tag per value)
    bool reversed = false; // fields in the reverse of their numbers' order
    bool unknown = false;  // unknown fields of every wire type before each field
    bool twice = false;    // each scalar given twice (the last counts), each message split in two
    bool overlong = false; // tags, varints and lengths in more bytes than they need
};

// Writes any message by walking its descriptor through reflection, so a field added to the schema
// is covered without a change here. encode visits the fields, field writes one of them, and a
// submessage goes back through encode; the encoder keeps no state besides its Encoding, so one
// object can write several messages.
class Encoder {
public:
    explicit Encoder(Encoding e) : m_e(e) {}

    // Returns the bare body of a message, without tag or length: a record needs neither at its
    // top, and field adds both for a submessage. depth changes nothing but the number given to the
    // unknown fields.
    std::string encode(const Message& m, int depth = 0) const
    {
        std::string out;
        const auto* d = m.GetDescriptor();
        for (int k = 0; k < d->field_count(); ++k) {
            // Fields go by their index in the descriptor, from the last one down when reversed:
            // with 3 fields, k = 0 takes index 2. A repeated field keeps the order of its own
            // entries either way, since that order is part of the message.
            const FieldDescriptor* f = d->field(m_e.reversed ? d->field_count() - 1 - k : k);
            // This happens before unset fields too, where field writes nothing, so several runs of
            // unknown fields can follow each other directly.
            if (m_e.unknown)
                unknownFields(out, depth);
            field(out, m, *f, depth);
        }
        return out;
    }

private:
    // Fields 1 to 15 have tags of one byte, so two bytes are overlong for them. Fields 16 to 2047
    // need two bytes anyway and come out as usual.
    int tagBytes() const { return m_e.overlong ? 2 : 1; }

    void tag(std::string& out, const FieldDescriptor& f, Wire type) const
    {
        PutTag(out, static_cast<uint32_t>(f.number()), type, tagBytes());
    }

    void bytes(std::string& out, const std::string& body) const
    {
        // The body has to be complete before its length can be written, which is why callers build
        // it in a string of its own. An overlong length of 5 is written as 85 80 00.
        PutVarint(out, body.size(), m_e.overlong ? 3 : 1);
        out += body;
    }

    void unknownFields(std::string& out, int depth) const
    {
        // The number must not be one the messages declare, or the record would carry a different
        // message. The encoding test would show such a clash when it compares the message read
        // back after DiscardUnknownFields.
        const uint32_t n = 1000 + static_cast<uint32_t>(depth);
        PutTag(out, n, kVarint);
        PutVarint(out, ~0ull); // ten bytes
        PutTag(out, n, kFixed64);
        out.append(8, '\x11');
        PutTag(out, n, kFixed32);
        out.append(4, '\x22');
        PutTag(out, n, kBytes);
        bytes(out, "unknown");
        PutTag(out, n, kStart); // a group holding a field and a group of its own
        PutTag(out, 1, kVarint);
        PutVarint(out, 7);
        PutTag(out, 2, kStart);
        PutTag(out, 3, kFixed32);
        out.append(4, '\x33');
        // Groups close in the reverse of the order they were opened, each with the field number of
        // its start tag. A reader refuses a group closed by another number, so swapping these two
        // end tags would spoil the whole record.
        PutTag(out, 2, kEnd);
        PutTag(out, n, kEnd);
    }

    // One value of a scalar field: its wire type and bytes.
    static Wire scalar(std::string& out, const FieldDescriptor& f, const Message& m, int index)
    {
        const Reflection* r = m.GetReflection();
        // Reflection has separate getters for repeated and single fields, and calling the wrong
        // kind is a fatal usage error. For a single field index is ignored.
        const bool rep = f.is_repeated();
        // The choice goes by C++ type, not by the declared type. An integer is written as a plain
        // varint, which is right for int32, int64, uint32 and uint64, but not for the sint, fixed
        // and sfixed types, so messages given to the encoder must not use those.
        switch (f.cpp_type()) {
        case FieldDescriptor::CPPTYPE_DOUBLE: {
            const double v = rep ? r->GetRepeatedDouble(m, &f, index) : r->GetDouble(m, &f);
            PutFixed(out, &v, 8);
            return kFixed64;
        }
        case FieldDescriptor::CPPTYPE_FLOAT: {
            const float v = rep ? r->GetRepeatedFloat(m, &f, index) : r->GetFloat(m, &f);
            PutFixed(out, &v, 4);
            return kFixed32;
        }
        case FieldDescriptor::CPPTYPE_INT32: // negative values sign-extended: ten bytes
            PutVarint(out, static_cast<uint64_t>(static_cast<int64_t>(rep ? r->GetRepeatedInt32(m, &f, index)
                                                                          : r->GetInt32(m, &f))));
            return kVarint;
        case FieldDescriptor::CPPTYPE_INT64:
            PutVarint(out,
                      static_cast<uint64_t>(rep ? r->GetRepeatedInt64(m, &f, index) : r->GetInt64(m, &f)));
            return kVarint;
        case FieldDescriptor::CPPTYPE_UINT32:
            PutVarint(out, rep ? r->GetRepeatedUInt32(m, &f, index) : r->GetUInt32(m, &f));
            return kVarint;
        case FieldDescriptor::CPPTYPE_UINT64:
            PutVarint(out, rep ? r->GetRepeatedUInt64(m, &f, index) : r->GetUInt64(m, &f));
            return kVarint;
        case FieldDescriptor::CPPTYPE_BOOL:
            PutVarint(out, rep ? r->GetRepeatedBool(m, &f, index) : r->GetBool(m, &f));
            return kVarint;
        case FieldDescriptor::CPPTYPE_ENUM:
            // The conversion from int to uint64_t sign-extends, so a negative enum value takes ten
            // bytes, as a negative int32 does.
            PutVarint(out, static_cast<uint64_t>(rep ? r->GetRepeatedEnumValue(m, &f, index)
                                                     : r->GetEnumValue(m, &f)));
            return kVarint;
        case FieldDescriptor::CPPTYPE_STRING: {
            const std::string v = rep ? r->GetRepeatedString(m, &f, index) : r->GetString(m, &f);
            // scalar is static and knows nothing of the Encoding, so this length, like the varint
            // values above, keeps its shortest form. The overlong choice widens tags and the
            // lengths written by bytes.
            PutVarint(out, v.size());
            out += v;
            return kBytes;
        }
        // field handles messages before it calls scalar, so arriving here is a mistake in the
        // caller. It is reported as a test failure, and nothing has been written to out.
        case FieldDescriptor::CPPTYPE_MESSAGE:
            break;
        }
        ADD_FAILURE() << "no scalar: " << f.full_name();
        return kVarint;
    }

    // Writes one field completely, in one of three ways: a message through encode, a single scalar
    // through scalar, or a repeated scalar as a packed run, as tagged values, or as both. An unset
    // single field and an empty repeated one leave out unchanged.
    void field(std::string& out, const Message& m, const FieldDescriptor& f, int depth) const
    {
        const Reflection* r = m.GetReflection();
        if (f.cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
            // Entries of a repeated message are not split under twice. A second occurrence of a
            // single message merges into the first, but a second occurrence of a repeated one is a
            // further entry, so splitting would change the message.
            if (f.is_repeated()) {
                for (int k = 0; k < r->FieldSize(m, &f); ++k) {
                    tag(out, f, kBytes);
                    bytes(out, encode(r->GetRepeatedMessage(m, &f, k), depth + 1));
                }
            } else if (r->HasField(m, &f)) {
                const Message& sub = r->GetMessage(m, &f);
                if (m_e.twice) {
                    // Two halves: the fields below the middle, then the rest; read together they merge.
                    for (int half = 0; half < 2; ++half) {
                        // New gives an empty message of the same concrete type as sub, owned by
                        // part, so fields can be cleared without touching the caller's message.
                        std::unique_ptr<Message> part(sub.New());
                        part->CopyFrom(sub);
                        const auto* d = sub.GetDescriptor();
                        // With 5 fields the middle is 2: the first pass clears indices 2 to 4 and
                        // the second clears 0 and 1. Each field therefore survives in exactly one
                        // half, which matters for repeated fields, since merging appends their
                        // entries and a field present in both halves would double them.
                        for (int k = 0; k < d->field_count(); ++k)
                            if ((k < d->field_count() / 2) != (half == 0))
                                part->GetReflection()->ClearField(part.get(), d->field(k));
                        tag(out, f, kBytes);
                        bytes(out, encode(*part, depth + 1));
                    }
                } else {
                    tag(out, f, kBytes);
                    bytes(out, encode(sub, depth + 1));
                }
            }
            return;
        }
        if (!f.is_repeated()) {
            // An unset field has to stay absent: writing its default could make a reader report it
            // as set.
            if (!r->HasField(m, &f))
                return;
            if (m_e.twice) { // a first value of the same wire type, which the second overrides
                std::string ignored;
                // This call is made for the wire type alone; the real value's bytes go into
                // ignored and are dropped.
                const Wire type = scalar(ignored, f, m, 0);
                tag(out, f, type);
                // Each filler is one complete value of its wire type: the varint 127, eight or
                // four bytes of 5a, or a string of length 1 holding x. An incomplete one would
                // swallow the start of the real value's tag.
                out += type == kVarint    ? std::string("\x7f")
                       : type == kFixed64 ? std::string(8, '\x5a')
                       : type == kFixed32 ? std::string(4, '\x5a')
                                          : std::string("\x01x");
            }
            // The tag comes first in the output but its wire type is known only after scalar has
            // run, so the value waits in a string of its own.
            std::string value;
            const Wire type = scalar(value, f, m, 0);
            tag(out, f, type);
            out += value;
            return;
        }
        const int size = r->FieldSize(m, &f);
        // Strings are length-delimited already, so a packed run of them could not be told from a
        // single string.
        const bool packable = f.cpp_type() != FieldDescriptor::CPPTYPE_STRING;
        // The first packedUpTo values go into one packed run and the rest get a tag each. With 5
        // values, packed alone packs all 5, packed with twice packs 2 and tags 3, and without
        // packed all 5 are tagged. A reader appends both forms to the same field in the order they
        // arrive, so the packed part must be the front of the list.
        const int packedUpTo = !m_e.packed || !packable ? 0 : m_e.twice ? size / 2 : size;
        // A single value under packed and twice gives 1 / 2 = 0, so no empty run is written and
        // the value is tagged in the loop below.
        if (packedUpTo > 0) {
            std::string body;
            for (int k = 0; k < packedUpTo; ++k)
                scalar(body, f, m, k);
            tag(out, f, kBytes);
            bytes(out, body);
        }
        for (int k = packedUpTo; k < size; ++k) {
            std::string value;
            const Wire type = scalar(value, f, m, k);
            tag(out, f, type);
            out += value;
        }
    }

    Encoding m_e;
};

// Every field of a message set, recursively: scalars to values that differ from field to field
// (negative int32s among them), repeated fields with `count` entries, repeated messages with three.
void FillEverything(Message& m, int& seed, int count = 5)
{
    const Reflection* r = m.GetReflection();
    const auto* d = m.GetDescriptor();
    for (int k = 0; k < d->field_count(); ++k) {
        const FieldDescriptor* f = d->field(k);
        // With the default count a repeated scalar gets 5 entries, a repeated message 3 and a
        // single field 1. The count is handed down unchanged to nested messages.
        const int entries =
            f->is_repeated() ? (f->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE ? 3 : count) : 1;
        for (int e = 0; e < entries; ++e) {
            // seed is shared by reference through the whole recursion, so no two entries anywhere
            // in the message are derived from the same v. A message entry uses up a number as
            // well, before its own fields are filled.
            const int v = ++seed;
            switch (f->cpp_type()) {
            case FieldDescriptor::CPPTYPE_MESSAGE:
                FillEverything(f->is_repeated() ? *r->AddMessage(&m, f) : *r->MutableMessage(&m, f), seed,
                               count);
                break;
            case FieldDescriptor::CPPTYPE_DOUBLE:
                // A quarter, like the half added to floats below, is exact in binary, so the tests
                // can compare these values for equality instead of allowing a tolerance.
                f->is_repeated() ? r->AddDouble(&m, f, v + 0.25) : r->SetDouble(&m, f, v + 0.25);
                break;
            case FieldDescriptor::CPPTYPE_FLOAT:
                f->is_repeated() ? r->AddFloat(&m, f, v + 0.5f) : r->SetFloat(&m, f, v + 0.5f);
                break;
            case FieldDescriptor::CPPTYPE_INT32:
                // Multiples of 3 become negative and the others 0 or 1: v = 9 gives -9, v = 10
                // gives 0 and v = 11 gives 1. The negative ones take ten bytes on the wire.
                f->is_repeated() ? r->AddInt32(&m, f, v % 3 == 0 ? -v : v % 2)
                                 : r->SetInt32(&m, f, v % 3 == 0 ? -v : v % 2);
                break;
            case FieldDescriptor::CPPTYPE_INT64:
                f->is_repeated() ? r->AddInt64(&m, f, -v) : r->SetInt64(&m, f, -v);
                break;
            case FieldDescriptor::CPPTYPE_UINT32:
                // Stays within 0 to 3, so these values repeat between fields, and every fourth v
                // gives 0.
                f->is_repeated() ? r->AddUInt32(&m, f, static_cast<uint32_t>(v % 4))
                                 : r->SetUInt32(&m, f, static_cast<uint32_t>(v % 4));
                break;
            case FieldDescriptor::CPPTYPE_UINT64:
                // The shift puts the value above the low 32 bits: v = 3 gives 3298534883328. A
                // reader that cut it to 32 bits would get 0.
                f->is_repeated() ? r->AddUInt64(&m, f, static_cast<uint64_t>(v) << 40)
                                 : r->SetUInt64(&m, f, static_cast<uint64_t>(v) << 40);
                break;
            default:
                break; // no strings, booleans or enums in a frame record
            }
        }
    }
}

float FloatBits(uint32_t bits)
{
    // A cast of the bits rather than a conversion of the number, since the tests care about a
    // NaN's exact payload and quiet bit.
    return std::bit_cast<float>(bits);
}

// A record with every section filled. Sample count 16: voltage waveforms of 16 values go straight into
// the record, current ones of 10 repeat values, speed comes in two parts that merge to 16, torque has 24
// and is thinned. Odd floats among the samples: NaN (quiet and signalling), infinity, -0, a denormal.
QwdFile::FileFrame EverySection()
{
    QwdFile::FileFrame m;
    int seed = 0;
    // Everything is filled first and the waveforms are replaced afterwards. The generic fill gives
    // them 5 values each, too few for the sample count of 16, and without the clear calls below
    // the new values would be appended to those.
    FillEverything(m, seed);
    auto* d = m.mutable_frame_sample();
    d->clear_u();
    d->clear_i();
    // The position in this list is also the sample index: sample 4 of voltage channel 0 is -0. The
    // encoding test checks samples 1, 4 and 5 by that index, so the order must not change.
    const float odd[] = {std::numeric_limits<float>::quiet_NaN(),
                         FloatBits(0x7fa00001u),
                         FloatBits(0xffa00000u),
                         std::numeric_limits<float>::infinity(),
                         -0.0f,
                         FloatBits(0x00000003u)};
    // Ordinary values tell channel and sample apart: voltage is 100 * ch + k, so channel 2, sample
    // 7 is 207, and current is -ch - k, there -9. The odd values sit in voltage channel 0 and
    // current channel 1.
    for (int ch = 0; ch < 4; ++ch) { // one channel more than the device has
        auto* u = d->add_u();
        for (int k = 0; k < 16; ++k)
            u->add_data(k < 6 && ch == 0 ? odd[k] : static_cast<float>(100 * ch + k));
        auto* i = d->add_i();
        for (int k = 0; k < 10; ++k)
            i->add_data(k < 6 && ch == 1 ? odd[k] : static_cast<float>(-ch - k));
    }
    // Without the clear the 16 values would follow the 5 from FillEverything. They run from 0 to
    // 22.5 in steps of 1.5.
    d->mutable_speed()->clear_data();
    for (int k = 0; k < 16; ++k)
        d->mutable_speed()->add_data(static_cast<float>(k) * 1.5f);
    d->mutable_torque()->clear_data();
    for (int k = 0; k < 24; ++k)
        d->mutable_torque()->add_data(static_cast<float>(k) / 4);
    return m;
}

// The device description and file header that a record is read against, with both readings behind
// one call so that they get identical input. The defaults suit EverySection, whose voltage
// channels have 16 samples.
struct Reading {
    QwDataSerialize::QwInfoSerialize device;
    QwdFile::FileHeader header;
    Reading(uint32_t channels = 3, uint32_t groups = 2, uint32_t samples = 16)
    {
        // The header receives a copy of device in the constructor's last step, so every device
        // setting has to be made before that.
        device.set_channel(channels);
        device.set_max_element_group(groups);
        device.mutable_math_param()->set_hrm_max_order(8);
        header.set_version(60000);
        header.set_sample_count(samples);
        // Channels 0 and 2 are selected. ExpectProcessedFields gets this same mask and skips
        // channel 1.
        header.set_channel_selected(0b101);
        *header.mutable_device_info() = device;
    }
    // Both readings of bytes into heap frames (or frames over pools of the given size); returns whether
    // each accepted them.
    std::pair<bool, bool> both(const std::string& bytes, qwdata::qwdata_frame& wire,
                               qwdata::qwdata_frame& message)
    {
        const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
        const auto n = static_cast<uint32_t>(bytes.size());
        // A braced list is evaluated from left to right, so the wire reading runs first. Each
        // reading uses a new DataDeserialization and its own frame, so neither can see anything
        // the other left behind.
        return {record::DataDeserialization().DecodeWire(wire, device, header, p, n),
                record::DataDeserialization().ParseAndConvert(message, device, header, p, n)};
    }
};

// The processed values' structs against their messages, read through the descriptors: the k-th double
// field of each message goes into the k-th member of its struct (the state block's members past the
// message's fields stay 0), each by-order array of a harmonic channel (fields 23 to 41) into its array,
// and the FFT arrays take as many points as the longest of them. For a file frame and a mini record whose
// every field holds a value of its own, read into a frame.
const Message& Sub(const Message& m, const char* name, int index = -1)
{
    const FieldDescriptor* f = m.GetDescriptor()->FindFieldByName(name);
    EXPECT_NE(f, nullptr) << name;
    // The negative default index means a single submessage; zero or more picks an entry of a
    // repeated one. The result refers into m, or to the type's default instance if the submessage
    // is unset, so m must outlive it.
    return index < 0 ? m.GetReflection()->GetMessage(m, f)
                     : m.GetReflection()->GetRepeatedMessage(m, f, index);
}

// Compares by position: member k of the list against field k of the message's descriptor. N is
// deduced from the list, so a list that lacks a member leaves that field unchecked.
template <class S, size_t N>
void ExpectFields(const std::optional<S>& got, const Message& m, double S::*const (&members)[N])
{
    // A fatal assertion returns from this helper only; the calling test goes on with its next
    // comparison.
    ASSERT_TRUE(got);
    const auto* d = m.GetDescriptor();
    for (size_t k = 0; k < N; ++k) {
        // A member beyond the message's fields, or one whose field is not a double, has no source
        // value and must be 0.
        if (static_cast<int>(k) >= d->field_count() ||
            d->field(static_cast<int>(k))->cpp_type() != FieldDescriptor::CPPTYPE_DOUBLE) {
            EXPECT_EQ((*got).*members[k], 0.0) << d->full_name() << " member " << k;
            continue;
        }
        const FieldDescriptor* f = d->field(static_cast<int>(k));
        EXPECT_EQ((*got).*members[k], m.GetReflection()->GetDouble(m, f)) << f->full_name();
    }
}

// The order has to follow the fields of the group_data messages, because ExpectFields pairs them
// by position. Exchanging two entries would compare each with the other's field.
constexpr double QwSigmaGroup::*kSigmaValues[] = {
    &QwSigmaGroup::sigma_u_rms,  &QwSigmaGroup::sigma_u_mn,     &QwSigmaGroup::sigma_u_dc,
    &QwSigmaGroup::sigma_u_rmn,  &QwSigmaGroup::sigma_i_rms,    &QwSigmaGroup::sigma_i_mn,
    &QwSigmaGroup::sigma_i_dc,   &QwSigmaGroup::sigma_i_rmn,    &QwSigmaGroup::sigma_p,
    &QwSigmaGroup::sigma_s,      &QwSigmaGroup::sigma_q,        &QwSigmaGroup::sigma_pc,
    &QwSigmaGroup::sigma_lambda, &QwSigmaGroup::sigma_phi,      &QwSigmaGroup::sigma_u_1,
    &QwSigmaGroup::sigma_i_1,    &QwSigmaGroup::sigma_p_1,      &QwSigmaGroup::sigma_s_1,
    &QwSigmaGroup::sigma_q_1,    &QwSigmaGroup::sigma_lambda_1, &QwSigmaGroup::sigma_u_t,
    &QwSigmaGroup::sigma_i_t,    &QwSigmaGroup::sigma_p_t,      &QwSigmaGroup::sigma_s_t,
    &QwSigmaGroup::sigma_q_t,    &QwSigmaGroup::sigma_lambda_t};

// proc: the processed message the frame was read from, n channels (those of `mask` read), g groups.
void ExpectProcessedFields(const QW_DATA_EX& ex, const Message& proc, uint32_t n, uint32_t g, uint32_t mask)
{
    const uint32_t orders = ex.shape().harmonic_orders;
    // With 0 orders the expected arrays below would be empty, and the comparison would say nothing
    // about the values.
    ASSERT_GT(orders, 0u);
    for (uint32_t i = 0; i < n; ++i) {
        // With the mask 0b101, channel 1 gives (5 >> 1) & 1 = 0 and is passed over.
        if (((mask >> i) & 1u) == 0)
            continue;
        SCOPED_TRACE("channel " + std::to_string(i));
        const int k = static_cast<int>(i);
        ExpectFields(ex.get(qwdataex::normal, i), Sub(Sub(proc, "normal"), "channel_data", k),
                     QwNormal::fields);
        ExpectFields(ex.get(qwdataex::power, i), Sub(Sub(proc, "power"), "channel_data", k), QwPower::fields);
        ExpectFields(ex.get(qwdataex::integ_channel, i), Sub(Sub(proc, "integ"), "channel_data", k),
                     QwIntegChannel::fields);
        const Message& harmonic = Sub(Sub(proc, "harmonic"), "channel_data", k);
        ExpectFields(ex.get(qwdataex::harmonic, i), harmonic, QwHarmonicValues::fields);
        for (uint32_t a = 0; a < kQwHarmonicArrayCount; ++a) {
            // Array a belongs to field number 23 + a, so the enumerators of QwHarmonicArray must
            // follow the field numbers without a gap.
            const FieldDescriptor* f = harmonic.GetDescriptor()->FindFieldByNumber(static_cast<int>(23 + a));
            // Starts with one zero per order and is overwritten as far as the message has values:
            // 5 values in a record of 8 orders would leave three zeros at the end. Values beyond
            // the record's orders are left out by the std::min.
            std::vector<float> expected(orders, 0.0f);
            for (int o = 0;
                 o < std::min(static_cast<int>(orders), harmonic.GetReflection()->FieldSize(harmonic, f));
                 ++o)
                expected[static_cast<size_t>(o)] = harmonic.GetReflection()->GetRepeatedFloat(harmonic, f, o);
            EXPECT_EQ(ex.get(qwdataex::harmonic_array(static_cast<QwHarmonicArray>(a)), i).toVector(),
                      expected)
                << f->name();
        }
        ExpectFields(ex.get(qwdataex::iec_hrm_state, i), Sub(Sub(proc, "iec"), "hrm_state", k),
                     QwIecHrmState::fields);
        ExpectFields(ex.get(qwdataex::iec_inter_hrm_state, i), Sub(Sub(proc, "iec"), "inter_hrm_state", k),
                     QwIecInterHrmState::fields);
    }
    // The mask applies to channels alone, so all g groups are compared.
    for (uint32_t i = 0; i < g; ++i) {
        SCOPED_TRACE("group " + std::to_string(i));
        const int k = static_cast<int>(i);
        ExpectFields(ex.get(qwdataex::sigma, i), Sub(Sub(proc, "sigma"), "group_data", k), kSigmaValues);
        ExpectFields(ex.get(qwdataex::integ_group, i), Sub(Sub(proc, "integ"), "group_data", k),
                     QwIntegGroup::fields);
    }
}

// Two checks that support each other: the readings must agree, and the wire frame must also match
// the message field by field, which would catch a mistake both readings share. The mini record
// goes through a different filling function but has to meet the same field checks.
TEST(FrameWire, ProcessedValuesAreTheirMessagesFieldsInOrder)
{
    // One FFT array of each kind made the longest in turn: the record's points follow it.
    struct Longest {
        const char* table;
        const char* array;
    };
    for (const Longest longest : {Longest{"channel_data", "q"}, Longest{"motor_data", "torque_fft"},
                                  Longest{"group_data", "sigma_q"}}) {
        SCOPED_TRACE(longest.array);
        QwdFile::FileFrame file;
        int seed = 0;
        FillEverything(file, seed);
        Message& fft = *file.mutable_frame_proc()->mutable_fft();
        const FieldDescriptor* table = fft.GetDescriptor()->FindFieldByName(longest.table);
        // Entry 1 of the three, so looking at the first entry alone would miss the longest array.
        // For channel_data this is a channel the mask leaves out, and its length still counts
        // toward the record's points.
        Message& entry = *fft.GetReflection()->MutableRepeatedMessage(&fft, table, 1);
        const FieldDescriptor* array = entry.GetDescriptor()->FindFieldByName(longest.array);
        // Appends 4 values to the 5 from FillEverything, which makes the 9 points expected below.
        for (int k = 0; k < 4; ++k)
            entry.GetReflection()->AddFloat(&entry, array, 0.125f * static_cast<float>(k));
        Reading reading; // 3 channels, 2 groups, channels 0 and 2 selected
        qwdata::qwdata_frame wire, parsed;
        const auto [wireOk, parsedOk] = reading.both(file.SerializeAsString(), wire, parsed);
        ASSERT_TRUE(wireOk && parsedOk);
        EXPECT_EQ(FrameDifference(wire, parsed), "");
        const QW_DATA_EX& ex = *wire.frame()->ex;
        EXPECT_EQ(ex.shape().fft_points, 9u); // 5 values in every array, 9 in the longest
        ExpectProcessedFields(ex, file.frame_proc(), 3, 2, reading.header.channel_selected());
    }

    // There is no channel selection in this call, so the comparison uses the mask 0b111 for all
    // three channels.
    pb::PBQwData mini;
    int seed = 0;
    FillEverything(mini, seed);
    qwdata::qwdata_frame frame;
    ASSERT_TRUE(record::FillFrameFromMiniData(frame, mini, 3, 2));
    ASSERT_TRUE(frame.frame()->ex);
    ExpectProcessedFields(*frame.frame()->ex, mini.ex(), 3, 2, 0b111);
}

// The reference comes from the library's own serialization read through the message. Each encoding
// is then read both ways and compared with the other reading and with the reference.
TEST(FrameWire, EveryEncodingOfARecordGivesTheFrameTheMessageLibraryGives)
{
    const QwdFile::FileFrame message = EverySection();
    Reading reading;
    qwdata::qwdata_frame unused, reference;
    // Only the message reading is checked here; the wire reading of the plain form lands in
    // unused, and the first round of the loop covers it with every choice off.
    ASSERT_TRUE(reading.both(message.SerializeAsString(), unused, reference).second);
    ASSERT_TRUE(reference.frame()->hdr && reference.frame()->data && reference.frame()->ex);
    EXPECT_TRUE(reference.frame()->ex->has(QwDataExSection::iec));
    EXPECT_TRUE(reference.frame()->ex->has(QwDataExSection::fft));
    // The signalling NaN comes out quiet, as from the message; the other odd values as they were.
    const auto pairs = reference.frame()->data->get(qwdata::channel_samples, 0).toVector();
    // Quieting a NaN sets bit 22 and keeps the rest of the payload: 7fa00001 | 00400000 =
    // 7fe00001. Comparing bits is necessary because a NaN is unequal even to itself.
    EXPECT_EQ(std::bit_cast<uint32_t>(pairs[1].u), 0x7fe00001u);
    EXPECT_EQ(std::bit_cast<uint32_t>(pairs[4].u), 0x80000000u);
    EXPECT_EQ(std::bit_cast<uint32_t>(pairs[5].u), 3u);

    // Five choices give 32 combinations, and bit k sets the k-th member of Encoding, so adding or
    // reordering members means changing this list. For example, bits = 9 is packed together with
    // twice.
    for (int bits = 0; bits < 32; ++bits) {
        const Encoding e{bool(bits & 1), bool(bits & 2), bool(bits & 4), bool(bits & 8), bool(bits & 16)};
        SCOPED_TRACE("packed " + std::to_string(e.packed) + " reversed " + std::to_string(e.reversed) +
                     " unknown " + std::to_string(e.unknown) + " twice " + std::to_string(e.twice) +
                     " overlong " + std::to_string(e.overlong));
        const std::string bytes = Encoder(e).encode(message);
        // The encoding says what it should: the message library reads the same message back.
        QwdFile::FileFrame back;
        ASSERT_TRUE(schema::ParseFromBytes(back, bytes.data(), bytes.size()));
        // The library keeps unknown fields when it parses and would write them out again, so they
        // must go before the two serializations can be equal.
        back.DiscardUnknownFields();
        ASSERT_EQ(back.SerializeAsString(), message.SerializeAsString());

        qwdata::qwdata_frame wire, parsed;
        const auto [wireOk, parsedOk] = reading.both(bytes, wire, parsed);
        ASSERT_TRUE(wireOk && parsedOk);
        EXPECT_EQ(FrameDifference(wire, parsed), "");
        // The comparison above would miss an encoding that both readings misread in the same way;
        // this one would not.
        EXPECT_EQ(FrameDifference(wire, reference), "");
    }
}

TEST(FrameWire, FramesOverAPoolMatchTooAndARefusedRecordFallsBackToWhatCouldBeRead)
{
    const std::string bytes = EverySection().SerializeAsString();
    Reading reading;
    TestAllocator allocator;
    // From roomy to too small for any record: both readings leave out the same sections.
    for (const uint32_t size : {1u << 20, 80000u, 20000u, 3000u, 0u}) {
        SCOPED_TRACE(size);
        // Two pools of equal size, so that the records of one reading do not take room from the
        // other.
        record::mempool_lite forWire(&allocator, size), forMessage(&allocator, size);
        const uint64_t whole = forWire.freeBytes();
        {
            // The inner scope destroys both frames and so returns their records before the pool is
            // inspected.
            qwdata::qwdata_frame wire(&forWire), parsed(&forMessage);
            const auto [wireOk, parsedOk] = reading.both(bytes, wire, parsed);
            ASSERT_TRUE(wireOk && parsedOk);
            EXPECT_EQ(FrameDifference(wire, parsed), "");
            if (size == (1u << 20)) {
                EXPECT_TRUE(wire.frame()->hdr && wire.frame()->data && wire.frame()->ex);
            }
            if (size == 3000u) {
                EXPECT_TRUE(wire.frame()->data && !wire.frame()->ex); // the processed record does not fit
            }
        }
        // Equal free bytes show that nothing stayed allocated, and a single free block shows that
        // the returned pieces were joined again. A pool of size 0 has no block at all.
        EXPECT_EQ(forWire.freeBytes(), whole);
        EXPECT_EQ(forWire.freeList().size(), size > 0 ? 1u : 0u);
    }

    // A record cut short: the wire reading refuses it, and Deserialize gives what the message library
    // could read, marked damaged.
    const std::string cut = bytes.substr(0, bytes.size() - 3);
    const auto* p = reinterpret_cast<const uint8_t*>(cut.data());
    const auto n = static_cast<uint32_t>(cut.size());
    record::DataDeserialization reader;
    qwdata::qwdata_frame refused, fallback, parsed;
    EXPECT_FALSE(reader.DecodeWire(refused, reading.device, reading.header, p, n));
    // A refused wire reading hands over no records, even though most of this one was readable
    // before the cut.
    EXPECT_TRUE(!refused.frame()->hdr && !refused.frame()->data && !refused.frame()->ex);
    // Returns false although it fills the frame, so a caller has to look at the frame and its
    // damaged mark to learn what was recovered.
    EXPECT_FALSE(reader.Deserialize(fallback, reading.device, reading.header, p, n));
    EXPECT_EQ(fallback.frame()->damaged, 1u);
    EXPECT_FALSE(reader.ParseAndConvert(parsed, reading.device, reading.header, p, n));
    EXPECT_EQ(FrameDifference(fallback, parsed), "");
}

TEST(FrameWire, FixtureRecordsReadTheSameBothWays)
{
    int records = 0;
    for (const auto& entry : std::filesystem::directory_iterator(RECORD_FIXTURE_DIR)) {
        // rfind with position 0 can match only at the start of the name, so this keeps the files
        // whose names begin with chained.
        if (entry.path().extension() != ".qwd" || entry.path().filename().string().rfind("chained", 0) != 0)
            continue;
        record::CFileLoad loader;
        loader.SetFileName(entry.path().string());
        if (loader.Open() != 1)
            continue;
        uint32_t length = 0;
        const uint8_t* p = loader.GetHeaderPayload(&length);
        QwdFile::FileHeader header;
        if (!p || !schema::ParseFromBytes(header, p, length))
            continue; // a legacy recording
        for (uint32_t i = 0; i < loader.GetRecordCount(); ++i) {
            SCOPED_TRACE(entry.path().filename().string() + " record " + std::to_string(i));
            // p and length are reused from the header. That is possible because header holds its
            // own parsed values by now and no longer needs the payload.
            p = loader.GetRecordPayload(i, &length);
            if (!p)
                continue;
            qwdata::qwdata_frame wire, parsed;
            record::DataDeserialization reader;
            const bool wireOk = reader.DecodeWire(wire, header.device_info(), header, p, length);
            const bool parsedOk = reader.ParseAndConvert(parsed, header.device_info(), header, p, length);
            // A recorded frame may be refused, as long as both readings refuse it. The frames are
            // compared only when the message reading accepted the record.
            EXPECT_EQ(wireOk, parsedOk);
            if (parsedOk) {
                EXPECT_EQ(FrameDifference(wire, parsed), "");
            }
            ++records;
        }
    }
    // Files and records that cannot be opened or found are skipped without a failure, so this
    // lower bound keeps the test from passing with nothing compared.
    EXPECT_GE(records, 3);
}

// Takes the wire type as a plain number, unlike PutTag, so that types 6 and 7 and field number 0
// can be written.
std::string Tag(uint32_t field, uint32_t type)
{
    std::string out;
    PutVarint(out, uint64_t{field} << 3 | type);
    return out;
}

// Separate from the body so that a case can claim a length its bytes do not have.
std::string Len(size_t n)
{
    std::string out;
    PutVarint(out, n);
    return out;
}

std::string Field(uint32_t field, const std::string& body)
{
    // The length is always the true one here: Field(1, "ab") gives 0a 02 61 62.
    return Tag(field, kBytes) + Len(body.size()) + body;
}

// k groups nested inside each other under field 9.
std::string Groups(int k)
{
    std::string out;
    // All start tags come before all end tags, so the depth really reaches k: Groups(2) is 4b 4b
    // 4c 4c.
    for (int j = 0; j < k; ++j)
        out += Tag(9, kStart);
    for (int j = 0; j < k; ++j)
        out += Tag(9, kEnd);
    return out;
}

// wellFormed is the expected verdict of both readings. The test checks it against the message
// library too, so a wrong entry in the table shows up as such.
struct Case {
    const char* name;
    std::string bytes;
    bool wellFormed;
};

// Nearly all cases append their bytes to a valid record, so a malformed one is met after good
// sections have been read, and the refusal must still leave the frame empty.
TEST(FrameWire, MalformedRecordsAreRefusedAsTheMessageLibraryRefusesThem)
{
    QwdFile::FileFrame small;
    small.mutable_samp_time()->set_year(2026);
    auto* d = small.mutable_frame_sample();
    for (int k = 0; k < 16; ++k)
        d->add_u()->add_data(static_cast<float>(k));
    d->set_flag(3);
    small.mutable_frame_proc()->mutable_normal()->add_channel_data()->set_u_rms(230);
    const std::string base = small.SerializeAsString();
    // One sample as a single tagged value, the five bytes 0d 01 02 03 04.
    const std::string value = Tag(1, kFixed32) + "\x01\x02\x03\x04";
    // A 64-bit value needs at most ten bytes of seven bits, so a varint that still continues after
    // its tenth byte is refused whatever follows.
    const std::string eleven = std::string(10, '\x80') + "\x01";
    // Strings with zero bytes inside give their size, because a literal alone would end at the
    // first zero. The five-byte tag b0 80 80 80 10 is 0x30 plus 1 << 32; with the upper bit
    // dropped, 48 is field 6 as a varint, the wrong type for it, so it is skipped with its value
    // 0. A record may nest 100 levels, and a sample or processed message uses one itself, which
    // leaves 99 for groups inside it.
    const Case table[] = {
        {"truncated varint", base + Tag(2, kVarint) + "\x80", false},
        {"varint of eleven bytes", base + Tag(2, kVarint) + eleven, false},
        {"varint of ten bytes, bits past 64 dropped",
         base + Tag(2, kVarint) + std::string(9, '\xff') + "\x7f", true},
        {"length past the end", base + Tag(5, kBytes) + Len(100) + "0123456789", false},
        {"length past its message",
         base + Field(5, Tag(1, kBytes) + Len(6) + Tag(1, kBytes) + Len(8) + "\x01\x02\x03\x04"), false},
        {"length in six bytes", base + Tag(9, kBytes) + std::string("\x80\x80\x80\x80\x80\x00", 6), false},
        {"length in five bytes", base + Tag(9, kBytes) + std::string("\x80\x80\x80\x80\x00", 5), true},
        {"sample value cut short", base + Field(5, Field(1, Tag(1, kFixed32) + "\x01\x02")), false},
        {"packed samples not a multiple of 4",
         base + Field(5, Field(1, Field(1, "\x01\x02\x03\x04\x05\x06"))), false},
        {"packed and single samples mixed",
         base + Field(5, Field(1, value + Field(1, "\x01\x02\x03\x04") + value)), true},
        {"zero tag", base + std::string(1, '\0'), false},
        {"zero tag inside a sample message", base + Field(5, Field(1, std::string(1, '\0'))), false},
        {"end-group tag outside a group", base + Tag(9, kEnd), false},
        {"group closed by another field's end", base + Tag(9, kStart) + Tag(10, kEnd), false},
        {"group never closed", base + Tag(9, kStart) + Tag(1, kVarint) + "\x01", false},
        {"wire type 6", base + Tag(9, 6), false},
        {"wire type 7", base + Tag(9, 7) + std::string(1, '\0'), false},
        {"field number 0", base + Tag(0, kBytes) + Len(0), false},
        {"tag of six bytes", base + "\x80\x80\x80\x80\x80\x01", false},
        {"tag of five bytes, bits past 32 dropped", base + std::string("\xb0\x80\x80\x80\x10\x00", 6), true},
        {"wrong wire type for a known field: skipped",
         base + Tag(5, kVarint) + "\x05" + Tag(1, kFixed64) + "12345678" +
             Field(5, Tag(1, kVarint) + "\x01" + Tag(6, kFixed32) + "abcd"),
         true},
        {"wrong wire type, then cut short", base + Tag(5, kFixed64) + "1234", false},
        {"100 nested groups", base + Groups(100), true},
        {"101 nested groups", base + Groups(101), false},
        {"99 nested groups in a sample message", base + Field(5, Groups(99)), true},
        {"100 nested groups in a sample message", base + Field(5, Groups(100)), false},
        {"99 nested groups in the processed values", base + Field(6, Groups(99)), true},
        {"100 nested groups in the processed values", base + Field(6, Groups(100)), false},
        {"processed values cut short", base + Field(6, Tag(1, kBytes) + Len(5) + "ab"), false},
        {"header values cut short", base + Field(4, Tag(9, kFixed64) + "abc"), false},
        {"time cut short", base + Field(1, Tag(1, kVarint) + "\x81"), false},
        {"check sum cut short", base + Field(3, Tag(1, kFixed32) + "ab"), false},
        {"empty record", "", true},
    };
    // 16 samples, matching the one voltage channel in small.
    Reading reading(2, 1, 16);
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        qwdata::qwdata_frame wire, parsed;
        const auto [wireOk, parsedOk] = reading.both(c.bytes, wire, parsed);
        // Checked first and with its own message, so a failure tells whether the table or the wire
        // reading is at fault.
        EXPECT_EQ(parsedOk, c.wellFormed) << "the message library disagrees with the table";
        EXPECT_EQ(wireOk, c.wellFormed);
        // A refused message reading may still have filled part of its frame, so the frames are
        // compared only when both accept.
        if (wireOk && parsedOk) {
            EXPECT_EQ(FrameDifference(wire, parsed), "");
        }
        if (!wireOk) {
            EXPECT_TRUE(!wire.frame()->hdr && !wire.frame()->data && !wire.frame()->ex);
        }
    }
    // A record above the size any instrument writes is refused by both before a byte is read.
    std::string huge =
        base + Tag(9, kBytes) + Len(schema::kMaxParseBytes) + std::string(schema::kMaxParseBytes, 'x');
    qwdata::qwdata_frame wire, parsed;
    // The unknown field's payload alone has the size of the limit, and base, tag and length take
    // the record past it. Its form is otherwise valid, so the size is the only reason to refuse
    // it.
    EXPECT_EQ(reading.both(huge, wire, parsed), std::make_pair(false, false));
}

// Waveforms in the stored form of every length around the blocks the reading takes at once, with odd floats
// (NaNs of both kinds and signs, infinities, -0, a denormal) at every place within a block, and one value
// in another form (a tag written in two bytes, or a packed run of one) at the start, the middle or near the
// end: every channel's voltage and current, speed and torque read as the message library reads them.
TEST(FrameWire, StoredWaveformsOfEveryLengthReadTheSameBothWays)
{
    constexpr uint32_t odd[] = {0x7fa00001u, 0xff800001u, 0x7fbfffffu, 0xffc00000u, 0x7f800000u,
                                0xff800000u, 0x80000000u, 0x00000003u, 0x7fc00001u};
    // Builds the body of one waveform message with n values. otherAt is the index of the value
    // written in another form; an index outside 0 to n - 1 leaves the whole waveform in the stored
    // form of five bytes per value.
    auto waveform = [&](uint32_t n, uint32_t seed, int otherAt, bool packed) {
        std::string body;
        for (uint32_t k = 0; k < n; ++k) {
            // Adding seed moves the odd places from one waveform to the next: seed 1 puts them at
            // k = 2, 5, 8 and seed 2 at 1, 4, 7. The other values name their waveform and place,
            // so seed 2 at k = 3 is 2003.25, which a float holds exactly.
            const uint32_t bits = (k + seed) % 3 == 0
                                      ? odd[(k + seed) % std::size(odd)]
                                      : std::bit_cast<uint32_t>(float(seed * 1000 + k) + 0.25f);
            const std::string value(reinterpret_cast<const char*>(&bits), 4);
            if (static_cast<int>(k) == otherAt && packed) {
                // A packed run of one value takes 0a 04 and the four bytes, six in all. That
                // shifts every later value by one byte against the regular five-byte spacing.
                body += Field(1, value);
            } else {
                // The tag in two bytes is 8d 00 instead of 0d: the same field and type, but again
                // one byte longer than its neighbours.
                PutTag(body, 1, kFixed32, static_cast<int>(k) == otherAt ? 2 : 1);
                body += value;
            }
        }
        return body;
    };
    for (const uint32_t samples : {1u, 7u, 8u, 9u, 16u, 17u, 39u, 40u, 41u, 83u}) {
        // The subtraction is done in int because samples is unsigned and 1 - 3 would wrap around.
        // For one sample it gives -2, which matches no index and acts like the -1 case.
        for (const int otherAt : {-1, 0, static_cast<int>(samples / 2), static_cast<int>(samples) - 3,
                                  static_cast<int>(samples) - 1}) {
            for (const bool packed : {false, true}) {
                SCOPED_TRACE(std::to_string(samples) + " samples, other form at " + std::to_string(otherAt) +
                             (packed ? " (packed)" : ""));
                // Three channels of voltage and current, one more than the device has.
                std::string sample;
                uint32_t seed = 0;
                // Fields 1 and 2 are the voltage and current waveforms, with three entries each;
                // speed and torque follow as fields 3 and 4. seed rises with every waveform, so
                // the eight of them differ and a mix-up between channels would show.
                for (const uint32_t field : {1u, 2u})
                    for (int ch = 0; ch < 3; ++ch)
                        sample += Field(field, waveform(samples, ++seed, otherAt, packed));
                sample += Field(3, waveform(samples, ++seed, otherAt, packed));
                sample += Field(4, waveform(samples, ++seed, otherAt, packed));
                // The header's sample count equals the length of the waveforms.
                Reading reading(2, 1, samples);
                qwdata::qwdata_frame wire, parsed;
                const auto [wireOk, parsedOk] = reading.both(Field(5, sample), wire, parsed);
                ASSERT_TRUE(wireOk && parsedOk);
                // Two frames without sample data would also compare as equal, so the record has to
                // exist before the comparison means anything.
                ASSERT_TRUE(wire.frame()->data);
                EXPECT_EQ(FrameDifference(wire, parsed), "");
            }
        }
    }
}

} // namespace
