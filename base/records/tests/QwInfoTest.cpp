/*
 * Checks the QwInfo record, a fixed part of 856 bytes followed by per-channel arrays that are
 * found through offset slots, with its texts held in a separate string table. filledRecord builds
 * a known record, and the copy, block and wrapper tests send it through CopyQwInfo, FromBytes or
 * Assign and then check the result with expectSameFields and expectPacked. Other tests compare the
 * field table with the packed arrays and copy single fields by their code. The last tests cover
 * CQwInfoWrapper, which holds its own copy of a record and needs Create or a successful Assign
 * before its setters take effect.
 */
#include "base/records/QwInfo.h"
#include "base/records/QwInfoWrapper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace {

TEST(QwInfo, SizesFollowTheChannelCount)
{
    EXPECT_EQ(CalcQwInfoSize(nullptr), 0u);
    EXPECT_EQ(CalcQwInfoSizeWithStrings(nullptr), 0u);
    // The sizes are 856 bytes plus 134 for each channel: 4 channels give 856 + 536 = 1392, and 7
    // give 856 + 938 = 1794. Zero channels still give a record, made of the fixed part alone.
    for (auto [channels, size] : {std::pair{0u, 856u}, {4u, 1392u}, {6u, 1660u}, {7u, 1794u}}) {
        auto info = QwInfo::Create(channels, 2);
        ASSERT_TRUE(info);
        EXPECT_EQ(CalcQwInfoSize(&*info), size);
        EXPECT_EQ(info->size(), size);
    }
    // With 134 bytes per channel this count needs far more than 32 bits can express, so the result
    // has to be 0 and not a wrapped, small size that a caller might allocate.
    EXPECT_EQ(CalcQwInfoSizeForChannels(0xFFFFFFFF), 0u) << "a size beyond 32 bits is no size";
    EXPECT_FALSE(QwInfo::Create(QwInfo::kMaxChannels + 1, 1));
}

TEST(QwInfo, FieldTableRows)
{
    uint32_t perElement = 0;
    for (uint32_t code = 0; code < kQwInfoFieldCount; ++code) {
        const QwInfoFieldRow& row = QwInfoFieldTable[code];
        // A code is the row's index in the table, and the id is a separate value. The two agree up
        // to 118, then codes 119 to 124 carry ids 65530 to 65535 (code 120 has 65531), and rows
        // from 125 on have -1.
        if (code <= 118)
            EXPECT_EQ(row.id, int32_t(code));
        else if (code <= 124)
            EXPECT_EQ(row.id, int32_t(65530 + code - 119));
        else
            EXPECT_EQ(row.id, -1);
        // Rows 87 to 89 are flagged per element but stay out of the sum, because they stand for
        // texts and not for array entries in the record.
        if (row.per_element && (code < 87 || code > 89))
            perElement += row.size;
    }
    EXPECT_EQ(perElement, 133u);
    EXPECT_EQ(QwInfoFieldTable[87].per_element, 1u) << "motor unit texts are flagged, yet add nothing";
    // A size of 0 marks a code without a field. Copying by code relies on this: CopyQwInfoField
    // returns false for 33, 86, 119 and 124.
    for (uint32_t empty : {33u, 51u, 86u, 90u, 94u, 113u, 117u, 119u, 124u})
        EXPECT_EQ(QwInfoFieldTable[empty].size, 0u) << empty;
    EXPECT_EQ(QwInfoFieldTable[125].offset, 72u);
    EXPECT_EQ(QwInfoFieldTable[128].offset, 132u);
    EXPECT_EQ(QwInfoFieldTable[54].size, 80u);
    EXPECT_EQ(QwInfoFieldTable[96].size, 3u);
    EXPECT_EQ(QwInfoFieldTable[9].offset, 716u);
    // Every per-element row names one of the packed arrays, with its element size.
    for (const auto& row : QwInfoFieldTable) {
        // Flagged rows with offsets 688 to 696 are not looked up among the packed arrays. For the
        // others the offset is that of the slot that locates the array, not of the array itself.
        if (!row.per_element || (row.offset >= 688 && row.offset <= 696))
            continue;
        const auto it = std::find_if(qwinfo::kPackedArrays.begin(), qwinfo::kPackedArrays.end(),
                                     [&](const auto& a) { return a.offset == row.offset; });
        // This has to be an ASSERT: it ends the test before the next line would dereference the
        // end iterator.
        ASSERT_NE(it, qwinfo::kPackedArrays.end()) << row.offset;
        EXPECT_EQ(it->element_size, row.size) << row.offset;
    }
}

