// The changes a display's record holder applies by field code, as a host reports them.
#include "base/records/QwInfoWrapper.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Builds the starting record for the update tests. The handle 77 and wiring 3 are markers: the
// first must survive an update of the rectangle, the second must be replaced by the 4 of the
// device record.
QwInfo Record(uint32_t channels)
{
    QwInfo info = *QwInfo::Create(channels, 1);
    info.set(qwinfo::main_wnd_handle, 77u);
    for (uint32_t e = 0; e < channels; ++e) {
        info.set(qwinfo::v_range, e, 15.0f);
        info.set(qwinfo::wiring, e, 3);
    }
    info.setText(qwinfo::speed_unit, "rpm");
    return info;
}

TEST(QwInfoWrapperUpdate, FieldCodesChangeTheirFieldOnly)
{
    CQwInfoWrapper wrapper;
    const std::int32_t rect[4] = {1, 2, 300, 400};
    // Without a record Update returns without effect and does not create one. The record has to
    // come from Assign first.
    wrapper.Update(rect, 0);
    EXPECT_EQ(wrapper.record(), nullptr) << "nothing without a record";

    const QwInfo source = Record(4);
    ASSERT_EQ(wrapper.Assign(&source), 1);
    wrapper.Update(rect, 0);
    // This refers to the record inside the wrapper and is no copy, so the checks below see the
    // effect of each later Update.
    const QwInfo& held = *wrapper.record();
    EXPECT_EQ(held.get(qwinfo::client_x), 1u);
    EXPECT_EQ(held.get(qwinfo::client_height), 400u);
    EXPECT_EQ(held.get(qwinfo::main_wnd_handle), 77u) << "the window word stays";

    const float ranges[4] = {600.0f, 300.0f, 150.0f, 60.0f};
    // Update receives no length, so the caller must supply one entry for each channel of the held
    // record, here 4 floats or 16 bytes.
    wrapper.Update(ranges, 2); // per element: size x element count bytes
    EXPECT_EQ(held.get(qwinfo::v_range).value(3), 60.0f);
    // The type of the variable has to match the width of the field, since only a bare pointer is
    // passed: one byte for crest_factor, four for language.
    const std::int8_t crest = 6;
    wrapper.Update(&crest, 45);
    EXPECT_EQ(held.get(qwinfo::crest_factor), 6);
    const std::int32_t language = 2;
    wrapper.Update(&language, 9);
    EXPECT_EQ(held.get(qwinfo::language), 2);

    // Codes outside the table, codes without a field and null data change nothing.
    const std::vector<uint8_t> before(held.bytes().begin(), held.bytes().end());
    const std::array<std::uint8_t, 64> junk{0xFF, 0xFF, 0xFF, 0xFF};
    // 130 lies past the table, and rows 33 and 51 have size 0. 0xFFFB is 65531, which the table
    // lists as the id of code 120, but an id is not accepted in place of a code.
    for (uint32_t code : {130u, 33u, 51u, 0xFFFBu})
        wrapper.Update(junk.data(), code);
    // Code 2 is valid here, so it is the null pointer alone that stops the update.
    wrapper.Update(nullptr, 2);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), held.bytes().begin()));
}

TEST(QwInfoWrapperUpdate, TextsAreTheHoldersOwn)
{
    CQwInfoWrapper wrapper;
    const QwInfo source = Record(2);
    ASSERT_EQ(wrapper.Assign(&source), 1);
    std::array<std::string, 20> units;
    // Code 53 expects an array of 20 C string pointers. They point into units, which must stay
    // unchanged until Update has returned.
    std::array<const char*, 20> table{};
    for (int i = 0; i < 20; ++i) {
        units[i] = "u" + std::to_string(i);
        table[i] = units[i].c_str();
    }
    table[5] = nullptr;
    wrapper.Update(table.data(), 53);
    units.fill("gone"); // the source texts may go once the call returned
    EXPECT_EQ(wrapper.record()->text(qwinfo::user_def_unit, 4), "u4");
    EXPECT_EQ(wrapper.record()->text(qwinfo::user_def_unit, 5), "") << "a null name is an empty text";

    std::string torque = "Nm";
    // Code 88 takes the characters directly, unlike code 53 with its array of pointers. The source
    // is overwritten afterwards to show that the wrapper keeps its own copy.
    wrapper.Update(torque.c_str(), 88);
    torque = "xx";
    EXPECT_EQ(wrapper.record()->text(qwinfo::torque_unit), "Nm");
    EXPECT_EQ(wrapper.record()->text(qwinfo::speed_unit), "rpm");
    wrapper.SetPmUnit("");
    EXPECT_EQ(wrapper.record()->text(qwinfo::pm_unit), "");
}

TEST(QwInfoWrapperUpdate, BulkCodesTakeTheirRangesOfTheDeviceRecord)
{
    CQwInfoWrapper wrapper;
    const QwInfo start = Record(4);
    ASSERT_EQ(wrapper.Assign(&start), 1);

    QwInfo device = Record(6); // more elements than the held record: only the four it has are taken
    device.set(qwinfo::update_rate, 500u);
    for (uint32_t e = 0; e < 6; ++e)
        device.set(qwinfo::wiring, e, 4);
    device.set(qwinfo::scaling_on, std::int8_t(1));
    device.set(qwinfo::vt, 1, 10.0);
    device.set(qwinfo::speed_scaling, 2.5);
    device.set(qwinfo::input_element, 3u);
    device.setText(qwinfo::torque_unit, "kNm");
    device.set(qwinfo::client_width, 999u);

    // For a bulk code the data is a whole QwInfo and not the bytes of one field. Its values differ
    // from those of the held record, so what was taken and what was left can be told apart.
    wrapper.Update(&device, CQwInfoWrapper::kBulkDevice);
    const QwInfo& held = *wrapper.record();
    EXPECT_EQ(held.get(qwinfo::update_rate), 500u);
    // The held record keeps its own 4 channels. Entries 4 and 5 of the device have no place in it
    // and are dropped.
    EXPECT_EQ(held.get(qwinfo::wiring).size(), 4u);
    EXPECT_EQ(held.get(qwinfo::wiring).value(3), 4);
    EXPECT_EQ(held.get(qwinfo::scaling_on), 0) << "mathematics is another code";
    EXPECT_EQ(held.get(qwinfo::client_width), 0u) << "the rectangle is not device information";

    // Only this code brings over scaling_on and the vt array, both set in the device record from
    // the beginning.
    wrapper.Update(&device, CQwInfoWrapper::kBulkMath);
    EXPECT_EQ(held.get(qwinfo::scaling_on), 1);
    EXPECT_EQ(held.get(qwinfo::vt).value(1), 10.0);

    wrapper.Update(&device, CQwInfoWrapper::kBulkMotor);
    EXPECT_EQ(held.get(qwinfo::speed_scaling), 2.5);
    EXPECT_EQ(held.get(qwinfo::input_element), 3u);
    // The motor range includes texts as well as numbers, so the string has to be taken over too
    // and not just its slot.
    EXPECT_EQ(held.text(qwinfo::torque_unit), "kNm");
    EXPECT_EQ(held.text(qwinfo::speed_unit), "rpm");
}

} // namespace
