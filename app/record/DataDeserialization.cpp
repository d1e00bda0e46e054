/*
 * Turns one serialized measurement frame into a qwdata_frame's records: header, waveforms,
 * processed values and time. A file payload first goes through a wire-level decoder that splits it
 * into sections and refuses malformed input; on refusal the whole payload is parsed as one message
 * and what could be read is converted. Both paths and the mini-model entry point share the header
 * and processed-value templates, so a change there affects all three. Processed data takes two
 * steps: a shape is measured from the message and the record is made with it, then filling stays
 * within that shape. Decode buffers are reused between frames.
 */
#include "app/record/DataDeserialization.h"

#include "app/record/FrameWire.h"

#include "app/schema/QWminiData.pb.h"
#include "app/schema/Schema.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/message.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace record {

namespace {

using google::protobuf::Message;

// The value structs of the processed record from their messages (those of a chained file's frame and of a
// mini model's record keep the same field names), through the generated accessors: every double field
// the struct has a member for. A state block's five trailing doubles have no field and stay 0.
template <class M> QwNormal NormalOf(const M& c)
{
    // Designated initializers must follow the declaration order of the struct's members, and a
    // misspelt or misplaced name fails to compile. A member left out compiles without complaint
    // and keeps its default, so a new struct member has to be added here by hand.
    return {.u_freq = c.u_freq(),
            .i_freq = c.i_freq(),
            .u_rms = c.u_rms(),
            .i_rms = c.i_rms(),
            .u_mn = c.u_mn(),
            .i_mn = c.i_mn(),
            .u_dc = c.u_dc(),
            .i_dc = c.i_dc(),
            .u_rmn = c.u_rmn(),
            .i_rmn = c.i_rmn(),
            .u_pk_p = c.u_pk_p(),
            .i_pk_p = c.i_pk_p(),
            .u_pk_n = c.u_pk_n(),
            .i_pk_n = c.i_pk_n(),
            .u_cf = c.u_cf(),
            .i_cf = c.i_cf(),
            .u_ff = c.u_ff(),
            .i_ff = c.i_ff(),
            .u_rmc = c.u_rmc(),
            .p = c.p(),
            .pc = c.pc(),
            .p_pk_p = c.p_pk_p()};
}

template <class M> QwPower PowerOf(const M& c)
{
    return {.s = c.s(), .q = c.q(), .lambda = c.lambda(), .phi = c.phi()};
}

template <class M> QwIntegChannel IntegChannelOf(const M& c)
{
    return {.wp = c.wp(),
            .wp_f = c.wp_f(),
            .wp_n = c.wp_n(),
            .ws = c.ws(),
            .wq = c.wq(),
            .q = c.q(),
            .q_f = c.q_f(),
            .q_n = c.q_n(),
            .p_dc = c.p_dc(),
            .p_dc_f = c.p_dc_f(),
            .p_dc_n = c.p_dc_n(),
            .p_max = c.p_max(),
            .eff_mppt_s = c.eff_mppt_s(),
            .eff_mppt_d = c.eff_mppt_d()};
}

template <class M> QwIntegGroup IntegGroupOf(const M& c)
{
    return {.sigma_wp = c.sigma_wp(),
            .sigma_wp_f = c.sigma_wp_f(),
            .sigma_wp_n = c.sigma_wp_n(),
            .sigma_ws = c.sigma_ws(),
            .sigma_wq = c.sigma_wq(),
            .sigma_q = c.sigma_q(),
            .sigma_q_f = c.sigma_q_f(),
            .sigma_q_n = c.sigma_q_n(),
            .sigma_p_dc = c.sigma_p_dc(),
            .sigma_p_dc_f = c.sigma_p_dc_f(),
            .sigma_p_dc_n = c.sigma_p_dc_n()};
}

template <class M> QwHarmonicValues HarmonicValuesOf(const M& c)
{
    return {.u_thd = c.u_thd(),
            .i_thd = c.i_thd(),
            .p_thd = c.p_thd(),
            .u_thf = c.u_thf(),
            .i_thf = c.i_thf(),
            .u_tif = c.u_tif(),
            .i_tif = c.i_tif(),
            .hvf = c.hvf(),
            .hcf = c.hcf(),
            .u_hc = c.u_hc(),
            .i_hc = c.i_hc(),
            .u_fc = c.u_fc(),
            .i_fc = c.i_fc(),
            .u_total = c.u_total(),
            .i_total = c.i_total(),
            .p_total = c.p_total(),
            .s_total = c.s_total(),
            .q_total = c.q_total(),
            .lambda_total = c.lambda_total(),
            .phi_total = c.phi_total()};
}

template <class M> QwIecHrmState HrmStateOf(const M& c)
{
    return {.u_thd = c.u_thd(),
            .thd_ind = c.thd_ind(),
            .thd_cmp = c.thd_cmp(),
            .tdd = c.tdd(),
            .din = c.din(),
            .i_thd = c.i_thd(),
            .pwhd = c.pwhd(),
            .thc = c.thc(),
            .pohc = c.pohc()};
}

template <class M> QwIecInterHrmState InterHrmStateOf(const M& c)
{
    return {.u_tdc = c.u_tdc(),
            .u_tdr = c.u_tdr(),
            .u_tid = c.u_tid(),
            .u_tshd = c.u_tshd(),
            .i_tdc = c.i_tdc(),
            .i_tdr = c.i_tdr(),
            .i_tid = c.i_tid(),
            .i_tshd = c.i_tshd()};
}

// The 26 sigma values of a group into the record's group (its delta arrays and counts stay).
template <class M> void SigmaValuesInto(QwSigmaGroup& v, const M& s)
{
    v.sigma_u_rms = s.sigma_u_rms();
    v.sigma_u_mn = s.sigma_u_mn();
    v.sigma_u_dc = s.sigma_u_dc();
    v.sigma_u_rmn = s.sigma_u_rmn();
    v.sigma_i_rms = s.sigma_i_rms();
    v.sigma_i_mn = s.sigma_i_mn();
    v.sigma_i_dc = s.sigma_i_dc();
    v.sigma_i_rmn = s.sigma_i_rmn();
    v.sigma_p = s.sigma_p();
    v.sigma_s = s.sigma_s();
    v.sigma_q = s.sigma_q();
    v.sigma_pc = s.sigma_pc();
    v.sigma_lambda = s.sigma_lambda();
    v.sigma_phi = s.sigma_phi();
    v.sigma_u_1 = s.sigma_u_1();
    v.sigma_i_1 = s.sigma_i_1();
    v.sigma_p_1 = s.sigma_p_1();
    v.sigma_s_1 = s.sigma_s_1();
    v.sigma_q_1 = s.sigma_q_1();
    v.sigma_lambda_1 = s.sigma_lambda_1();
    v.sigma_u_t = s.sigma_u_t();
    v.sigma_i_t = s.sigma_i_t();
    v.sigma_p_t = s.sigma_p_t();
    v.sigma_s_t = s.sigma_s_t();
    v.sigma_q_t = s.sigma_q_t();
    v.sigma_lambda_t = s.sigma_lambda_t();
}

// The by-order float array of a harmonic channel that the record keeps as array a (fields 23 to 41, in
// the order of QwHarmonicArray).
template <class M> const auto& HarmonicArrayOf(const M& c, QwHarmonicArray a)
{
    // Each case must return the same repeated-field type, because the return type is deduced once
    // for the whole function. The last enumerator breaks out to the return below, which gives the
    // function a value on each path.
    switch (a) {
    case QwHarmonicArray::u_magnitude:
        return c.u_magnitude();
    case QwHarmonicArray::i_magnitude:
        return c.i_magnitude();
    case QwHarmonicArray::u_phase:
        return c.u_phase();
    case QwHarmonicArray::i_phase:
        return c.i_phase();
    case QwHarmonicArray::phase:
        return c.phase();
    case QwHarmonicArray::u:
        return c.u();
    case QwHarmonicArray::i:
        return c.i();
    case QwHarmonicArray::p:
        return c.p();
    case QwHarmonicArray::s:
        return c.s();
    case QwHarmonicArray::q:
        return c.q();
    case QwHarmonicArray::lambda:
        return c.lambda();
    case QwHarmonicArray::z:
        return c.z();
    case QwHarmonicArray::rs:
        return c.rs();
    case QwHarmonicArray::xs:
        return c.xs();
    case QwHarmonicArray::rp:
        return c.rp();
    case QwHarmonicArray::xp:
        return c.xp();
    case QwHarmonicArray::u_hdf:
        return c.u_hdf();
    case QwHarmonicArray::i_hdf:
        return c.i_hdf();
    case QwHarmonicArray::p_hdf:
        break;
    }
    return c.p_hdf();
}

// T cannot be deduced and has to be named by the caller. The result is a view into the repeated
// field, so it must not outlive the message or be kept across a change to that field.
template <class T, class F> std::span<const T> Span(const F& repeated)
{
    return {repeated.data(), static_cast<size_t>(repeated.size())};
}

// points entries of a float array: the message's values below its size, 0 above; nothing for none.
template <class F> std::vector<float> Fitted(const F& values, uint32_t points)
{
    // With points 4 and values {7, 8} the result is {7, 8, 0, 0}; with points 1 it is {7}. The
    // second loop condition keeps Get from being called past the end of the field.
    std::vector<float> out(points, 0.0f);
    for (uint32_t k = 0; k < points && static_cast<int>(k) < values.size(); ++k)
        out[k] = values.Get(static_cast<int>(k));
    return out;
}

// Bit k of the mask stands for channel k, so mask 5 (binary 101) selects channels 0 and 2. The
// bound is tested before the shift, since shifting a 32-bit value by 32 or more is undefined;
// channels from 31 up count as not selected.
bool Selected(uint32_t mask, uint32_t channel)
{
    return channel < 31 && ((mask >> channel) & 1u) != 0;
}

// The frame's records, laid out in its pool when it has one; nullopt also when the pool has no room.
std::optional<QW_DATA> MakeSamples(const qwdata::qwdata_frame& frame, uint32_t n, uint32_t samples)
{
    // Both factories return an optional, so callers test the result before using it, whichever
    // source the memory comes from.
    return frame.pool() ? QW_DATA::CreateIn(*frame.pool(), n, samples) : QW_DATA::Create(n, samples);
}

std::optional<QW_DATA_EX> MakeProcessed(const qwdata::qwdata_frame& frame, const QwDataExShape& shape)
{
    return frame.pool() ? QW_DATA_EX::CreateIn(*frame.pool(), shape) : QW_DATA_EX::Create(shape);
}

template <class H> void FillHeader(qwdata::qwdata_frame& frame, const H& h, uint32_t n, bool mini)
{
    // An element count above the record's limit leaves the frame without a header instead of with
    // a shortened one.
    if (n > QW_DATA_HDR::kMaxElements)
        return;
    std::optional<QW_DATA_HDR> made =
        frame.pool() ? QW_DATA_HDR::CreateIn(*frame.pool(), n) : QW_DATA_HDR::Create(n);
    if (!made)
        return; // no room in the pool: the frame has no header
    QW_DATA_HDR& hdr = *made;
    // A mini frame's arrays start zeroed; a file frame's header reports every channel ready until told.
    for (uint32_t e = 0; mini && e < n; ++e)
        hdr.set(qwdatahdr::hardware_ready, e, uint8_t{0});
    // A non-empty field decides the whole array: with n 4 and a field of two values, elements 0
    // and 1 take them and elements 2 and 3 become 0. A short hardware_ready field therefore marks
    // the remaining channels as not ready, while an empty one changes nothing.
    auto copy = [&]<class T>(records::PerElement<T> descriptor, const auto& field) {
        if (field.empty())
            return; // an empty field leaves the array as made (hardware_ready stays 1)
        for (uint32_t e = 0; e < n; ++e) {
            hdr.set(descriptor, e,
                    static_cast<int>(e) < field.size() ? static_cast<T>(field.Get(static_cast<int>(e)))
                                                       : T{});
        }
    };
    copy(qwdatahdr::sample_u_freq, h.sample_u_freq());
    copy(qwdatahdr::sample_i_freq, h.sample_i_freq());
    copy(qwdatahdr::u_range_over, h.u_range_over());
    copy(qwdatahdr::i_range_over, h.i_range_over());
    copy(qwdatahdr::hardware_ready, h.hardware_ready());
    copy(qwdatahdr::u_real_range, h.u_real_range());
    copy(qwdatahdr::i_real_range, h.i_real_range());
    // These scalars are written unconditionally, unlike the arrays above: a field absent from the
    // message reads as its default and that default is stored.
    hdr.set(qwdatahdr::speed_range_over, static_cast<uint8_t>(h.speed_range_over()));
    hdr.set(qwdatahdr::torque_range_over, static_cast<uint8_t>(h.torque_range_over()));
    hdr.set(qwdatahdr::current_meas_mode, h.current_meas_mode());
    hdr.set(qwdatahdr::speed_real_range, h.speed_real_range());
    hdr.set(qwdatahdr::torque_real_range, h.torque_real_range());
    // The record is moved into the frame last, after the final set; hdr refers to the local
    // optional and must not be used past this point.
    frame.AttachFrameHeader(std::move(hdr));
}

// Waveforms are taken for every channel: the channel selection covers only the processed values.
void FillSamples(qwdata::qwdata_frame& frame, const QwDataSerialize::QwData& d, uint32_t n, uint32_t samples)
{
    // The record is sized by the caller's sample count, not by the lengths of the waveforms, which
    // is why each waveform is fitted to that count below.
    std::optional<QW_DATA> data = MakeSamples(frame, n, samples);
    if (!data)
        return;
    data->set(qwdata::flag, d.flag());
    data->set(qwdata::trigger_pos, d.trigge_pos());
    std::vector<double> fitted; // one buffer for every waveform of the frame
    // The returned reference points at the one shared buffer, so it holds a waveform only until
    // the next call. Each result has to be handed to its setter before another waveform is fitted.
    auto fit = [&](const auto& waveform) -> const std::vector<double>& {
        ResampleInto(Span<float>(waveform.data()), samples, fitted);
        return fitted;
    };
    // The message may carry fewer voltage or current waveforms than the device has channels. Each
    // list is checked on its own, and a channel without a waveform keeps the samples the record
    // was made with.
    for (uint32_t ch = 0; ch < n; ++ch) {
        if (static_cast<int>(ch) < d.u_size())
            data->SetVoltageSamples(ch, fit(d.u(static_cast<int>(ch))));
        if (static_cast<int>(ch) < d.i_size())
            data->SetCurrentSamples(ch, fit(d.i(static_cast<int>(ch))));
    }
    // Speed and torque have no presence test: if the message has none, an empty waveform is fitted
    // to the sample count and stored.
    data->SetSpeedSamples(fit(d.speed()));
    data->SetTorqueSamples(fit(d.torque()));
    frame.AttachSampleData(std::move(*data));
}

// The processed record's shape: the frame's base sections, and harmonic arrays, IEC tables and FFT
// arrays as the message needs them.
template <class P>
QwDataExShape ShapeFor(const P& p, uint32_t n, uint32_t g, uint32_t orders, bool hasProc, bool mini = false)
{
    // Without a processed section the base shape is returned as it is, so the frame can still get
    // a processed record, just without sections sized from a message.
    QwDataExShape shape = QwDataExFrameShape(n, g);
    if (!hasProc)
        return shape;
    // The order count comes from the caller for a file frame. A mini record is called with orders
    // 0, so the loop below sets it to the longest u array: channels with 50 and 40 values give
    // room for 50 orders, and each channel's own count is stored later.
    if (p.harmonic().channel_data_size() > 0) {
        shape.harmonic_orders = orders;
        // A file frame's u_fft and i_fft are made for every order and stay zero; a mini record has none.
        shape.harmonic_spectrum = mini ? 0 : orders;
        // A mini record's orders are as many as each channel's values.
        for (int k = 0; mini && k < p.harmonic().channel_data_size(); ++k)
            shape.harmonic_orders = std::max<uint32_t>(
                shape.harmonic_orders, static_cast<uint32_t>(p.harmonic().channel_data(k).u_size()));
    }
    const auto& iec = p.iec();
    // A file frame needs two of the tables to count as having IEC data, a mini record all five. If
    // the condition fails no IEC room is requested here, even when some of the tables have
    // entries.
    const bool iecPresent = mini ? iec.hrm_subgroup_size() > 0 && iec.inter_hrm_subgroup_size() > 0 &&
                                       iec.pwr_spec_size() > 0 && iec.hrm_state_size() > 0 &&
                                       iec.inter_hrm_state_size() > 0
                                 : iec.hrm_subgroup_size() > 0 && iec.pwr_spec_size() > 0;
    if (iecPresent) {
        shape.iec = true;
        // The width is the longest entry of the table, so shorter entries fit and are padded when
        // filled. In a file frame this table alone sets the width, and inter-harmonic entries are
        // read only up to it.
        for (const auto& s : iec.hrm_subgroup())
            shape.iec_subgroups =
                std::max<uint32_t>(shape.iec_subgroups, static_cast<uint32_t>(s.data_size()));
        // A mini record's entries each keep their own count, so the room takes the widest of both tables.
        for (int k = 0; mini && k < iec.inter_hrm_subgroup_size(); ++k)
            shape.iec_subgroups = std::max<uint32_t>(
                shape.iec_subgroups, static_cast<uint32_t>(iec.inter_hrm_subgroup(k).data_size()));
        for (const auto& s : iec.pwr_spec())
            shape.iec_spectra = std::max<uint32_t>(shape.iec_spectra, static_cast<uint32_t>(s.data_size()));
    }
    if (mini)
        return shape; // the mini models' FFT part is not read
    // The FFT arrays' points: the longest array of any entry.
    uint32_t points = 0;
    // The fold expression runs once for each array passed and raises points when that array is
    // longer. Arrays of 1024 and 512 values give 1024 points, and the shorter one is later padded
    // with zeros by Fitted.
    auto widest = [&](const auto&... arrays) {
        ((points = std::max<uint32_t>(points, static_cast<uint32_t>(arrays.size()))), ...);
    };
    for (const auto& c : p.fft().channel_data())
        widest(c.u(), c.i(), c.p(), c.q());
    for (const auto& c : p.fft().motor_data())
        widest(c.speed_fft(), c.torque_fft());
    for (const auto& c : p.fft().group_data())
        widest(c.sigma_p(), c.sigma_q());
    // Entries may be present with all their arrays empty; points is then 0 and no FFT section is
    // requested.
    if (points > 0) {
        shape.fft = true;
        shape.fft_points = points;
    }
    return shape;
}

// mask: the channels whose values are taken (a mini record takes all); scalars: whether the normal,
// power, integration and harmonic scalars are read.
template <class P>
void FillProcessed(QW_DATA_EX& ex, const P& p, uint32_t mask, bool scalars, uint32_t n, uint32_t g, bool mini)
{
    // This lambda hides the function of the same name, hence the qualified call inside it. For a
    // mini record the mask is not consulted at all, so channels from 31 up are taken as well.
    auto Selected = [&](uint32_t ch) { return mini || record::Selected(mask, ch); };
    // When scalars is false the values in this block keep what the record was made with. The
    // harmonic arrays, groups, user values, motor, IEC and FFT parts below do not depend on this
    // flag.
    if (scalars) {
        ex.set(qwdataex::power_validate, p.power().validate());
        ex.set(qwdataex::integ_time, p.integ().time());
        ex.set(qwdataex::integ_validate, p.integ().validate());
        for (uint32_t i = 0; i < n; ++i) {
            if (!Selected(i))
                continue;
            // Channel i of the record matches element i of each list, by position. The lists may
            // have different lengths, so each is tested separately and a missing element leaves
            // that channel's value unchanged.
            const int k = static_cast<int>(i);
            if (k < p.normal().channel_data_size())
                ex.set(qwdataex::normal, i, NormalOf(p.normal().channel_data(k)));
            if (k < p.power().channel_data_size())
                ex.set(qwdataex::power, i, PowerOf(p.power().channel_data(k)));
            if (k < p.integ().channel_data_size())
                ex.set(qwdataex::integ_channel, i, IntegChannelOf(p.integ().channel_data(k)));
            if (k < p.harmonic().channel_data_size())
                ex.set(qwdataex::harmonic, i, HarmonicValuesOf(p.harmonic().channel_data(k)));
            // A mini channel has as many orders as its own values, none without an element.
            if (mini)
                ex.set(qwdataex::order_count, i,
                       k < p.harmonic().channel_data_size()
                           ? static_cast<uint32_t>(p.harmonic().channel_data(k).u_size())
                           : 0u);
        }
    }
    // Harmonic arrays: the 19 by-order float arrays, fields 23 to 41 of each channel.
    const uint32_t orders = ex.shape().harmonic_orders;
    // Zero orders means the shape has no room for these arrays, and the loop does not run.
    // Otherwise it ends at the shorter of the device's channel count and the message's channel
    // list.
    for (uint32_t i = 0; orders > 0 && i < n && static_cast<int>(i) < p.harmonic().channel_data_size(); ++i) {
        if (!Selected(i))
            continue;
        const auto& c = p.harmonic().channel_data(static_cast<int>(i));
        // The index is cast straight to the enum, which relies on its enumerators running from 0
        // to the count without gaps. A new array needs an enumerator, a case in HarmonicArrayOf
        // and a matching count.
        for (uint32_t a = 0; a < kQwHarmonicArrayCount; ++a) {
            const auto which = static_cast<QwHarmonicArray>(a);
            const auto& field = HarmonicArrayOf(c, which);
            if (field.empty())
                continue;
            // The array handed over has exactly one value for each order of the shape: with 5
            // orders and a field of 3 values, the last two are 0, and with 8 values the last three
            // are dropped.
            std::vector<float> values(orders, 0.0f);
            for (uint32_t o = 0; o < orders && static_cast<int>(o) < field.size(); ++o)
                values[o] = field.Get(static_cast<int>(o));
            ex.set(qwdataex::harmonic_array(which), i, std::span<const float>(values));
        }
    }
    // Sigma and integration groups.
    ex.set(qwdataex::hrm_sqllambda_validate, p.sigma().hrm_sqllambda_validate());
    // Groups are not filtered by the channel mask: each of the first g groups with an element in
    // the message is taken.
    for (uint32_t i = 0; i < g; ++i) {
        const int k = static_cast<int>(i);
        if (k < p.sigma().group_data_size()) {
            const auto& s = p.sigma().group_data(k);
            // The group is read, changed and written back whole, so that parts the message leaves
            // out, such as an empty delta_p, keep their present content instead of being reset.
            QwSigmaGroup v = ex.get(qwdataex::sigma, i).value_or(QwSigmaGroup{});
            SigmaValuesInto(v, s);
            v.delta_f_count = s.delta_f_count();
            v.delta_p_count = s.delta_p_count();
            // Unlike the three-value arrays below, delta_f is cleared first, so an empty field
            // leaves zeros. At most 16 values are copied, whatever the message holds.
            v.delta_f.fill(0);
            for (int j = 0; j < std::min(16, s.delta_f_size()); ++j)
                v.delta_f[static_cast<size_t>(j)] = s.delta_f(j);
            // Takes all three slots or none: a field of {1.5} gives 1.5, 0, 0, an empty field
            // leaves the array alone, and values after the third are ignored.
            auto three = [](std::array<double, 3>& out, const auto& field) {
                if (field.empty())
                    return;
                for (int j = 0; j < 3; ++j)
                    out[static_cast<size_t>(j)] = j < field.size() ? field.Get(j) : 0.0;
            };
            three(v.delta_p, s.delta_p());
            three(v.delta_q, s.delta_q());
            three(v.delta_lambda, s.delta_lambda());
            ex.set(qwdataex::sigma, i, v);
        }
        if (k < p.integ().group_data_size())
            ex.set(qwdataex::integ_group, i, IntegGroupOf(p.integ().group_data(k)));
    }
    // A mini record has as many sigma groups as it carries (at most the file's g).
    if (mini)
        ex.set(qwdataex::group_count,
               std::min<uint32_t>(g, static_cast<uint32_t>(p.sigma().group_data_size())));
    // User values.
    if (p.user_data_size() > 0)
        for (uint32_t s = 0; s < 20; ++s)
            ex.set(qwdataex::user_data, s,
                   static_cast<int>(s) < p.user_data_size() ? p.user_data(static_cast<int>(s)) : 0.0);
    // The two six-entry lists follow the same rule as the user values above: two eta values fill
    // slots 0 and 1 and zero slots 2 to 5, while an empty list changes nothing.
    const auto& user = p.user();
    if (user.eta_size() > 0)
        for (uint32_t s = 0; s < 6; ++s)
            ex.set(qwdataex::eta, s,
                   static_cast<int>(s) < user.eta_size() ? user.eta(static_cast<int>(s)) : 0.0);
    if (user.eta_on_size() > 0)
        for (uint32_t s = 0; s < 6; ++s)
            ex.set(qwdataex::eta_on, s,
                   static_cast<uint8_t>(
                       static_cast<int>(s) < user.eta_on_size() ? user.eta_on(static_cast<int>(s)) : 0));
    ex.set(qwdataex::u_def_1, user.u_def_1());
    ex.set(qwdataex::u_def_2, user.u_def_2());
    // Motor.
    const auto& m = p.motor();
    // The members are given by position, so this order must match the struct's declaration.
    // Swapping two values of the same type would still compile and would silently exchange their
    // meaning.
    ex.set(qwdataex::motor,
           QwMotorData{m.validate(), m.speed(), m.torque(), m.theta(), m.sync_sp(), m.pm(), m.slip(),
                       m.u_in(), m.i_in(), m.p_in(), m.ke(), m.kt(), m.losser(), m.efficiency()});
    // IEC harmonics: missing records of an entry are NaN, not 0.
    if (ex.shape().iec) {
        const auto& iec = p.iec();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // The limits come from the record's shape and not from the message, so the arrays built
        // below have exactly the length the record has room for.
        const uint32_t subgroups = ex.shape().iec_subgroups, spectra = ex.shape().iec_spectra;
        for (uint32_t i = 0; i < n; ++i) {
            if (!Selected(i))
                continue;
            const int k = static_cast<int>(i);
            // A mini entry's count is its own element's record count (0 without an element).
            auto ownCount = [&](auto countField, const auto& table, uint32_t room) {
                // For a file frame nothing is written here and the counts stay as made. In a mini
                // record with room for 50, an entry of 40 records gets count 40, which lets a
                // reader tell its own values from the padding.
                if (mini)
                    ex.set(countField, i,
                           k < table.size()
                               ? std::min<uint32_t>(room, static_cast<uint32_t>(table.Get(k).data_size()))
                               : 0u);
            };
            ownCount(qwdataex::iec_hrm_subgroup_count, iec.hrm_subgroup(), subgroups);
            ownCount(qwdataex::iec_inter_hrm_subgroup_count, iec.inter_hrm_subgroup(), subgroups);
            ownCount(qwdataex::iec_pwr_spec_count, iec.pwr_spec(), spectra);
            auto subgroup = [&](auto descriptor, const auto& table) {
                // NaN padding applies to entries that exist. A channel with no element in the
                // table is left as the record was made.
                if (k >= table.size())
                    return;
                const auto& data = table.Get(k).data();
                // With room for 3 and an entry of 2 records, the third slot has NaN in all four
                // values, so a missing record cannot be taken for a measured zero.
                std::vector<QwIecHarmonic> out(subgroups, QwIecHarmonic{nan, nan, nan, nan});
                for (uint32_t j = 0; j < subgroups && static_cast<int>(j) < data.size(); ++j) {
                    const auto& r = data.Get(static_cast<int>(j));
                    out[j] = {r.u(), r.i(), r.u_100(), r.i_100()};
                }
                ex.set(descriptor, i, std::span<const QwIecHarmonic>(out));
            };
            subgroup(qwdataex::iec_hrm_subgroup, iec.hrm_subgroup());
            subgroup(qwdataex::iec_inter_hrm_subgroup, iec.inter_hrm_subgroup());
            // The power spectrum follows the same rule as the subgroups but has its own record
            // type and its own width, so it cannot go through the lambda above.
            if (k < iec.pwr_spec_size()) {
                const auto& data = iec.pwr_spec(k).data();
                std::vector<QwIecPowerSpec> out(spectra, QwIecPowerSpec{nan, nan, nan, nan});
                for (uint32_t j = 0; j < spectra && static_cast<int>(j) < data.size(); ++j) {
                    const auto& r = data.Get(static_cast<int>(j));
                    out[j] = QwIecPowerSpec{.p = r.p(), .q = r.q(), .s = r.s(), .phi = r.phi()};
                }
                ex.set(qwdataex::iec_pwr_spec, i, std::span<const QwIecPowerSpec>(out));
            }
            if (k < iec.hrm_state_size())
                ex.set(qwdataex::iec_hrm_state, i, HrmStateOf(iec.hrm_state(k)));
            if (k < iec.inter_hrm_state_size())
                ex.set(qwdataex::iec_inter_hrm_state, i, InterHrmStateOf(iec.inter_hrm_state(k)));
        }
    }
    // FFT arrays.
    if (ex.shape().fft) {
        const uint32_t points = ex.shape().fft_points;
        const auto& fft = p.fft();
        // An empty field leaves its array as made; any other field is padded or cut to the common
        // point count, because all FFT arrays of the record share one length.
        auto put = [&](auto descriptor, uint32_t index, const auto& field) {
            if (field.empty())
                return;
            const std::vector<float> values = Fitted(field, points);
            ex.set(descriptor, index, std::span<const float>(values));
        };
        for (uint32_t i = 0; i < n && static_cast<int>(i) < fft.channel_data_size(); ++i) {
            if (!Selected(i))
                continue;
            const auto& c = fft.channel_data(static_cast<int>(i));
            put(qwdataex::fft_channel(QwFftChannelArray::u), i, c.u());
            put(qwdataex::fft_channel(QwFftChannelArray::i), i, c.i());
            put(qwdataex::fft_channel(QwFftChannelArray::p), i, c.p());
            put(qwdataex::fft_channel(QwFftChannelArray::q), i, c.q());
        }
        // Only the first motor entry is stored, at index 0, although all entries were measured for
        // the common point count.
        if (fft.motor_data_size() > 0) {
            put(qwdataex::fft_motor(QwFftMotorArray::speed_fft), 0, fft.motor_data(0).speed_fft());
            put(qwdataex::fft_motor(QwFftMotorArray::torque_fft), 0, fft.motor_data(0).torque_fft());
        }
        // As with the sigma groups, the channel mask has no say here; g and the number of entries
        // in the message set the end.
        for (uint32_t i = 0; i < g && static_cast<int>(i) < fft.group_data_size(); ++i) {
            put(qwdataex::fft_group(QwFftGroupArray::sigma_p), i,
                fft.group_data(static_cast<int>(i)).sigma_p());
            put(qwdataex::fft_group(QwFftGroupArray::sigma_q), i,
                fft.group_data(static_cast<int>(i)).sigma_q());
        }
    }
}

QwFrameTime TimeOf(const QwdFile::FileFrame& f)
{
    const auto& t = f.samp_time();
    auto w = [](uint32_t v) { return static_cast<uint16_t>(v); };
    // The day of the week comes before the day of the month, and the values are given by position,
    // so this order has to match QwFrameTime. Each field is narrowed to its low 16 bits.
    return {w(t.year()), w(t.month()),  w(t.day_of_week()), w(t.day()),
            w(t.hour()), w(t.minute()), w(t.second()),      w(t.milli_second())};
}

} // namespace