// A record with every array and a distinct value in every field it holds.
QwInfo filledRecord(uint32_t channels)
{
    // The optional is dereferenced unchecked, so channels must stay within QwInfo::kMaxChannels.
    // The group count 3 is the one expectSameFields looks for.
    QwInfo info = *QwInfo::Create(channels, 3);
    info.set(qwinfo::client_height, 674u);
    info.set(qwinfo::update_rate, 500u);
    info.set(qwinfo::meas_mode, uint8_t(131));
    info.set(qwinfo::pc_p2, 2.5);
    info.set(qwinfo::integ_time, int64_t(-7));
    info.set(qwinfo::hrm_max_order, uint8_t(200));
    info.set(qwinfo::torque_pulse_rate_lower, -50.0);
    info.set(qwinfo::input_element, 6u);
    info.set(qwinfo::language, 1);
    info.set(qwinfo::stop_bits, uint8_t(2));
    info.set(qwinfo::func_btn_font_weight, 400);
    info.set(qwinfo::user_name, std::string_view("operator"));
    info.set(qwinfo::eta_denominator, 5, int8_t(-3));
    info.set(qwinfo::torque_x2y2, 1, 9.5);
    // Most values depend on the element index, so an array that is shifted or mixed up with
    // another shows in the comparison. With 7 channels wiring becomes 0, 1, 2, 3, 4, 0, 1, and
    // card_exist is 0 for the last channel only.
    for (uint32_t e = 0; e < channels; ++e) {
        info.set(qwinfo::v_range, e, 15.0f * (e + 1));
        info.set(qwinfo::wiring, e, int32_t(e % 5));
        info.set(qwinfo::vt, e, 1.0 + e);
        info.set(qwinfo::u_limits, e, 100.0 + e);
        info.set(qwinfo::i_offset, e, -1.0 - e);
        info.set(qwinfo::phase_offset, e, 0.5f * e);
        info.set(qwinfo::limits_on, e, int8_t(1));
        info.set(qwinfo::card_exist, e, int8_t(e < 6));
        info.set(qwinfo::c_ext_min_range, e, 0.01f);
    }
    info.setText(qwinfo::device_name, "QW750");
    info.setText(qwinfo::user_def_unit, 3, "kWh");
    info.setText(qwinfo::torque_unit, "Nm");
    return info;
}

// Compares b with the literal values written by filledRecord, and a supplies little more than the
// channel count. It therefore works only for records that come from filledRecord, and a value
// changed there must be changed here too. A failing ASSERT leaves this helper, not the test that
// called it.
void expectSameFields(const QwInfo& a, const QwInfo& b)
{
    ASSERT_EQ(a.channel(), b.channel());
    EXPECT_EQ(a.max_element_group(), 3u);
    EXPECT_EQ(b.max_element_group(), 3u);
    EXPECT_EQ(b.get(qwinfo::client_height), 674u);
    EXPECT_EQ(b.get(qwinfo::update_rate), 500u);
    EXPECT_EQ(b.get(qwinfo::meas_mode), 131);
    EXPECT_EQ(b.get(qwinfo::pc_p2), 2.5);
    EXPECT_EQ(b.get(qwinfo::integ_time), -7);
    EXPECT_EQ(b.get(qwinfo::hrm_max_order), 200);
    EXPECT_EQ(b.get(qwinfo::torque_pulse_rate_lower), -50.0);
    EXPECT_EQ(b.get(qwinfo::input_element), 6u);
    EXPECT_EQ(b.get(qwinfo::language), 1);
    EXPECT_EQ(b.get(qwinfo::stop_bits), 2);
    EXPECT_EQ(b.get(qwinfo::func_btn_font_weight), 400);
    EXPECT_EQ(b.get(qwinfo::user_name), "operator");
    EXPECT_EQ(b.get(qwinfo::eta_denominator, 5), -3);
    EXPECT_EQ(b.get(qwinfo::torque_x2y2, 1), 9.5);
    for (uint32_t e = 0; e < a.channel(); ++e) {
        EXPECT_EQ(b.get(qwinfo::v_range).value(e), 15.0f * (e + 1));
        EXPECT_EQ(b.get(qwinfo::wiring).value(e), int32_t(e % 5));
        EXPECT_EQ(b.get(qwinfo::vt).value(e), 1.0 + e);
        EXPECT_EQ(b.get(qwinfo::i_offset).value(e), -1.0 - e);
        EXPECT_EQ(b.get(qwinfo::phase_offset).value(e), 0.5f * e);
        EXPECT_EQ(b.get(qwinfo::limits_on).value(e), 1);
        EXPECT_EQ(b.get(qwinfo::card_exist).value(e), int8_t(e < 6));
        EXPECT_EQ(b.get(qwinfo::c_ext_min_range).value(e), 0.01f);
    }
    EXPECT_EQ(b.text(qwinfo::device_name), "QW750");
    EXPECT_EQ(b.text(qwinfo::user_def_unit, 3), "kWh");
    EXPECT_EQ(b.text(qwinfo::torque_unit), "Nm");
}

