#pragma once

// Conversion between the flat device-information record QwInfo and the device-information messages of
// the record files: QwDataSerialize::QwInfoSerialize (protobuf-era chained files) and pb::PBQwInfo (the
// mini models' indexed files). The message fields and the record fields bear the same names and
// correspond one to one; only their representation differs (bytes travel as 32-bit integers, fixed and
// per-element arrays as repeated fields, text slots as strings).
//
// The instrument's remote-access user name and password are never written into a message: a serialised
// record carries neither field, so no file, log or export the suite makes from a message can hold them.
// Reading a file still takes them into the record's own fields.

#include "base/records/QwInfo.h"
#include "base/records/QwInfoWrapper.h"

#include "app/schema/QWminiInfo.pb.h"
#include "app/schema/qwi_config.pb.h"

#include <optional>

namespace record {

// Holds the message made from one record: every scalar field set (zeros included), every sub-message
// present, per-element arrays with exactly `channel` values.
class ORVIX_EXPORT QwInfoSerialization {
public:
    explicit QwInfoSerialization(const QwInfo& info);
    virtual ~QwInfoSerialization() = default;
    const QwDataSerialize::QwInfoSerialize& message() const { return m_message; }

private:
    QwDataSerialize::QwInfoSerialize m_message;
};

class ORVIX_EXPORT QwInfoDeserialization {
public:
    virtual ~QwInfoDeserialization() = default;
    // Builds an opened file's record in the wrapper: counts and window values from the device's message,
    // everything else from the file's (absent sub-messages read as all zero). A per-element field with
    // values fills the first elements and zeroes the rest; one without values leaves the array as made.
    static void FillQwInfoFromFileHeader(CQwInfoWrapper& wrapper,
                                         const QwDataSerialize::QwInfoSerialize& device,
                                         const QwDataSerialize::QwInfoSerialize& file);
};

// The record of a mini model's header: made for the message's channel and group count with the mini
// presets (vt, ct, sf 1; ext_ratio 1000; u_limits, i_limits 0.0001; eta_molecular 1..6; u_def1_param and
// u_def2_param {1, 0...}; speed_ab and torque_ab {1, 0}), then every field the message has; elements and
// values the message lacks keep their preset, empty texts stay absent, and only two values of
// delta_config are taken. nullopt when the channel count is beyond QwInfo::kMaxChannels.
ORVIX_EXPORT std::optional<QwInfo> FillQwInfoFromMiniInfo(const pb::PBQwInfo& message);
// The presets alone.
ORVIX_EXPORT std::optional<QwInfo> InitMiniQwInfo(uint32_t channels, uint32_t groups);

} // namespace record