std::vector<double> Resample(std::span<const float> values, uint32_t points)
{
    std::vector<double> out;
    ResampleInto(values, points, out);
    return out;
}

// The caller owns the output vector and may pass the same one for many waveforms, as FillSamples
// does; Resample is the form for a single one.
void ResampleInto(std::span<const float> values, uint32_t points, std::vector<double>& out)
{
    wire::FitInto(values, points, out);
}

bool ParseFrameTime(QwFrameTime& out, uint32_t length, const uint8_t* payload)
{
    // An empty payload counts as success and leaves out untouched, so the caller must have given
    // it a usable value beforehand.
    if (length == 0 || !payload)
        return true;
    QwdFile::FileFrame frame;
    // The whole frame is parsed although just its time is used. The time is written even when
    // parsing fails, so on a false result out holds whatever was read, with defaults for the rest.
    const bool ok = schema::ParseFromBytes(frame, payload, length);
    out = TimeOf(frame);
    return ok;
}

// What the wire reading keeps from frame to frame: where each of the frame's message fields lies, the
// merged header and processed sections, and the sample decoder's buffers.
struct DataDeserialization::Wire {
    // These are lists because the wire format allows a message field to occur more than once; the
    // occurrences have to be merged in order. They describe a single payload and are emptied at
    // the start of each DecodeWire.
    std::vector<wire::Reader> times, headers, samples, procs;
    QwDataSerialize::QwDataHeader header;
    QwDataSerialize::QwDataProcessed proc;
    wire::SampleDecoder decoder;
};