// The arrays of a packed record lie behind the fixed part in ascending order of their slot, without gaps.
void expectPacked(const QwInfo& info, uint32_t expectedEnd)
{
    // The cursor is the place where the next present array must begin. It starts right behind the
    // fixed part and advances by channel count times element size, so both a gap and an overlap
    // make the next comparison fail.
    uint64_t cursor = qwinfo::kFixedSize;
    for (const auto& arr : qwinfo::kPackedArrays) {
        const uint32_t at = *bytes::readAt<uint32_t>(info.bytes(), arr.offset);
        // An offset of 0 means the array is absent. It takes no room, so the cursor stays and the
        // next present array is expected in its place.
        if (at == 0)
            continue;
        EXPECT_EQ(at, cursor) << "slot " << arr.offset;
        cursor += uint64_t(info.channel()) * arr.element_size;
    }
    EXPECT_EQ(cursor, expectedEnd);
}

TEST(QwInfo, CopyKeepsEveryFieldWithArraysInSlotOrder)
{
    const QwInfo source = filledRecord(7);
    expectPacked(source, 1794);

    // The target starts as a default record without arrays, and CopyQwInfo gives it the size and
    // layout of the source.
    QwInfo copy;
    EXPECT_EQ(CopyQwInfo(&copy, &source), 1794u);
    expectSameFields(source, copy);
    expectPacked(copy, 1794);
    EXPECT_EQ(copy.bytes().size(), 1794u);
    EXPECT_TRUE(std::equal(copy.bytes().begin(), copy.bytes().end(), source.bytes().begin()));
    // Texts are shared with the source, and changing one in the copy leaves the source alone.
    EXPECT_EQ(&copy.strings(), &source.strings());
    copy.setText(qwinfo::device_name, "QW760");
    EXPECT_EQ(source.text(qwinfo::device_name), "QW750");
    EXPECT_EQ(copy.text(qwinfo::user_def_unit, 3), "kWh");

    // Into a caller's block, and back into a record with the source's texts.
    std::vector<uint8_t> block(2000, 0xCC);
    // The span overload writes into memory of the caller and returns the number of bytes used. The
    // block is larger than needed and filled with 0xCC, so a write past byte 1793 would be noticed
    // below.
    EXPECT_EQ(CopyQwInfo(block, &source), 1794u);
    // Only the first 1794 bytes are passed on, since FromBytes refuses a block that is longer than
    // its record. The texts come separately, because the block holds only indexes into their
    // table.
    auto fromBlock = QwInfo::FromBytes(std::span(block).first(1794), source.strings());
    ASSERT_TRUE(fromBlock);
    expectSameFields(source, *fromBlock);
    EXPECT_EQ(block[1794], 0xCC) << "nothing written behind the copy";

    // One byte less than the 1794 needed. The return value 0 tells the caller that nothing was
    // copied, as it does for a null source or target.
    std::vector<uint8_t> small(1793);
    EXPECT_EQ(CopyQwInfo(small, &source), 0u);
    EXPECT_EQ(CopyQwInfo(block, nullptr), 0u);
    EXPECT_EQ(CopyQwInfo(nullptr, &source), 0u);
}

