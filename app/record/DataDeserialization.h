#pragma once

// Turns the payload of one data record of a protobuf-era chained file (a QwdFile::FileFrame message) into
// the records of an in-memory frame, using the file's header message (sample count, channel selection)
// and the device-information message made from the connected device's QwInfo (channel, group and order
// counts). A payload that does not parse whole still gives the frame what could be read, but the frame is
// marked damaged and the call reports false, so the reader can tell the user.
//
// A record is read from its wire bytes straight into the frame (FrameWire.h): the sample values, the
// bulk of every record, go into the pool-backed sample record in one pass, and only the small header and
// processed sections go through the generated message classes. A record that reader refuses is parsed
// again by the message library, which keeps what could be read of it.

#include "app/record/Frame.h"

#include "app/schema/QWminiData.pb.h"
#include "app/schema/qwd_file.pb.h"
#include "app/schema/qwi_config.pb.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace record {

class ORVIX_EXPORT DataDeserialization {
public:
    DataDeserialization();
    virtual ~DataDeserialization();
    DataDeserialization(const DataDeserialization&) = delete;
    DataDeserialization& operator=(const DataDeserialization&) = delete;

    // Fills the frame in place of the records it held; does nothing (true) for a null or empty payload.
    // False when the payload did not parse: the frame is then marked damaged.
    // A deserialiser kept for a whole recording reuses its buffers and messages from frame to frame.
    bool Deserialize(qwdata::qwdata_frame& frame, const QwDataSerialize::QwInfoSerialize& info,
                     const QwdFile::FileHeader& header, const uint8_t* payload, uint32_t length);

    // The two readings Deserialize is made of, apart for tests and fuzzing. Both take length bytes at
    // payload as a whole FileFrame (none: an empty one).
    // From the wire bytes: true and the frame Deserialize gives for a well-formed record; false for any
    // other, with the frame's records released.
    bool DecodeWire(qwdata::qwdata_frame& frame, const QwDataSerialize::QwInfoSerialize& info,
                    const QwdFile::FileHeader& header, const uint8_t* payload, uint32_t length);
    // Through the message library's parse into a message: for a record that does not parse whole, what
    // could be read, the frame marked damaged, and false.
    bool ParseAndConvert(qwdata::qwdata_frame& frame, const QwDataSerialize::QwInfoSerialize& info,
                         const QwdFile::FileHeader& header, const uint8_t* payload, uint32_t length);

private:
    struct Wire;
    QwdFile::FileFrame m_message;
    std::unique_ptr<Wire> m_wire;
};

// The record's time stamp alone (all zeros without one). False when the payload does not parse.
ORVIX_EXPORT bool ParseFrameTime(QwFrameTime& out, uint32_t length, const uint8_t* payload);

// Fills a frame (in place of the records it held) from one record of a mini model's indexed file, for n
// channels and g groups (as the file's header gave them): header, samples as many as each channel's values
// (no resampling, the rest of the announced sample count zero), normal, power, harmonic (orders as many as
// each channel's values), sigma, integration, user, motor and, when all five of its tables have elements, IEC
// values. False when the processed record cannot be made for these counts.
ORVIX_EXPORT bool FillFrameFromMiniData(qwdata::qwdata_frame& frame, const pb::PBQwData& message, uint32_t n,
                                        uint32_t g);

// Fits a waveform of m values to `points` points: point k takes value min(trunc(k / (points / m)), m - 1),
// so a longer waveform is thinned and a shorter one repeats values. Empty for no values.
ORVIX_EXPORT std::vector<double> Resample(std::span<const float> values, uint32_t points);
// The same into out (emptied first), reusing its memory.
ORVIX_EXPORT void ResampleInto(std::span<const float> values, uint32_t points, std::vector<double>& out);

} // namespace record