// The state is created with the object, so DecodeWire can use it without a null test.
DataDeserialization::DataDeserialization() : m_wire(std::make_unique<Wire>()) {}

// Defaulted here and not in the header, since destroying the unique_ptr needs the complete Wire
// type, which is defined in this source file.
DataDeserialization::~DataDeserialization() = default;

bool DataDeserialization::Deserialize(qwdata::qwdata_frame& frame,
                                      const QwDataSerialize::QwInfoSerialize& info,
                                      const QwdFile::FileHeader& header, const uint8_t* payload,
                                      uint32_t length)
{
    // With nothing to decode the frame is not touched: records it already holds stay, because
    // releasing them is the first step of the two decoders below.
    if (!payload || length == 0)
        return true;
    if (DecodeWire(frame, info, header, payload, length))
        return true;
    // Malformed: the message library's parse keeps what could be read and marks the frame damaged.
    return ParseAndConvert(frame, info, header, payload, length);
}

bool DataDeserialization::ParseAndConvert(qwdata::qwdata_frame& frame,
                                          const QwDataSerialize::QwInfoSerialize& info,
                                          const QwdFile::FileHeader& header, const uint8_t* payload,
                                          uint32_t length)
{
    // Drops anything a refused wire decoding has left, so the conversion starts from an empty
    // frame.
    frame.ReleaseRecords();
    QwdFile::FileFrame& message = m_message;
    const bool ok = schema::ParseFromBytes(message, payload, length);
    // A failed parse does not stop the conversion. The flag tells readers that the records below
    // may be built from an incomplete message, and the same result is returned to the caller.
    frame.frame()->damaged = ok ? 0 : 1;
    // Channel and group counts come from the device information, not from this frame's lists, so
    // the record dimensions do not depend on how many entries survived in a damaged payload.
    const uint32_t n = info.channel(), g = info.max_element_group();
    const uint32_t mask = header.channel_selected();
    if (message.has_frame_header())
        FillHeader(frame, message.frame_header(), n, false);
    FillSamples(frame, message.frame_sample(), n, header.sample_count());
    // The cast keeps the low eight bits, so the order count is at most 255. DecodeWire applies the
    // same cast, and the two must agree for both paths to give records of one shape.
    const uint32_t orders = static_cast<uint8_t>(info.math_param().hrm_max_order());
    std::optional<QW_DATA_EX> ex =
        MakeProcessed(frame, ShapeFor(message.frame_proc(), n, g, orders, message.has_frame_proc()));
    if (ex) {
        // The record is attached even without a processed section and then holds its initial
        // values, so a missing section and a missing record remain different cases.
        if (message.has_frame_proc())
            FillProcessed(*ex, message.frame_proc(), mask, header.has_device_info(), n, g, false);
        frame.AttachProcessedData(std::move(*ex));
    }
    frame.frame()->frame_time = TimeOf(message);
    return ok;
}