TEST(QwInfo, AbsentArrayTakesNoRoomAndTheFollowingArraysMoveUp)
{
    // u_limits absent: build the record in this form by hand, as a record file reader would.
    QwInfo full = filledRecord(4);
    std::vector<uint8_t> block(full.bytes().begin(), full.bytes().end());
    // Clearing the slot makes the array absent while its 32 bytes stay in the block as a hole.
    // FromBytes accepts this, and the copy is what closes the gap.
    bytes::writeAt<uint32_t>(block, qwinfo::u_limits.offset, 0);
    auto source = QwInfo::FromBytes(block, full.strings());
    ASSERT_TRUE(source);
    EXPECT_TRUE(source->get(qwinfo::u_limits).empty());

    QwInfo copy;
    // The absent array is 4 channels of 8-byte doubles, so the copy needs 1392 - 32 = 1360 bytes.
    EXPECT_EQ(CopyQwInfo(&copy, &*source), 1392u - 32u);
    EXPECT_TRUE(copy.get(qwinfo::u_limits).empty());
    EXPECT_FALSE(copy.set(qwinfo::u_limits, 0, 1.0));
    expectPacked(copy, 1392 - 32);
    // In the full record i_limits follows directly behind u_limits. With u_limits gone it moves up
    // to the place where u_limits used to start.
    EXPECT_EQ(*bytes::readAt<uint32_t>(copy.bytes(), qwinfo::i_limits.offset),
              *bytes::readAt<uint32_t>(full.bytes(), qwinfo::u_limits.offset));
    for (uint32_t e = 0; e < 4; ++e)
        EXPECT_EQ(copy.get(qwinfo::i_offset).value(e), -1.0 - e);
    // The calculated size follows from the channel count alone and assumes that all arrays are
    // present, so it stays 1392 although this copy occupies 1360 bytes. It is an upper bound here,
    // not the size of the block.
    EXPECT_EQ(CalcQwInfoSize(&copy), 1392u);
}

TEST(QwInfo, BlocksThatDoNotHoldTogetherAreRefused)
{
    const QwInfo good = filledRecord(4);
    const std::vector<uint8_t> bytes(good.bytes().begin(), good.bytes().end());
    EXPECT_TRUE(QwInfo::FromBytes(bytes, good.strings()));

    // Every call starts from a fresh copy of the good bytes, so a refusal comes from the one
    // change made in that case and not from an earlier one.
    auto mutated = [&](auto change) {
        std::vector<uint8_t> b = bytes;
        change(b);
        return QwInfo::FromBytes(b, good.strings()).has_value();
    };
    // One byte less than the fixed part of 856, so not even the slots can be read completely.
    EXPECT_FALSE(QwInfo::FromBytes(std::span(bytes).first(855)));
    EXPECT_FALSE(mutated([](auto& b) { b.push_back(0); })) << "oversized";
    EXPECT_FALSE(mutated([](auto& b) { b.resize(1391); })) << "truncated: card_exist runs past the end";
    // Offset 20 holds the channel count. With 5 instead of 4 the last array would need one entry
    // more than the 1392 bytes have room for.
    EXPECT_FALSE(mutated([](auto& b) { bytes::writeAt<uint32_t>(b, 20, 5); })) << "more elements than room";
    EXPECT_FALSE(mutated([](auto& b) { bytes::writeAt<uint32_t>(b, 20, 0xFFFFFFFF); }));
    // Offset 36 is the slot of an array. Arrays may begin at 856 at the earliest, so an offset of
    // 100 would make array entries overlap fixed fields.
    EXPECT_FALSE(mutated([](auto& b) { bytes::writeAt<uint32_t>(b, 36, 100); }))
        << "array inside the fixed part";
    // From 1390 only two bytes are left before the end at 1392, too few for four entries of even
    // one byte.
    EXPECT_FALSE(mutated([](auto& b) { bytes::writeAt<uint32_t>(b, 440, 1390); })) << "array past the end";
    EXPECT_FALSE(mutated([](auto& b) { bytes::writeAt<uint32_t>(b, 840, 99); }))
        << "text index past the table";
    EXPECT_FALSE(QwInfo::FromBytes(bytes)) << "text slots without their table";
}