namespace {

// Merges one occurrence of a message field (nested `depth` levels deep) into its message, as the
// message library's parse of the whole record would: the same recursion budget, no early end.
bool MergeField(Message& message, const wire::Reader& field, int depth)
{
    // The field already sits depth levels down, so that much is taken from the recursion limit.
    // Merging adds to what the message holds: a later scalar replaces an earlier one and repeated
    // values are appended. The final test rejects input in which parsing stopped at a stray
    // end-group tag before the last byte.
    const std::span<const uint8_t> b = field.rest();
    google::protobuf::io::CodedInputStream input(b.data(), static_cast<int>(b.size()));
    input.SetRecursionLimit(wire::kMaxDepth - depth);
    return message.MergePartialFromCodedStream(&input) && input.ConsumedEntireMessage();
}

} // namespace

bool DataDeserialization::DecodeWire(qwdata::qwdata_frame& frame,
                                     const QwDataSerialize::QwInfoSerialize& info,
                                     const QwdFile::FileHeader& header, const uint8_t* payload,
                                     uint32_t length)
{
    using wire::Tag;
    frame.ReleaseRecords();
    // Checked before a reader is built on the pointer. An over-long payload is refused here and
    // left to the fallback parse.
    if (length > schema::kMaxParseBytes || (length > 0 && !payload))
        return false;
    Wire& w = *m_wire;
    // Clearing the lists keeps sections of the previous frame from being merged into this one,
    // also when that frame was refused halfway.
    w.times.clear();
    w.headers.clear();
    w.samples.clear();
    w.procs.clear();
    // The record's own fields first, so that its sections are laid out in the pool in the order the
    // conversion makes them: header, samples, processed values.
    wire::Reader record(payload, payload + length);
    while (!record.atEnd()) {
        uint32_t tag;
        if (!record.readTag(tag))
            return false;
        wire::Reader field;
        // A tag joins field number and wire type, number times 8 plus type: field 4 as
        // length-delimited is 4 * 8 + 2 = 34. A known field number with another wire type matches
        // no case and is skipped like an unknown field.
        switch (tag) {
        case Tag(1, wire::kLengthDelimited): // samp_time
        case Tag(3, wire::kLengthDelimited): // checksum
        case Tag(4, wire::kLengthDelimited): // frame_header
        case Tag(5, wire::kLengthDelimited): // frame_sample
        case Tag(6, wire::kLengthDelimited): // frame_proc
            if (!record.readLengthDelimited(field))
                return false;
            // The checksum message is only checked for form: none of its content is kept or
            // compared, but a malformed one refuses the frame, just as it would fail a full parse.
            if (tag == Tag(3, wire::kLengthDelimited)) {
                if (!wire::CheckScalarMessage(field, 1))
                    return false;
            } else {
                (tag == Tag(1, wire::kLengthDelimited)   ? w.times
                 : tag == Tag(4, wire::kLengthDelimited) ? w.headers
                 : tag == Tag(5, wire::kLengthDelimited) ? w.samples
                                                         : w.procs)
                    .push_back(field);
            }
            break;
        default: // integ_time, which no section keeps, and unknown fields
            // A zero tag is invalid in the wire format, and an end-group tag here has no group to
            // close, so both are refused before skipField is tried.
            if (tag == 0 || (tag & 7u) == wire::kEndGroup || !record.skipField(tag, 0))
                return false;
        }
    }
    // From here on records may already be attached to the frame. A refusal has to release them, or
    // the caller would see half a frame; the returns above come before anything is made and need
    // no such step.
    auto refuse = [&] {
        frame.ReleaseRecords();
        return false;
    };
    const uint32_t n = info.channel(), g = info.max_element_group();
    // The message object is reused from frame to frame, and MergeField adds to its content, so it
    // must be emptied first.
    w.header.Clear();
    for (const wire::Reader& f : w.headers)
        if (!MergeField(w.header, f, 1))
            return refuse();
    // The list tells whether the field occurred at all. An occurrence with no bytes still yields a
    // header, as has_frame_header would on the other path.
    if (!w.headers.empty())
        FillHeader(frame, w.header, n, false);

    std::optional<QW_DATA> data = MakeSamples(frame, n, header.sample_count());
    // The decoder gets a null record when there was no room, and the sections are still read, so
    // malformed samples refuse the frame in that case too.
    w.decoder.begin(data ? &*data : nullptr, header.sample_count());
    for (const wire::Reader& f : w.samples)
        if (!w.decoder.read(f, 1))
            return refuse();
    // The decoder was given a pointer to the local record, so it has to finish before that record
    // is moved into the frame.
    w.decoder.finish();
    if (data)
        frame.AttachSampleData(std::move(*data));

    w.proc.Clear();
    for (const wire::Reader& f : w.procs)
        if (!MergeField(w.proc, f, 1))
            return refuse();
    // Presence is taken from the list, not from the merged message, which cannot tell an empty
    // section from a missing one.
    const bool hasProc = !w.procs.empty();
    const uint32_t orders = static_cast<uint8_t>(info.math_param().hrm_max_order());
    std::optional<QW_DATA_EX> ex = MakeProcessed(frame, ShapeFor(w.proc, n, g, orders, hasProc));
    if (ex) {
        if (hasProc)
            FillProcessed(*ex, w.proc, header.channel_selected(), header.has_device_info(), n, g, false);
        frame.AttachProcessedData(std::move(*ex));
    }

    // Starting from zeros gives a frame without samp_time an all-zero time. Several occurrences
    // write into the same array in turn, so later ones add to or replace earlier values.
    uint32_t t[8] = {};
    for (const wire::Reader& f : w.times)
        if (!wire::ReadFileTime(f, 1, t))
            return refuse();
    auto w16 = [](uint32_t v) { return static_cast<uint16_t>(v); };
    // The eight slots are stored by position, in the order used by TimeOf: year, month, day of
    // week, day, hour, minute, second, millisecond.
    frame.frame()->frame_time = {w16(t[0]), w16(t[1]), w16(t[2]), w16(t[3]),
                                 w16(t[4]), w16(t[5]), w16(t[6]), w16(t[7])};
    // Reached only when every section was accepted. Setting the flag explicitly matters for a
    // reused frame whose previous content was damaged.
    frame.frame()->damaged = 0;
    return true;
}

// Returns false only if the processed record could not be made; the header and samples attached
// before that stay on the frame. A missing header or sample record alone does not make it fail.
// The frame's time and damaged flag are not set here.
bool FillFrameFromMiniData(qwdata::qwdata_frame& frame, const pb::PBQwData& message, uint32_t n, uint32_t g)
{
    frame.ReleaseRecords();
    FillHeader(frame, message.h(), n, true);
    const auto& d = message.d();
    std::optional<QW_DATA> data = MakeSamples(frame, n, d.size());
    if (data) {
        data->set(qwdata::flag, d.flag());
        data->set(qwdata::trigger_pos, d.trigge_pos());
        // No resampling: pair k takes value k of the channel's own arrays, as far as they reach.
        if (d.u_size() > 0 && d.i_size() > 0) {
            // The enclosing test wants both voltage and current lists, so a message with just one
            // of them stores neither. The loop follows the voltage list, and a channel without
            // voltage gets no current either.
            for (uint32_t ch = 0; ch < n && static_cast<int>(ch) < d.u_size(); ++ch) {
                const auto& u = d.u(static_cast<int>(ch)).data();
                std::vector<double> values(u.begin(), u.end());
                data->SetVoltageSamples(ch, values);
                if (static_cast<int>(ch) < d.i_size()) {
                    const auto& i = d.i(static_cast<int>(ch)).data();
                    // The current is cut to the voltage's length: 1000 voltage and 1200 current
                    // values give 1000 of each, while 800 current values stay 800. Without the
                    // minimum the end iterator could pass the end of the shorter array.
                    values.assign(i.begin(), i.begin() + std::min(i.size(), u.size()));
                    data->SetCurrentSamples(ch, values);
                }
            }
        }
        // The torque array decides for both: without torque values the speed is not stored either.
        // Torque is then cut to the speed's length, in the same way as current to voltage.
        if (d.torque().data_size() > 0) {
            const auto& speed = d.speed().data();
            std::vector<double> values(speed.begin(), speed.end());
            data->SetSpeedSamples(values);
            const auto& torque = d.torque().data();
            values.assign(torque.begin(), torque.begin() + std::min(torque.size(), speed.size()));
            data->SetTorqueSamples(values);
        }
        frame.AttachSampleData(std::move(*data));
    }
    std::optional<QW_DATA_EX> ex = MakeProcessed(frame, ShapeFor(message.ex(), n, g, 0, true, true));
    if (!ex)
        return false;
    // The full mask is just a placeholder, as the mini flag already makes each channel count as
    // selected; the scalars are always read.
    FillProcessed(*ex, message.ex(), ~0u, true, n, g, true);
    frame.AttachProcessedData(std::move(*ex));
    return true;
}

} // namespace record