TEST(QwInfo, TextsAndFixedTexts)
{
    QwInfo info = *QwInfo::Create(4, 2);
    // A slot without text gives an empty optional, which differs from a slot holding an empty
    // text, as pm_unit shows below.
    EXPECT_FALSE(info.text(qwinfo::speed_unit));
    // The table of expressions has indexes 0 to 19, so 20 is the first one refused, both for
    // reading and for writing.
    EXPECT_FALSE(info.text(qwinfo::user_def_expression, 20));
    EXPECT_FALSE(info.setText(qwinfo::user_def_expression, 20, "x"));
    // Replacing a text must drop the old one from the table. Otherwise a hundred changes would
    // leave a hundred strings behind.
    for (int i = 0; i < 100; ++i)
        info.setText(qwinfo::speed_unit, "rpm" + std::to_string(i));
    EXPECT_EQ(info.text(qwinfo::speed_unit), "rpm99");
    EXPECT_EQ(info.strings().size(), 1u) << "the table holds only the texts in use";
    info.setText(qwinfo::pm_unit, "");
    EXPECT_EQ(info.text(qwinfo::pm_unit), "");
    info.clearText(qwinfo::speed_unit);
    EXPECT_FALSE(info.text(qwinfo::speed_unit));
    // After speed_unit is cleared only the empty pm_unit text is left, and it counts as one byte
    // for its terminating NUL.
    EXPECT_EQ(CalcQwInfoSizeWithStrings(&info), 1392u + 1u);
    info.set(qwinfo::user_password, std::string_view("a-very-long-password-text"));
    EXPECT_EQ(info.get(qwinfo::user_password), "a-very-long-pas") << "15 characters and the NUL";
    EXPECT_EQ(info.get(qwinfo::com_port), 0u) << "the password stays inside its 16 bytes";
}

TEST(QwInfo, OneFieldIsAppliedByItsCode)
{
    const QwInfo source = filledRecord(4);
    // The target has more channels than the source, 7 against 4, so a per-element copy has to stop
    // at the smaller count.
    QwInfo target = *QwInfo::Create(7, 3);
    target.setText(qwinfo::torque_unit, "kgf.m");
    target.setText(qwinfo::user_def_unit, 0, "old");

    EXPECT_TRUE(CopyQwInfoField(target, source, 0));
    EXPECT_EQ(target.get(qwinfo::client_height), 674u) << "code 0 carries the whole rectangle";
    EXPECT_TRUE(CopyQwInfoField(target, source, 2));
    // The source value for element 3 is 15 x (3 + 1) = 60. Element 4 exists only in the target and
    // keeps its 0.
    EXPECT_EQ(target.get(qwinfo::v_range).value(3), 60.0f);
    EXPECT_EQ(target.get(qwinfo::v_range).value(4), 0.0f) << "only the entries both records have";
    // Code 128 has the id -1 in the table and can be copied all the same, because the function
    // goes by the code and not by the id.
    EXPECT_TRUE(CopyQwInfoField(target, source, 128));
    EXPECT_EQ(target.get(qwinfo::c_ext_min_range).value(0), 0.01f);
    EXPECT_TRUE(CopyQwInfoField(target, source, 39));
    EXPECT_EQ(target.get(qwinfo::eta_denominator, 5), -3);
    EXPECT_TRUE(CopyQwInfoField(target, source, 53));
    EXPECT_EQ(target.text(qwinfo::user_def_unit, 3), "kWh");
    // Code 53 carries the whole table of unit texts, including its empty slots: the source has no
    // text at index 0, so the old one in the target is removed.
    EXPECT_FALSE(target.text(qwinfo::user_def_unit, 0));
    EXPECT_TRUE(CopyQwInfoField(target, source, 88));
    EXPECT_EQ(target.text(qwinfo::torque_unit), "Nm");
    EXPECT_EQ(target.get(qwinfo::update_rate), 0u) << "nothing else changed";
    // The first four codes have rows of size 0, and 129 is a code the function does not accept.
    for (uint32_t code : {33u, 86u, 119u, 124u, 129u})
        EXPECT_FALSE(CopyQwInfoField(target, source, code)) << code;
    QwInfo bare;
    EXPECT_FALSE(CopyQwInfoField(bare, source, 2)) << "no array to copy into";
}

TEST(QwInfoWrapper, OwnsACopyAndItsTexts)
{
    CQwInfoWrapper wrapper;
    EXPECT_EQ(wrapper.record(), nullptr);
    EXPECT_EQ(wrapper.recordSize(), 0u);
    EXPECT_EQ(wrapper.SetUserDefUnit(0, "V"), 0) << "no record yet";

    ASSERT_TRUE(wrapper.Create(4, 2));
    EXPECT_EQ(wrapper.recordSize(), 1392u);
    EXPECT_EQ(wrapper.record()->max_element_group(), 2u);
    EXPECT_FALSE(wrapper.record()->text(qwinfo::device_name)) << "Create leaves the text slots empty";
    EXPECT_FALSE(wrapper.record()->get(qwinfo::v_range).empty());

    // The source is kept in an optional so that the test can destroy it while the wrapper lives
    // on.
    std::optional<QwInfo> source = filledRecord(7); // speed_unit has no text
    ASSERT_EQ(wrapper.Assign(&*source), 1);
    EXPECT_EQ(wrapper.recordSize(), 1794u);
    expectSameFields(*source, *wrapper.record());
    expectPacked(*wrapper.record(), 1794);
    EXPECT_EQ(wrapper.record()->text(qwinfo::speed_unit), "") << "a missing text becomes an empty one";
    EXPECT_EQ(wrapper.record()->text(qwinfo::user_def_expression, 19), "");
    // Assign gives all 50 text slots an entry, whereas the source holds only three texts. This
    // differs from Create, which leaves the slots without text.
    EXPECT_EQ(wrapper.record()->strings().size(), 50u);
    source.reset(); // the wrapper's texts do not depend on the source
    EXPECT_EQ(wrapper.record()->text(qwinfo::device_name), "QW750");

    // A default record and a null pointer are both refused with 0, and the refusal must come
    // before the held record is touched.
    QwInfo empty;
    EXPECT_EQ(wrapper.Assign(&empty), 0);
    EXPECT_EQ(wrapper.Assign(nullptr), 0);
    EXPECT_EQ(wrapper.recordSize(), 1794u) << "the previous record stays";

    EXPECT_EQ(wrapper.SetUserDefUnit(20, "x"), 0);
    // An empty string is a valid text and returns 1. The result 0 is for a bad index, as above, or
    // for a missing record.
    EXPECT_EQ(wrapper.SetUserDefUnit(3, ""), 1);
    EXPECT_EQ(wrapper.record()->text(qwinfo::user_def_unit, 3), "");
    EXPECT_EQ(wrapper.SetUserDefExpression(7, "U1*I1"), 1);
    EXPECT_EQ(wrapper.record()->text(qwinfo::user_def_expression, 7), "U1*I1");
    EXPECT_EQ(wrapper.userDefExpression(7), "U1*I1");
    EXPECT_EQ(wrapper.record()->text(qwinfo::torque_unit), "Nm");

    // A record taken from the wrapper keeps its texts after the wrapper changes or goes.
    QwInfo kept;
    {
        CQwInfoWrapper scoped;
        scoped.Assign(wrapper.record());
        // The copy is taken by value before the text changes. The setter must therefore not alter
        // a string table that kept still shares, and kept must not depend on the life of scoped.
        kept = *scoped.record();
        scoped.SetUserDefExpression(7, "changed");
    }
    EXPECT_EQ(kept.text(qwinfo::user_def_expression, 7), "U1*I1");
}

// A record filled text by text, as a file-header reader does: the table texts through the wrapper's setters,
// the other texts straight into the record. A later table setter keeps every other text where it is.
TEST(QwInfoWrapper, TableSetterKeepsTextsSetInTheRecord)
{
    CQwInfoWrapper wrapper;
    ASSERT_TRUE(wrapper.Create(4, 1));
    ASSERT_EQ(wrapper.SetUserDefUnit(0, "V"), 1);
    // Texts set here go past the wrapper's own setters. The calls that follow must build on the
    // record's current string table, or device_name and speed_unit would be lost.
    wrapper.mutableRecord()->setText(qwinfo::device_name, "QW750");
    wrapper.mutableRecord()->setText(qwinfo::speed_unit, "rpm");
    ASSERT_EQ(wrapper.SetUserDefUnit(1, "A"), 1);
    ASSERT_EQ(wrapper.SetUserDefExpression(0, "U1*I1"), 1);

    const QwInfo& info = *wrapper.record();
    EXPECT_EQ(info.text(qwinfo::device_name), "QW750");
    EXPECT_EQ(info.text(qwinfo::speed_unit), "rpm");
    EXPECT_EQ(info.text(qwinfo::user_def_unit, 0), "V");
    EXPECT_EQ(info.text(qwinfo::user_def_unit, 1), "A");
    EXPECT_EQ(info.text(qwinfo::user_def_expression, 0), "U1*I1");
    EXPECT_FALSE(info.text(qwinfo::torque_unit)) << "a slot never set stays without text";
    EXPECT_FALSE(info.text(qwinfo::user_def_unit, 2));
}

} // namespace
