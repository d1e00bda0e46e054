/*
 * Builds one synthetic update of a small analyser and checks what FuncItem makes of it. A test
 * writes readings, ranges and flags into the header, the extended record and the device
 * information, then asks either for the raw number and status or for the finished caption, value
 * text and unit. Two pieces of derived state sit between the records and the answers: the group
 * list, built from the wiring, and the under-range flags, built from the readings. Neither follows
 * a change by itself, so a test that alters the wiring or a reading has to run the matching update
 * call first.
 */
#include "base/catalogue/ElementGroups.h"
#include "base/catalogue/FuncItem.h"
#include "base/records/QwDataEx.h"
#include "base/records/QwDataHdr.h"
#include "base/records/QwInfo.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr uint32_t kElements = 4;
constexpr uint32_t kGroups = 2;
constexpr uint32_t kNormalMode = 3; // 500 ms updates
// Group numbers start right after the last element, so this has to stay equal to kElements.
constexpr int kGroupA = 4;          // element number of group A on this layout

// One update of a four-element analyser: element 0 and 1 wired 1P3W (group A), 2 and 3 single. Ranges
// 15 V and 5 A; every element installed and ready; harmonic orders 0 .. 50 shown.
class FuncItemValueTest : public ::testing::Test {
protected:
    // The Create results are dereferenced unchecked, which relies on the chosen mode and counts
    // having a record layout. The test framework constructs the fixture anew for each test, so
    // changes to the records do not leak from one test into another.
    FuncItemValueTest()
        : header(QW_DATA_HDR::Create(kElements)),
          ex(*QW_DATA_EX::Create(*QwDataExShapeForMode(kNormalMode, kElements, kGroups))),
          info(*QwInfo::Create(kElements, kGroups))
    {
        header.set(qwdatahdr::current_meas_mode, kNormalMode);
        for (uint32_t e = 0; e < kElements; ++e) {
            header.set(qwdatahdr::u_real_range, e, 15.0);
            header.set(qwdatahdr::i_real_range, e, 5.0);
            info.set(qwinfo::card_exist, e, int8_t{1});
            info.set(qwinfo::v_range, e, 15.0f);
            info.set(qwinfo::v_min_range, e, 1.5f);
            info.set(qwinfo::c_range, e, 5.0f);
            info.set(qwinfo::c_min_range, e, 0.5f);
            // The count includes order 0, so 51 entries stand for orders 0 to 50 and agree with
            // the highest shown order of 50 set below. Tests lower one or the other to tell orders
            // that are not held from orders that are not shown.
            ex.set(qwdataex::order_count, e, 51);
        }
        // Kind 1 at element 0 spans two elements, so element 1 joins the group and its own wiring
        // entry is not read.
        info.set(qwinfo::wiring, 0, int32_t{1});
        info.set(qwinfo::hrm_max_order, uint8_t{50});
        info.set(qwinfo::update_rate, 500u);
        info.set(qwinfo::meas_mode, uint8_t{kNormalMode});
        // S, Q, λ and φ are refused as not applicable while this flag is 0; P does not depend on
        // it.
        ex.set(qwdataex::power_validate, 1);
        // One list for each of the four measuring modes, with one flag per element. All flags
        // start at 0, so a small reading counts as under range only after a test has called
        // UpdateUIRangeUnder.
        groups.u_range_under.assign(4, std::vector<uint8_t>(kElements, 0));
        groups.i_range_under.assign(4, std::vector<uint8_t>(kElements, 0));
        // Has to come after the wiring is set, since the group list is derived from it.
        UpdateElementGroup(info, groups, kElements);
    }

    // Reads the section, changes one field and writes it back, so that several calls for one
    // element add up. A test can set u_rms and then i_rms without losing the first.
    void SetNormal(uint32_t element, double QwNormal::*field, double value)
    {
        QwNormal normal = ex.get(qwdataex::normal, element).value_or(QwNormal{});
        normal.*field = value;
        ASSERT_TRUE(ex.set(qwdataex::normal, element, normal));
    }
    void SetPower(uint32_t element, double QwPower::*field, double value)
    {
        QwPower power = ex.get(qwdataex::power, element).value_or(QwPower{});
        power.*field = value;
        ASSERT_TRUE(ex.set(qwdataex::power, element, power));
    }
    // Replaces the whole group section, unlike the two setters above: a field not set in the
    // argument does not keep its earlier value.
    void SetSigma(uint32_t group, const QwSigmaGroup& sigma)
    {
        ASSERT_TRUE(ex.set(qwdataex::sigma, group, sigma));
    }
    // The position in the list is the order, with the dc part first. Short lists are padded with
    // zeros to 51 entries to fit the order count of the fixture, so a test writes out just the
    // orders it reads.
    void SetHarmonicArray(uint32_t element, QwHarmonicArray which, std::vector<float> values)
    {
        values.resize(51, 0.0f);
        ASSERT_TRUE(ex.set(qwdataex::harmonic_array(which), element, values));
    }

    // Asks for the bare number and status, with the selection passed as arguments instead of
    // stored in the item. Statuses arrive here unchanged, for example ITEM_UNDER_RANGE, which Show
    // reports as ITEM_OK together with a zero text.
    int Value(int function, int element, int order, double& value)
    {
        item.SetElementLayout(kElements, kGroups);
        return item.GetValue(&header, nullptr, &ex, &info, &groups, function, element, order, value);
    }
    int Value(int function, int element, int order)
    {
        double value = 0.0;
        return Value(function, element, order, value);
    }

    struct Contents {
        int result;
        std::wstring name;
        std::wstring value;
        std::wstring unit;
    };
    // Goes through the stored selection and returns what a display would show. The element is set
    // after the function because SetFunction may move an element it does not accept; in this order
    // the requested number reaches GetItemContents even where it does not fit, which the tests of
    // refused combinations need.
    Contents Show(int function, int element, int order = -1)
    {
        item.SetFunction(function);
        item.SetElement(element);
        item.SetOrder(order);
        Contents c;
        c.result = item.GetItemContents(&header, nullptr, &ex, &info, &groups, c.name, c.value, c.unit);
        return c;
    }

    QW_DATA_HDR header;
    QW_DATA_EX ex;
    QwInfo info;
    UPDATE_DATA_EX groups;
    FuncItem item;
};

TEST_F(FuncItemValueTest, NumberTextsFollowTheRangeOfTheElement)
{
    struct Case {
        int function;
        double voltageRange;
        double currentRange;
        double reading;
        const wchar_t* value;
        const wchar_t* unit;
        int result;
    };
    const Case cases[] = {
        {1, 15.0, 5.0, 12.34567, L"12.3457", L"V", ITEM_OK},
        {1, 1.5, 5.0, 1.234567, L"1.23457", L"V", ITEM_OK},
        {2, 15.0, 0.5, 0.1234567, L"123.457", L"mA", ITEM_OK},
        {1, 150.0, 5.0, 123.4567, L"123.457", L"V", ITEM_OK},
        {1, 1000.0, 5.0, 1234.5678, L"1.23457", L"kV", ITEM_OK},
        {9, 600.0, 20.0, 5432.1, L"5.43210", L"kW", ITEM_OK},   // power range 12 kW
        {9, 15.0, 5.0, 12.34567, L"12.3457", L"W", ITEM_OK},    // power range 75 W
        {9, 1000.0, 1000.0, 2.5e6, L"2.50000", L"MW", ITEM_OK}, // power range 1 MW
        {1, 500.0, 5.0, 1234567.0, L"-OF-", L"V", ITEM_OK},     // more than six integer digits in kind 0
    };
    for (const Case& c : cases) {
        // Both ranges are rewritten for each case because a power reading depends on the two
        // together, and a range left over from the case before would change the expected text.
        header.set(qwdatahdr::u_real_range, 0, c.voltageRange);
        header.set(qwdatahdr::i_real_range, 0, c.currentRange);
        // P is stored with the normal values, not in the power section that holds S, Q, λ and φ,
        // so one setter serves all three functions.
        SetNormal(0,
                  c.function == 1   ? &QwNormal::u_rms
                  : c.function == 2 ? &QwNormal::i_rms
                                    : &QwNormal::p,
                  c.reading);
        const Contents shown = Show(c.function, 0);
        EXPECT_EQ(shown.value, c.value) << c.reading;
        EXPECT_EQ(shown.unit, c.unit) << c.reading;
        EXPECT_EQ(shown.result, c.result) << c.reading;
    }
}

// Captions count elements from 1, so element 2 reads as U3. Order -1 stands for the total and 0
// for the dc part; other orders are written as numbers. Functions that take no order show no
// bracket, as with fU2.
TEST_F(FuncItemValueTest, CaptionsCarryTheElementAndTheOrder)
{
    EXPECT_EQ(Show(1, 0).name, L"Urms1");
    EXPECT_EQ(Show(1, kGroupA).name, L"Urms∑A");
    EXPECT_EQ(Show(14, 2, 3).name, L"U3(3)");
    EXPECT_EQ(Show(14, 2, -1).name, L"U3(Tot)");
    EXPECT_EQ(Show(14, 2, 0).name, L"U3(dc)");
    EXPECT_EQ(Show(23, 1).name, L"fU2");
    EXPECT_EQ(Show(58, 0).name, L"η1"); // no element text for functions without elements
    // Function 0 is the reverse of a missing value: the placeholder goes into the name, while
    // value and unit stay empty.
    const Contents none = Show(0, 0);
    EXPECT_EQ(none.name, L"------");
    EXPECT_EQ(none.value, L"");
    EXPECT_EQ(none.unit, L"");
    EXPECT_EQ(none.result, ITEM_NOT_APPLICABLE);
}

TEST_F(FuncItemValueTest, PlaceholdersInTheRecords)
{
    struct Case {
        double reading;
        bool overRange;
        const wchar_t* value;
        int result;
    };
    const Case cases[] = {
        {9.91e37, false, L"------", ITEM_INVALID},   {9.9e37, false, L"Error", ITEM_INVALID},
        {9.91e37, true, L"------", ITEM_OVER_RANGE}, {9.9e37, true, L"Error", ITEM_OVER_RANGE},
        {12.0, true, L"12.0000", ITEM_OVER_RANGE},   {1234567.0, true, L"-OF-", ITEM_INVALID},
    };
    for (const Case& c : cases) {
        // The window from 1e6 to 1e7 picks out the 1234567 case, which needs the 500 V range to
        // run out of digits. Both marks are far above 1e7, so they stay on 15 V like the plain
        // reading.
        header.set(qwdatahdr::u_real_range, 0, c.reading > 1e6 && c.reading < 1e7 ? 500.0 : 15.0);
        header.set(qwdatahdr::u_range_over, 0, c.overRange ? 1 : 0);
        SetNormal(0, &QwNormal::u_rms, c.reading);
        double value = 0.0;
        // The raw call does not look for marks: 9.91e37 comes back as an ordinary number with
        // ITEM_OK. The marks are recognised when the text is made, and that step turns the status
        // into ITEM_INVALID unless the over-range flag is set. An overflowing number behaves the
        // other way round: with the flag set its result is ITEM_INVALID.
        EXPECT_EQ(Value(1, 0, -1, value), c.overRange ? ITEM_OVER_RANGE : ITEM_OK);
        const Contents shown = Show(1, 0);
        EXPECT_EQ(shown.value, c.value) << c.reading;
        EXPECT_EQ(shown.result, c.result) << c.reading;
    }
}

TEST_F(FuncItemValueTest, UnderRangeShowsZeroWithTheSign)
{
    SetNormal(0, &QwNormal::u_rms, 0.05); // below 0.005 x 15 V
    SetNormal(1, &QwNormal::u_rms, 0.08); // above
    SetNormal(2, &QwNormal::u_mn, -0.01); // a negative mean is under range too
    SetNormal(3, &QwNormal::u_dc, 0.001); // DC has no under-range flag
    // The limit here is 0.005 x 15 V = 0.075 V, so 0.05 is flagged and 0.08 is not. GetValue reads
    // these flags and does not compare the reading itself, so the call has to follow the setters.
    FuncItem::UpdateUIRangeUnder(&header, &ex, &info, &groups);
    EXPECT_EQ(groups.u_range_under[MEASURE_MODE_RMS][0], 1);
    EXPECT_EQ(groups.u_range_under[MEASURE_MODE_RMS][1], 0);

    double value = 0.0;
    EXPECT_EQ(Value(1, 0, -1, value), ITEM_UNDER_RANGE);
    // The raw number survives; replacing it by zero is left to the text, which keeps the four
    // decimals of the 15 V range and the minus sign of a negative reading.
    EXPECT_DOUBLE_EQ(value, 0.05);
    Contents shown = Show(1, 0);
    EXPECT_EQ(shown.value, L"0.0000");
    EXPECT_EQ(shown.result, ITEM_OK);
    EXPECT_EQ(Value(1, 1, -1), ITEM_OK);
    shown = Show(3, 2);
    EXPECT_EQ(shown.value, L"-0.0000");
    EXPECT_EQ(shown.result, ITEM_OK);
    EXPECT_EQ(Value(5, 3, -1), ITEM_OK);
    EXPECT_EQ(Show(5, 3).value, L"0.0010");

    // A group is under range only when every member is.
    SetSigma(0, QwSigmaGroup{});
    // Element 0 is flagged and element 1 is not, so the group passes although its stored sum is 0:
    // the flags of the members decide, not the size of the group value.
    EXPECT_EQ(Value(1, kGroupA, -1), ITEM_OK);
    SetNormal(1, &QwNormal::u_rms, 0.01);
    FuncItem::UpdateUIRangeUnder(&header, &ex, &info, &groups);
    EXPECT_EQ(Value(1, kGroupA, -1), ITEM_UNDER_RANGE);

    // P is under range when either its voltage or its current is; λ then is invalid.
    SetNormal(2, &QwNormal::i_rms, 3.0);
    // The current of 3 A is far above its limit of 0.025 A, so the voltage alone has to bring P
    // under range. The λ of 0.5 would be acceptable in itself, which shows that its ITEM_INVALID
    // comes from the power.
    SetNormal(2, &QwNormal::u_rms, 0.01);
    SetNormal(2, &QwNormal::p, 0.02);
    SetPower(2, &QwPower::lambda, 0.5);
    FuncItem::UpdateUIRangeUnder(&header, &ex, &info, &groups);
    EXPECT_EQ(Value(9, 2, -1), ITEM_UNDER_RANGE);
    EXPECT_EQ(Value(12, 2, -1), ITEM_INVALID);
    EXPECT_EQ(Show(12, 2).value, L"Error");
}

// Below the smallest range the limit is 0.5 % of the range, and on the smallest range it is 1.5 %.
// The readings lie between the two limits, so they change sides when just the information about
// the smallest range changes.
TEST_F(FuncItemValueTest, UnderRangeThresholdOnTheSmallestRangeAndWithTheExternalSensor)
{
    SetNormal(0, &QwNormal::u_rms, 0.2);  // 0.005 x 15 V = 0.075 < 0.2 <= 0.225
    SetNormal(0, &QwNormal::i_rms, 0.06); // 0.005 x 5 A = 0.025 < 0.06 <= 0.075
    FuncItem::UpdateUIRangeUnder(&header, &ex, &info, &groups);
    EXPECT_EQ(groups.u_range_under[MEASURE_MODE_RMS][0], 0);
    EXPECT_EQ(groups.i_range_under[MEASURE_MODE_RMS][0], 0);
    info.set(qwinfo::v_min_range, 0, 15.0f);
    // This makes the selected range equal to the smallest one, 0.5 A, while the limit is still
    // computed from the 5 A in the header: 0.015 x 5 = 0.075, above the reading of 0.06. Taken
    // from 0.5 A it would be 0.0075 and the flag would stay 0.
    info.set(qwinfo::c_range, 0, 0.5f); // the current is on its smallest range
    FuncItem::UpdateUIRangeUnder(&header, &ex, &info, &groups);
    EXPECT_EQ(groups.u_range_under[MEASURE_MODE_RMS][0], 1);
    EXPECT_EQ(groups.i_range_under[MEASURE_MODE_RMS][0], 1);
    // With the external sensor its own ranges decide.
    info.set(qwinfo::ext_sensor, 0, int8_t{1});
    // The sensor range of 2.0 is not its smallest, 1.0, so the lower factor applies again: 0.005 x
    // 5 A = 0.025, and 0.06 is no longer under range, although the direct range still equals its
    // own minimum.
    info.set(qwinfo::c_ext_range, 0, 2.0f);
    info.set(qwinfo::c_ext_min_range, 0, 1.0f);
    FuncItem::UpdateUIRangeUnder(&header, &ex, &info, &groups);
    EXPECT_EQ(groups.i_range_under[MEASURE_MODE_RMS][0], 0);
    // DC flags are only cleared; flag lists too short for the elements are widened first.
    groups.u_range_under.assign(1, std::vector<uint8_t>{1});
    groups.i_range_under.clear();
    FuncItem::UpdateUIRangeUnder(&header, &ex, &info, &groups);
    ASSERT_EQ(groups.u_range_under.size(), 4u);
    ASSERT_EQ(groups.i_range_under.size(), 4u);
    EXPECT_EQ(groups.u_range_under[MEASURE_MODE_DC], std::vector<uint8_t>(kElements, 0));
    EXPECT_EQ(groups.u_range_under[MEASURE_MODE_RMS][0], 1);
    // A missing record changes nothing.
    FuncItem::UpdateUIRangeUnder(&header, nullptr, &info, &groups);
    EXPECT_EQ(groups.u_range_under[MEASURE_MODE_RMS][0], 1);
}

// Separates two kinds of absence. An element that exists but has not delivered yet gives the
// placeholder and ITEM_NO_DATA; an element that is not installed gives an empty text and
// ITEM_NOT_APPLICABLE.
TEST_F(FuncItemValueTest, ElementsNotReadyOrNotInstalled)
{
    SetNormal(1, &QwNormal::u_rms, 10.0);
    header.set(qwdatahdr::hardware_ready, 1, 0);
    Contents shown = Show(1, 1);
    EXPECT_EQ(shown.value, L"------");
    EXPECT_EQ(shown.result, ITEM_NO_DATA);

    header.set(qwdatahdr::hardware_ready, 1, 1);
    info.set(qwinfo::card_exist, 1, int8_t{0});
    EXPECT_EQ(Value(1, 1, -1), ITEM_NOT_APPLICABLE);
    shown = Show(1, 1);
    EXPECT_EQ(shown.value, L"");
    EXPECT_EQ(shown.result, ITEM_NOT_APPLICABLE);

    // Elements and groups beyond the layout or the group list.
    EXPECT_EQ(Value(1, 6, -1), ITEM_NOT_APPLICABLE);
    // Number 5 is a legal group of the layout, but the wiring forms one group, so the list has no
    // second entry. That is missing data, whereas number 6 lies outside the layout and does not
    // apply.
    EXPECT_EQ(Value(1, 5, -1), ITEM_NO_DATA);               // group B is not wired
    EXPECT_EQ(Value(23, kGroupA, -1), ITEM_NOT_APPLICABLE); // freqU is for elements only
    EXPECT_EQ(Value(64, 0, -1), ITEM_NOT_APPLICABLE);       // ΔF1 is for groups only
}

TEST_F(FuncItemValueTest, HarmonicOrdersFftModeAndGroups)
{
    // Order 3 is the fourth entry, 7.5. That value is exact as a float, so it can be compared as a
    // double without a tolerance.
    SetHarmonicArray(0, QwHarmonicArray::u, {0.5f, 230.0f, 1.0f, 7.5f});
    double value = 0.0;
    EXPECT_EQ(Value(14, 0, 3, value), ITEM_OK);
    EXPECT_DOUBLE_EQ(value, 7.5);
    EXPECT_EQ(Value(1, 0, 3, value), ITEM_OK); // Urms with an order reads U(k)
    EXPECT_DOUBLE_EQ(value, 7.5);
    EXPECT_EQ(Value(14, 0, 51), ITEM_NO_DATA); // beyond the orders held
    info.set(qwinfo::hrm_max_order, uint8_t{2});
    EXPECT_EQ(Value(14, 0, 3), ITEM_NO_DATA); // beyond the orders shown
    // With the highest shown order at 2 already, the window shrinks to order 2 alone: order 1
    // falls out below it and order 3 above it.
    info.set(qwinfo::hrm_min_order, int8_t{2});
    EXPECT_EQ(Value(14, 0, 1), ITEM_NO_DATA);
    EXPECT_EQ(Value(14, 0, 2), ITEM_OK);
    ex.set(qwdataex::order_count, 0, 0);
    EXPECT_EQ(Value(14, 0, -1), ITEM_NO_DATA); // no totals without harmonic data
    EXPECT_EQ(Value(33, 0, -1), ITEM_NO_DATA);
    // A distortion factor has no single orders, and this is decided before the data is looked at:
    // the order count is 0 here, yet the answer is not ITEM_NO_DATA.
    EXPECT_EQ(Value(33, 0, 1), ITEM_NOT_APPLICABLE);

    // The FFT modes carry no orders.
    ex.set(qwdataex::order_count, 0, 51);
    // The mode is read from the header. The device information still holds the normal mode and the
    // order count is back at 51, so the refusal can come from nothing but the header.
    header.set(qwdatahdr::current_meas_mode, 128);
    EXPECT_EQ(Value(14, 0, 3), ITEM_NO_DATA);
    EXPECT_EQ(Show(14, 0, 3).value, L"------");
    header.set(qwdatahdr::current_meas_mode, 129);
    EXPECT_EQ(Value(1, 0, 2), ITEM_NO_DATA);
    header.set(qwdatahdr::current_meas_mode, kNormalMode);

    // Groups hold totals and fundamentals only.
    QwSigmaGroup sigma{};
    sigma.sigma_u_t = 231.0;
    sigma.sigma_u_1 = 230.0;
    sigma.sigma_s_1 = 99.0;
    SetSigma(0, sigma);
    // Function numbers 14 to 18 are U, I, P, S and Q by order. Order 0 is refused like order 5, so
    // for a group the accepted orders are -1, the total, and 1, the fundamental.
    for (int function = 14; function <= 18; ++function) {
        EXPECT_EQ(Value(function, kGroupA, 5), ITEM_NOT_APPLICABLE) << function;
        EXPECT_EQ(Value(function, kGroupA, 0), ITEM_NOT_APPLICABLE) << function;
    }
    EXPECT_EQ(Value(14, kGroupA, -1, value), ITEM_OK);
    EXPECT_DOUBLE_EQ(value, 231.0);
    EXPECT_EQ(Value(14, kGroupA, 1, value), ITEM_OK);
    EXPECT_DOUBLE_EQ(value, 230.0);
    EXPECT_EQ(Value(17, kGroupA, 1), ITEM_NOT_APPLICABLE); // S(k) of groups needs its validity flag
    ex.set(qwdataex::hrm_sqllambda_validate, 1);
    EXPECT_EQ(Value(17, kGroupA, 1, value), ITEM_OK);
    EXPECT_DOUBLE_EQ(value, 99.0);
    // Element 1 is the last member of group A. Element 0 still holds 51 orders, so checking the
    // first member alone would let this total through.
    ex.set(qwdataex::order_count, 1, 0); // the last member must hold orders
    EXPECT_EQ(Value(14, kGroupA, -1), ITEM_NO_DATA);
}

// A power factor above 1 and up to 2 is taken as rounding: λ becomes 1 and φ becomes 0, whatever
// angle is stored. Above 2 both are invalid, and the number handed back is the stored one, as the
// 2.5 and 36.87 of the last case show.
TEST_F(FuncItemValueTest, PowerFactorAndPhaseRules)
{
    struct Case {
        double lambda;
        int lambdaStatus;
        double lambdaValue;
        int phiStatus;
        double phiValue;
    };
    const Case cases[] = {
        {0.8, ITEM_OK, 0.8, ITEM_OK, 36.87},
        {1.5, ITEM_OK, 1.0, ITEM_OK, 0.0},
        {2.5, ITEM_INVALID, 2.5, ITEM_INVALID, 36.87},
    };
    // Set once before the loop; SetPower keeps it while the loop rewrites λ, so a changed φ result
    // comes from the rule and not from the record.
    SetPower(0, &QwPower::phi, 36.87);
    for (const Case& c : cases) {
        SetPower(0, &QwPower::lambda, c.lambda);
        double value = 0.0;
        EXPECT_EQ(Value(12, 0, -1, value), c.lambdaStatus) << c.lambda;
        EXPECT_DOUBLE_EQ(value, c.lambdaValue) << c.lambda;
        EXPECT_EQ(Value(13, 0, -1, value), c.phiStatus) << c.lambda;
        EXPECT_DOUBLE_EQ(value, c.phiValue) << c.lambda;
    }
    SetPower(0, &QwPower::lambda, 1.5);
    EXPECT_EQ(Show(12, 0).value, L"1.00000");
    ex.set(qwdataex::power_validate, 0);
    EXPECT_EQ(Value(10, 0, -1), ITEM_NOT_APPLICABLE);
    EXPECT_EQ(Value(12, 0, -1), ITEM_NOT_APPLICABLE);
    EXPECT_EQ(Show(13, 0).value, L"");
}

TEST_F(FuncItemValueTest, IntegrationTime)
{
    // 3725 s = 1 x 3600 + 2 x 60 + 5, which gives "1:02:05" with minutes and seconds padded to two
    // digits.
    ex.set(qwdataex::integ_time, 3725);
    ex.set(qwdataex::integ_validate, 1);
    Contents shown = Show(49, 0);
    EXPECT_EQ(shown.value, L"1:02:05");
    EXPECT_EQ(shown.result, ITEM_OK);
    EXPECT_EQ(Value(49, 0, -1), ITEM_NOT_APPLICABLE); // a text only
    // The time belongs to elements here: a group gets an empty text, not the dashes that stand for
    // a time without valid data.
    shown = Show(49, kGroupA);
    EXPECT_EQ(shown.value, L"");
    EXPECT_EQ(shown.result, ITEM_NOT_APPLICABLE);
    ex.set(qwdataex::integ_validate, 0);
    shown = Show(49, 0);
    EXPECT_EQ(shown.value, L"------");
    EXPECT_EQ(shown.result, ITEM_NO_DATA);
    EXPECT_EQ(Value(50, 0, -1), ITEM_NO_DATA); // integration values need the validity flag too

    ex.set(qwdataex::integ_validate, 1);
    QwIntegChannel integ{};
    // The SI kind scales by the value and not by a range: 1500 / 1000 = 1.5 with prefix "k", which
    // is put in front of the unit to give "kWh".
    integ.wp = 1500.0;
    ASSERT_TRUE(ex.set(qwdataex::integ_channel, 2, integ));
    shown = Show(50, 2);
    EXPECT_EQ(shown.value, L"1.5000");
    EXPECT_EQ(shown.unit, L"kWh");
}

// The sixteen differences form four functions of four modes each, at index 4 x (function - 64) +
// mode. With the current in mode 1, function 65 reads index 4 + 1 = 5, thus 105, and function 67
// reads 12 + 1 = 13, thus 113. Giving voltage and current different modes shows which of the two
// is used.
TEST_F(FuncItemValueTest, DeltaOfAOnePhaseThreeWireGroupUsesTheCurrentMode)
{
    info.set(qwinfo::u_mode, 0, int32_t{0});
    info.set(qwinfo::i_mode, 0, int32_t{1}); // MEAN
    QwSigmaGroup sigma{};
    sigma.delta_f_count = 4;
    for (size_t i = 0; i < sigma.delta_f.size(); ++i) {
        sigma.delta_f[i] = 100.0 + static_cast<double>(i);
    }
    sigma.delta_p_count = 1;
    sigma.delta_p = {7.0, 8.0, 9.0};
    SetSigma(0, sigma);

    double value = 0.0;
    EXPECT_EQ(Value(65, kGroupA, -1, value), ITEM_OK);
    EXPECT_DOUBLE_EQ(value, 105.0); // ΔF2 in the MEAN mode of the current
    const Contents shown = Show(65, kGroupA);
    EXPECT_EQ(shown.unit, L"A");
    EXPECT_EQ(shown.name, L"ΔF2∑A");
    EXPECT_EQ(shown.value, L"105.0000");
    EXPECT_EQ(Value(64, kGroupA, -1, value), ITEM_OK);
    EXPECT_DOUBLE_EQ(value, 100.0); // ΔF1 in the RMS mode of the voltage
    EXPECT_EQ(Value(67, kGroupA, -1, value), ITEM_OK);
    EXPECT_DOUBLE_EQ(value, 113.0); // ΔF4: the current's mode
    // Functions from 118 on name one entry directly, without looking at a mode: 119 is index 1
    // although the voltage is in mode 0.
    EXPECT_EQ(Value(119, kGroupA, -1, value), ITEM_OK);
    EXPECT_DOUBLE_EQ(value, 101.0);
    EXPECT_EQ(Value(113, kGroupA, -1, value), ITEM_OK);
    EXPECT_DOUBLE_EQ(value, 7.0);
    // One entry of delta_p is declared valid, so the 8.0 stored for function 114 must not be
    // returned.
    EXPECT_EQ(Value(114, kGroupA, -1), ITEM_NO_DATA); // beyond the valid count

    // A 3P4W group is a voltage difference for ΔF2.
    info.set(qwinfo::wiring, 0, int32_t{3});
    UpdateElementGroup(info, groups, kElements);
    EXPECT_EQ(Show(65, kGroupA).unit, L"V");
    EXPECT_EQ(Value(65, kGroupA, -1, value), ITEM_OK);
    EXPECT_DOUBLE_EQ(value, 104.0);
}

// A difference is the first angle minus the second, brought into 0 to 360 degrees: 10 - 130 = -120
// becomes 240, and 10 - 250 = -240 becomes 120. The angles are those of order 1, the second entry
// of each list, although the functions are asked for without an order.
TEST_F(FuncItemValueTest, PhaseDifferencesBetweenGroupMembers)
{
    info.set(qwinfo::wiring, 0, int32_t{3});
    UpdateElementGroup(info, groups, kElements); // group A = elements 0 .. 2
    SetHarmonicArray(0, QwHarmonicArray::u_phase, {0.0f, 10.0f});
    SetHarmonicArray(1, QwHarmonicArray::u_phase, {0.0f, 130.0f});
    SetHarmonicArray(2, QwHarmonicArray::u_phase, {0.0f, 250.0f});
    // The extra 0.0005 makes U1 - I1 slightly negative. A plain wrap would give about 359.9995;
    // the expected result is 0, so tiny differences have to be treated as none.
    SetHarmonicArray(0, QwHarmonicArray::i_phase, {0.0f, 10.0005f});
    SetHarmonicArray(1, QwHarmonicArray::i_phase, {0.0f, -100.0f});
    struct Case {
        int function;
        double value;
        const wchar_t* name;
    };
    const Case cases[] = {
        {68, 240.0, L"φU1-U2"},
        {69, 120.0, L"φU1-U3"},
        {70, 0.0, L"φU1-I1"},
        {71, 110.0, L"φU1-I2"},
    };
    for (const Case& c : cases) {
        double value = -1.0;
        EXPECT_EQ(Value(c.function, kGroupA, -1, value), ITEM_OK) << c.function;
        EXPECT_NEAR(value, c.value, 1e-3) << c.function;
        EXPECT_EQ(Show(c.function, kGroupA).name, c.name) << c.function;
    }
    // The flag replaces the element numbers of the caption by general indices. The next case gets
    // the same general form with the flag off, because a group of two has no third member to name.
    groups.phase_name_flag = 1;
    EXPECT_EQ(Show(68, kGroupA).name, L"φUi-Uj");
    // φUi-Uk needs a group of three.
    info.set(qwinfo::wiring, 0, int32_t{1});
    UpdateElementGroup(info, groups, kElements);
    groups.phase_name_flag = 0;
    EXPECT_EQ(Value(69, kGroupA, -1), ITEM_NO_DATA);
    EXPECT_EQ(Show(69, kGroupA).name, L"φUi-Uk");
    // One order held means the dc part alone, so the fundamental whose angle is needed does not
    // exist for element 0.
    ex.set(qwdataex::order_count, 0, 1);
    EXPECT_EQ(Value(68, kGroupA, -1), ITEM_NO_DATA);
}

// Element -1 is used for values that belong to the whole instrument. Each family has its own gate:
// a validity field inside the motor section, an on switch for each user function in the device
// information, and an on flag for each efficiency.
TEST_F(FuncItemValueTest, MotorUserAndSourceValues)
{
    info.setText(qwinfo::speed_unit, "r/min");
    QwMotorData motor{};
    motor.speed = 1500.0;
    // Prepares the PLL part further down: source 3 is I2, the current of element 1, and its
    // frequency is read from this field.
    SetNormal(1, &QwNormal::i_freq, 50.0);
    Contents shown = Show(73, -1);
    EXPECT_EQ(shown.value, L"------"); // motor values not valid
    EXPECT_EQ(shown.unit, L"r/min");
    motor.validate = 1;
    ex.set(qwdataex::motor, motor);
    shown = Show(73, -1);
    // Four decimals would give 1500.0000, nine characters; a positive number may use seven, so the
    // last two digits go.
    EXPECT_EQ(shown.value, L"1500.00"); // four decimals, cut to seven characters
    EXPECT_EQ(shown.result, ITEM_OK);
    header.set(qwdatahdr::speed_range_over, 1);
    EXPECT_EQ(Show(73, -1).result, ITEM_OVER_RANGE);

    // F1: only when the user function is on, with its own unit.
    ex.set(qwdataex::user_data, 0, 2.5);
    // The number is already in the record; the missing switch alone keeps it from being shown.
    EXPECT_EQ(Show(78, -1).value, L"------");
    info.set(qwinfo::user_define, 0, int8_t{1});
    info.setText(qwinfo::user_def_unit, 0, "Nm");
    shown = Show(78, -1);
    EXPECT_EQ(shown.value, L"2.5000");
    EXPECT_EQ(shown.unit, L"Nm");

    // The harmonic PLL source: its name, and the frequency it measures.
    info.set(qwinfo::hrm_pll_src, int8_t{3}); // I2
    EXPECT_EQ(Show(103, -1).value, L"I2");
    double value = 0.0;
    EXPECT_EQ(Value(104, -1, -1, value), ITEM_OK);
    EXPECT_DOUBLE_EQ(value, 50.0);
    // The frequency depends on the element behind the source: with element 1 not ready there is no
    // data. For the external clock there is a name but no element to read a frequency from, and
    // the status is ITEM_INVALID.
    header.set(qwdatahdr::hardware_ready, 1, 0);
    EXPECT_EQ(Value(104, -1, -1), ITEM_NO_DATA);
    info.set(qwinfo::hrm_pll_src, int8_t{-1});
    EXPECT_EQ(Show(103, -1).value, L"ExtClk");
    EXPECT_EQ(Value(104, -1, -1), ITEM_INVALID);

    // η only where the instrument marks it valid.
    ex.set(qwdataex::eta, 2, 95.5);
    // Efficiencies start at function 58, so index 2 is function 60. The value is stored before its
    // flag is set, to show that the flag decides.
    EXPECT_EQ(Value(60, -1, -1), ITEM_NO_DATA);
    ex.set(qwdataex::eta_on, 2, 1);
    EXPECT_EQ(Show(60, -1).value, L"95.500");
}

TEST_F(FuncItemValueTest, GroupsRecordFlagsAndMissingRecords)
{
    SetNormal(0, &QwNormal::u_rms, 10.0);
    groups.data_valid = 0;
    Contents shown = Show(1, 0);
    EXPECT_EQ(shown.value, L"------");
    EXPECT_EQ(shown.unit, L"V");
    groups.hide_unit = 1;
    EXPECT_EQ(Show(1, 0).unit, L"");
    // hide_unit stays 1 from here on, yet the unit comes back as soon as there is a number. The
    // flag takes the unit away just where no number is shown, as for the unwired group below.
    groups.data_valid = 1;
    shown = Show(1, 0);
    EXPECT_EQ(shown.value, L"10.0000");
    EXPECT_EQ(shown.unit, L"V");
    EXPECT_EQ(Show(1, 5).unit, L""); // no number: the unit is hidden

    std::wstring name, value, unit;
    item.SetFunction(1);
    item.SetElement(0);
    EXPECT_EQ(item.GetItemContents(&header, nullptr, nullptr, &info, &groups, name, value, unit),
              ITEM_NO_DATA);
    EXPECT_EQ(value, L"------");
    item.SetFunction(0);
    // With a record missing, even function 0 reports ITEM_NO_DATA, where complete records give
    // ITEM_NOT_APPLICABLE: the records are checked first. Its value text remains empty all the
    // same.
    EXPECT_EQ(item.GetItemContents(&header, nullptr, nullptr, &info, &groups, name, value, unit),
              ITEM_NO_DATA);
    EXPECT_EQ(value, L"");
    double number = 0.0;
    EXPECT_EQ(item.GetValue(nullptr, nullptr, &ex, &info, &groups, 1, 0, -1, number), ITEM_NO_DATA);

    // An empty extended record (mode without a layout): sections are missing.
    const QW_DATA_EX empty;
    EXPECT_EQ(item.GetValue(&header, nullptr, &empty, &info, &groups, 1, 0, -1, number), ITEM_NO_DATA);
    EXPECT_EQ(item.GetValue(&header, nullptr, &empty, &info, &groups, 9, 0, -1, number), ITEM_INVALID);
    EXPECT_EQ(item.GetValue(&header, nullptr, &empty, &info, &groups, 50, 0, -1, number), ITEM_NO_DATA);
    EXPECT_EQ(item.GetValue(&header, nullptr, &empty, &info, &groups, 14, 0, 3, number), ITEM_INVALID);
}

// The value alone, for callers that take the caption once, is the value and prefix of the whole contents
// for every function, element kind and order, also with the update marked invalid or its units hidden.
TEST_F(FuncItemValueTest, TheValueAloneIsTheValueOfTheContents)
{
    // The readings are spread to reach different texts: a plain number on element 0, a reading
    // scaled to kV on element 1 because of this range, a group value, and an S of 1e9, which has
    // too many digits to fit.
    header.set(qwdatahdr::u_real_range, 1, 1500.0);
    SetNormal(0, &QwNormal::u_rms, 12.5);
    SetNormal(1, &QwNormal::u_rms, 1234.5);
    SetNormal(2, &QwNormal::i_rms, 0.0001); // under range
    SetPower(0, &QwPower::s, 1e9);
    QwSigmaGroup sigma{};
    sigma.sigma_u_rms = 230.0;
    SetSigma(0, sigma);
    SetHarmonicArray(0, QwHarmonicArray::u, {1.0, 2.0, 3.0, 4.0});
    item.SetElementLayout(kElements, kGroups);
    for (const auto& [valid, hidden] : {std::pair{1, 0}, {0, 0}, {1, 1}, {0, 1}}) {
        groups.data_valid = valid;
        groups.hide_unit = hidden;
        // The upper bound is included on purpose, so the first number past the catalogue is
        // compared too. Likewise elements -1 and 9 lie outside the layout, which makes the two
        // calls agree on refusals as well as on numbers.
        for (int function = 0; function <= kFuncCatalogueSize; ++function)
            for (const int element : {0, 1, 2, kGroupA, -1, 9})
                for (const int order : {-1, 0, 1, 3}) {
                    std::wstring name, value, unit, elementText, prefix, orderText;
                    const int status =
                        item.GetItemContents(&header, nullptr, &ex, &info, &groups, function, element, order,
                                             name, value, unit, elementText, prefix, orderText);
                    // Starting from a leftover text shows that both outputs are overwritten in
                    // every combination, also where the answer is empty.
                    std::wstring alone = L"stale", alonePrefix = L"stale";
                    EXPECT_EQ(item.GetItemValue(&header, nullptr, &ex, &info, &groups, function, element,
                                                order, alone, alonePrefix),
                              status)
                        << function << " " << element << " " << order;
                    EXPECT_EQ(alone, value) << function << " " << element << " " << order;
                    EXPECT_EQ(alonePrefix, prefix) << function << " " << element << " " << order;
                }
    }
    std::wstring value, prefix;
    EXPECT_EQ(item.GetItemValue(nullptr, nullptr, nullptr, &info, &groups, 0, 0, -1, value, prefix),
              ITEM_NO_DATA);
    EXPECT_EQ(value, L"");
}

TEST_F(FuncItemValueTest, HarmonicPhaseAnglesAndTheSlowRateRule)
{
    QwHarmonicValues totals{};
    // The stored angle of 12 must not appear: the total power factor of 1.5 is above 1, so the
    // total angle is reported as 0.
    totals.phi_total = 12.0;
    totals.lambda_total = 1.5;
    ASSERT_TRUE(ex.set(qwdataex::harmonic, 0, totals));
    SetHarmonicArray(0, QwHarmonicArray::phase, {0.0f, 30.0f, 40.0f, 50.0f});
    // Each order is judged by its own λ. Order 3 with 2.5 loses both λ and φ, while orders 1 and 2
    // are unaffected and the total follows lambda_total.
    SetHarmonicArray(0, QwHarmonicArray::lambda, {0.0f, 0.9f, 0.8f, 2.5f});
    SetHarmonicArray(0, QwHarmonicArray::u_phase, {0.0f, 1.0f, 2.0f, 3.0f});
    double value = -1.0;
    EXPECT_EQ(Value(20, 0, 0), ITEM_NOT_APPLICABLE);
    EXPECT_EQ(Value(20, 0, -1, value), ITEM_OK);
    EXPECT_DOUBLE_EQ(value, 0.0); // judged by a total power factor in (1, 2]
    EXPECT_EQ(Value(20, 0, 1, value), ITEM_OK);
    EXPECT_DOUBLE_EQ(value, 30.0);
    EXPECT_EQ(Value(20, 0, 3), ITEM_INVALID); // λ(3) above 2
    EXPECT_EQ(Value(19, 0, 3), ITEM_INVALID);
    EXPECT_EQ(Value(19, 0, 2, value), ITEM_OK);
    EXPECT_NEAR(value, 0.8, 1e-6);

    // At update rates of 250 ms and slower, a power under range makes λ(k) and φ(k) invalid.
    SetNormal(0, &QwNormal::u_rms, 0.01);
    FuncItem::UpdateUIRangeUnder(&header, &ex, &info, &groups);
    EXPECT_EQ(Value(19, 0, 2), ITEM_INVALID);
    EXPECT_EQ(Value(20, 0, 1), ITEM_INVALID);
    info.set(qwinfo::update_rate, 200u);
    info.set(qwinfo::meas_mode, uint8_t{11});
    EXPECT_EQ(Value(19, 0, 2), ITEM_OK);
    EXPECT_EQ(Value(20, 0, 1), ITEM_OK);
    // The rate is still 200, so mode 130 alone brings the rule back: rate and mode both have a
    // say.
    info.set(qwinfo::meas_mode, uint8_t{130});
    EXPECT_EQ(Value(19, 0, 2), ITEM_INVALID);

    // φU(k) and φI(k) exist from order 2 up to the highest order held and shown.
    EXPECT_EQ(Value(21, 0, 1), ITEM_NOT_APPLICABLE);
    EXPECT_EQ(Value(21, 0, -1), ITEM_NOT_APPLICABLE);
    EXPECT_EQ(Value(21, 0, 3, value), ITEM_OK);
    EXPECT_DOUBLE_EQ(value, 3.0);
    // An order that is not shown gives ITEM_NOT_APPLICABLE here, whereas U(k) answers the same
    // situation with ITEM_NO_DATA.
    info.set(qwinfo::hrm_max_order, uint8_t{2});
    EXPECT_EQ(Value(21, 0, 3), ITEM_NOT_APPLICABLE);
    EXPECT_EQ(Value(22, 0, 2), ITEM_OK);
}

TEST_F(FuncItemValueTest, ModeFunctionsFollowTheMeasuringMode)
{
    // Each field gets a number of its own, so the value returned tells which field was read. Modes
    // 0 to 3 select the RMS, mean, DC and rectified mean fields in this order.
    QwNormal normal{};
    normal.u_rms = 1.0;
    normal.u_mn = 2.0;
    normal.u_dc = 3.0;
    normal.u_rmn = 4.0;
    normal.i_rms = 0.1;
    normal.i_dc = 0.3;
    ASSERT_TRUE(ex.set(qwdataex::normal, 0, normal));
    QwSigmaGroup sigma{};
    sigma.sigma_u_rmn = 44.0;
    SetSigma(0, sigma);
    struct Case {
        int function;
        int32_t mode;
        int element;
        double value;
    };
    const Case cases[] = {
        {116, 0, 0, 1.0}, {116, 1, 0, 2.0}, {116, 2, 0, 3.0},        {116, 3, 0, 4.0},
        {117, 0, 0, 0.1}, {117, 2, 0, 0.3}, {116, 3, kGroupA, 44.0},
    };
    for (const Case& c : cases) {
        // The voltage and current modes are separate settings, so each case changes just the one
        // its function follows. The group case also uses the mode stored at element 0, the first
        // member of group A.
        info.set(c.function == 116 ? qwinfo::u_mode : qwinfo::i_mode, 0, c.mode);
        double value = 0.0;
        EXPECT_EQ(Value(c.function, c.element, -1, value), ITEM_OK) << c.function << " " << c.mode;
        EXPECT_DOUBLE_EQ(value, c.value) << c.function << " " << c.mode;
    }
    info.set(qwinfo::u_mode, 0, int32_t{7});
    EXPECT_EQ(Value(116, 0, -1), ITEM_NO_DATA);
    // The current mode is still 2 from the last case of function 117, so this shows the DC value
    // 0.3. The caption does not mention the mode.
    const Contents shown = Show(117, 0);
    EXPECT_EQ(shown.name, L"I1");
    EXPECT_EQ(shown.unit, L"A");
    EXPECT_EQ(shown.value, L"0.30000"); // a 5 A range gives five decimals
}

TEST_F(FuncItemValueTest, GroupRangesAreTheLargestOfTheMembers)
{
    header.set(qwdatahdr::u_real_range, 0, 150.0);
    header.set(qwdatahdr::u_real_range, 1, 300.0);
    header.set(qwdatahdr::i_real_range, 0, 20.0);
    header.set(qwdatahdr::i_real_range, 1, 5.0);
    item.SetElementLayout(kElements, kGroups);
    double range = 0.0;
    item.GetVRange(&header, &groups, kGroupA, range);
    EXPECT_DOUBLE_EQ(range, 300.0);
    // Has to be reset: for a group the result is the larger of the value passed in and the ranges
    // of the members, so the 300 from the voltage would win over 20 A.
    range = 0.0;
    item.GetCRange(&header, &groups, kGroupA, range);
    EXPECT_DOUBLE_EQ(range, 20.0);
    range = 0.0;
    item.GetPRange(&header, &groups, kGroupA, range);
    // The products are formed per member and then compared: 150 x 20 = 3000 and 300 x 5 = 1500.
    // Multiplying the largest voltage by the largest current would give 6000, a range no member
    // has.
    EXPECT_DOUBLE_EQ(range, 3000.0); // 150 V x 20 A beats 300 V x 5 A
    range = 5000.0;
    item.GetPRange(&header, &groups, kGroupA, range);
    EXPECT_DOUBLE_EQ(range, 5000.0); // a group starts from the value passed in
    item.GetVRange(&header, &groups, 1, range);
    EXPECT_DOUBLE_EQ(range, 300.0); // an element is its own range

    // The kind passed in does not matter; it is replaced by the one the catalogue holds for the
    // function. For P on a range of 3000 W this becomes five decimals with "k", and the value is
    // divided along with it: 2500 becomes 2.5.
    DATA_FORMAT kind = DATA_FORMAT_3DEC;
    std::wstring prefix;
    double value = 2500.0;
    item.GetDataFormat(&header, &info, &groups, kind, 9, kGroupA, prefix, value);
    EXPECT_EQ(kind, DATA_FORMAT_5DEC);
    EXPECT_EQ(prefix, L"k");
    EXPECT_DOUBLE_EQ(value, 2.5);
    kind = DATA_FORMAT_3DEC;
    prefix.clear();
    value = 7.0;
    item.GetDataFormat(&header, &info, &groups, kind, 50, 0, prefix, value);
    // An SI kind passes through with value and prefix untouched, since its prefix is chosen from
    // the number when the text is made.
    EXPECT_EQ(kind, DATA_FORMAT_SI); // not range driven
    EXPECT_EQ(prefix, L"");

    QwSigmaGroup sigma{};
    sigma.sigma_p = 2500.0;
    SetSigma(0, sigma);
    const Contents shown = Show(9, kGroupA);
    EXPECT_EQ(shown.value, L"2.50000");
    EXPECT_EQ(shown.unit, L"kW");
}

TEST_F(FuncItemValueTest, GroupPowerAndIntegrationValues)
{
    QwSigmaGroup sigma{};
    // S and Q get different values so that reading the neighbouring field would be noticed.
    sigma.sigma_s = 10.0;
    sigma.sigma_q = 20.0;
    SetSigma(0, sigma);
    QwIntegGroup integ{};
    integ.sigma_wp_n = -3.0;
    ASSERT_TRUE(ex.set(qwdataex::integ_group, 0, integ));
    ex.set(qwdataex::integ_validate, 1);
    double value = 0.0;
    EXPECT_EQ(Value(11, kGroupA, -1, value), ITEM_OK);
    EXPECT_DOUBLE_EQ(value, 20.0);
    EXPECT_EQ(Value(52, kGroupA, -1, value), ITEM_OK);
    EXPECT_DOUBLE_EQ(value, -3.0);
    EXPECT_EQ(Value(52, kGroupA, 2), ITEM_NOT_APPLICABLE);   // no orders for integration values
    EXPECT_EQ(Value(142, kGroupA, -1), ITEM_NOT_APPLICABLE); // Pmpp is per element
    ex.set(qwdataex::power_validate, 0);
    EXPECT_EQ(Value(10, kGroupA, -1), ITEM_NOT_APPLICABLE);
    EXPECT_EQ(Value(9, kGroupA, -1), ITEM_OK); // P does not depend on it

    // The over-range flags of an element make P, S and Q over range, with the number still shown.
    ex.set(qwdataex::power_validate, 1);
    SetPower(2, &QwPower::s, 12.0);
    // One flag, here that of the current, is enough to mark the apparent power, because it is
    // computed from both inputs.
    header.set(qwdatahdr::i_range_over, 2, 1);
    EXPECT_EQ(Value(10, 2, -1), ITEM_OVER_RANGE);
    const Contents shown = Show(10, 2);
    EXPECT_EQ(shown.value, L"12.0000");
    EXPECT_EQ(shown.result, ITEM_OVER_RANGE);
    // ITEM_OVER_RANGE counts as a status with a usable number, ITEM_UNDER_RANGE does not. The
    // contents call reports a shown zero as ITEM_OK, so its callers do not meet the second one
    // there.
    EXPECT_TRUE(FuncItem::ItemValueOK(shown.result));
    EXPECT_TRUE(FuncItem::ItemValueOverRange(shown.result));
    EXPECT_FALSE(FuncItem::ItemValueOK(ITEM_UNDER_RANGE));
}

TEST(UpdateElementGroup, FromTheDeviceInformation)
{
    QwInfo info = *QwInfo::Create(6, 3);
    const int32_t wiring[6] = {3, 0, 0, 3, 0, 0};
    // Just the kinds at elements 0 and 3 matter: each starts a span of three, and the zeros
    // between them are skipped as members.
    for (uint32_t e = 0; e < 6; ++e) {
        info.set(qwinfo::wiring, e, wiring[e]);
    }
    UPDATE_DATA_EX groups;
    groups.hide_unit = 1;
    UpdateElementGroup(info, groups, 6);
    ASSERT_EQ(groups.groups.size(), 2u);
    EXPECT_EQ(groups.groups[0].wiring, 3);
    EXPECT_EQ(groups.groups[0].first, 0);
    EXPECT_EQ(groups.groups[0].last, 2);
    EXPECT_EQ(groups.groups[1].first, 3);
    EXPECT_EQ(groups.groups[1].last, 5);
    EXPECT_EQ(groups.hide_unit, 1); // the other fields stay
    // The list is rebuilt and not added to: asking for no elements clears the two earlier groups.
    UpdateElementGroup(info, groups, 0);
    EXPECT_TRUE(groups.groups.empty());
    // More elements asked for than the record holds: the missing ones stand alone.
    UpdateElementGroup(info, groups, 8);
    EXPECT_EQ(groups.groups.size(), 2u);
}

// Every function reads its own field: each field of the records holds a value of its own (element 2,
// group A, the head), and each function must return exactly that value.
TEST_F(FuncItemValueTest, EveryFunctionReadsItsOwnField)
{
    // Numbers a record by the position of each field in its fields table: the field at position k
    // gets base + 0.001 x k. The offsets in the expected values below are these positions, so
    // reordering a table means changing them too.
    auto fill = [](auto& record, const auto& fields, double base) {
        for (size_t k = 0; k < std::size(fields); ++k)
            record.*fields[k] = base + 0.001 * static_cast<double>(k);
    };
    // All values stay below 1, so the rules for a power factor above 1 do not interfere. The
    // under-range flags are not updated in this test either, so these tiny readings still come
    // back with ITEM_OK.
    for (uint32_t e = 0; e < kElements; ++e) {
        QwNormal normal;
        fill(normal, QwNormal::fields, 0.1 + 0.01 * e);
        ASSERT_TRUE(ex.set(qwdataex::normal, e, normal));
        QwPower power;
        fill(power, QwPower::fields, 0.2 + 0.01 * e);
        ASSERT_TRUE(ex.set(qwdataex::power, e, power));
        QwHarmonicValues harmonic;
        fill(harmonic, QwHarmonicValues::fields, 0.3 + 0.01 * e);
        ASSERT_TRUE(ex.set(qwdataex::harmonic, e, harmonic));
        QwIntegChannel integ;
        fill(integ, QwIntegChannel::fields, 0.6 + 0.01 * e);
        ASSERT_TRUE(ex.set(qwdataex::integ_channel, e, integ));
        for (uint32_t a = 0; a < kQwHarmonicArrayCount; ++a) {
            std::vector<float> values(51);
            for (size_t k = 0; k < values.size(); ++k)
                values[k] = static_cast<float>(0.01 * a + 0.0001 * k);
            ASSERT_TRUE(ex.set(qwdataex::harmonic_array(static_cast<QwHarmonicArray>(a)), e, values));
        }
    }
    QwSigmaGroup sigma;
    // Walks the group totals as 26 consecutive doubles starting at sigma_u_rms, so the expected
    // numbers follow the order of declaration: the fifth member, at offset 4, gets 0.404 and is
    // the RMS current. Inserting or moving a member in that stretch shifts the expectations after
    // it.
    double* sigmaFirsts = &sigma.sigma_u_rms;
    for (int k = 0; k < 26; ++k)
        sigmaFirsts[k] = 0.4 + 0.001 * k;
    sigma.delta_f_count = 4;
    sigma.delta_p_count = 3;
    // Same index rule as for the differences above: with both modes at 0, functions 64 to 67 read
    // entries 0, 4, 8 and 12, thus 0.500, 0.504, 0.508 and 0.512.
    for (size_t k = 0; k < 16; ++k)
        sigma.delta_f[k] = 0.5 + 0.001 * k;
    for (size_t k = 0; k < 3; ++k) {
        sigma.delta_p[k] = 0.52 + 0.001 * k;
        sigma.delta_q[k] = 0.53 + 0.001 * k;
        sigma.delta_lambda[k] = 0.54 + 0.001 * k;
    }
    SetSigma(0, sigma);
    QwIntegGroup integGroup;
    fill(integGroup, QwIntegGroup::fields, 0.7);
    ASSERT_TRUE(ex.set(qwdataex::integ_group, 0, integGroup));
    // The leading 1 is the validity field; the measured values follow in order of declaration,
    // from 0.80 for the speed.
    ex.set(qwdataex::motor,
           QwMotorData{1, 0.80, 0.81, 0.82, 0.83, 0.84, 0.85, 0.86, 0.87, 0.88, 0.89, 0.90, 0.91, 0.92});
    ex.set(qwdataex::integ_validate, 1);
    ex.set(qwdataex::hrm_sqllambda_validate, 1);
    // Six efficiencies belong to functions 58 to 63 and twenty user values to functions 78 to 97.
    // Each needs its own switch, or the function would return ITEM_NO_DATA or a placeholder
    // instead of the number.
    for (uint32_t k = 0; k < 6; ++k) {
        ex.set(qwdataex::eta, k, 0.93 + 0.001 * k);
        ex.set(qwdataex::eta_on, k, uint8_t{1});
    }
    for (uint32_t k = 0; k < 20; ++k) {
        ex.set(qwdataex::user_data, k, 0.95 + 0.001 * k);
        info.set(qwinfo::user_define, k, int8_t{1});
    }
    ex.set(qwdataex::u_def_1, 0.98);
    ex.set(qwdataex::u_def_2, 0.99);

    // The bases of element 2, for example 0.1 + 0.01 x 2 = 0.12 for the normal values and 0.6 +
    // 0.02 = 0.62 for the integration values.
    const double n = 0.12, p = 0.22, h = 0.32, i = 0.62; // element 2's records
    struct Case {
        int function;
        int element; // 2, group A (4) or -1
        int order;
        double expected;
    } cases[] = {
        // Normal values, power, harmonic totals and distortion factors of element 2.
        {1, 2, -1, n + 0.002},
        {2, 2, -1, n + 0.003},
        {3, 2, -1, n + 0.004},
        {4, 2, -1, n + 0.005},
        {5, 2, -1, n + 0.006},
        {6, 2, -1, n + 0.007},
        {7, 2, -1, n + 0.008},
        {8, 2, -1, n + 0.009},
        {9, 2, -1, n + 0.019},
        {10, 2, -1, p + 0.000},
        {11, 2, -1, p + 0.001},
        {12, 2, -1, p + 0.002},
        {13, 2, -1, p + 0.003},
        {14, 2, -1, h + 0.013},
        {15, 2, -1, h + 0.014},
        {16, 2, -1, h + 0.015},
        {17, 2, -1, h + 0.016},
        {18, 2, -1, h + 0.017},
        {19, 2, -1, h + 0.018},
        {20, 2, -1, h + 0.019},
        {23, 2, -1, n + 0.000},
        {24, 2, -1, n + 0.001},
        {33, 2, -1, h + 0.000},
        {34, 2, -1, h + 0.001},
        {35, 2, -1, h + 0.002},
        {36, 2, -1, h + 0.003},
        {37, 2, -1, h + 0.004},
        {38, 2, -1, h + 0.005},
        {39, 2, -1, h + 0.006},
        {40, 2, -1, h + 0.007},
        {41, 2, -1, h + 0.008},
        {42, 2, -1, n + 0.010},
        {43, 2, -1, n + 0.012},
        {44, 2, -1, n + 0.011},
        {45, 2, -1, n + 0.013},
        {46, 2, -1, n + 0.014},
        {47, 2, -1, n + 0.015},
        {48, 2, -1, n + 0.020},
        {141, 2, -1, n + 0.021},
        {116, 2, -1, n + 0.002},
        {117, 2, -1, n + 0.003},
        // Integration and MPPT values of element 2.
        {50, 2, -1, i + 0.000},
        {51, 2, -1, i + 0.001},
        {52, 2, -1, i + 0.002},
        {53, 2, -1, i + 0.005},
        {54, 2, -1, i + 0.006},
        {55, 2, -1, i + 0.007},
        {56, 2, -1, i + 0.003},
        {57, 2, -1, i + 0.004},
        {108, 2, -1, i + 0.008},
        {109, 2, -1, i + 0.009},
        {110, 2, -1, i + 0.010},
        {142, 2, -1, i + 0.011},
        {143, 2, -1, i + 0.012},
        {144, 2, -1, i + 0.013},
        // By order 3 of element 2 (the arrays in pointer order: U, I, P, S, Q, λ at 5 to 10, Z .. at 11).
        {1, 2, 3, 0.0503},
        {2, 2, 3, 0.0603},
        {14, 2, 3, 0.0503},
        {15, 2, 3, 0.0603},
        {16, 2, 3, 0.0703},
        {17, 2, 3, 0.0803},
        {18, 2, 3, 0.0903},
        {19, 2, 3, 0.1003},
        {20, 2, 3, 0.0403},
        {21, 2, 3, 0.0203},
        {22, 2, 3, 0.0303},
        {25, 2, 3, 0.1103},
        {26, 2, 3, 0.1203},
        {27, 2, 3, 0.1303},
        {28, 2, 3, 0.1403},
        {29, 2, 3, 0.1503},
        {30, 2, 3, 0.1603},
        {31, 2, 3, 0.1703},
        {32, 2, 3, 0.1803},
        // Group A: sigma, integration and difference values.
        {1, kGroupA, -1, 0.400},
        {2, kGroupA, -1, 0.404},
        {3, kGroupA, -1, 0.401},
        {4, kGroupA, -1, 0.405},
        {5, kGroupA, -1, 0.402},
        {6, kGroupA, -1, 0.406},
        {7, kGroupA, -1, 0.403},
        {8, kGroupA, -1, 0.407},
        {9, kGroupA, -1, 0.408},
        {10, kGroupA, -1, 0.409},
        {11, kGroupA, -1, 0.410},
        {48, kGroupA, -1, 0.411},
        {12, kGroupA, -1, 0.412},
        {13, kGroupA, -1, 0.413},
        {1, kGroupA, 1, 0.414},
        {2, kGroupA, 1, 0.415},
        {16, kGroupA, 1, 0.416},
        {17, kGroupA, 1, 0.417},
        {18, kGroupA, 1, 0.418},
        {19, kGroupA, 1, 0.419},
        {14, kGroupA, -1, 0.420},
        {15, kGroupA, -1, 0.421},
        {16, kGroupA, -1, 0.422},
        {17, kGroupA, -1, 0.423},
        {18, kGroupA, -1, 0.424},
        {19, kGroupA, -1, 0.425},
        {50, kGroupA, -1, 0.700},
        {51, kGroupA, -1, 0.701},
        {52, kGroupA, -1, 0.702},
        {56, kGroupA, -1, 0.703},
        {57, kGroupA, -1, 0.704},
        {53, kGroupA, -1, 0.705},
        {54, kGroupA, -1, 0.706},
        {55, kGroupA, -1, 0.707},
        {108, kGroupA, -1, 0.708},
        {109, kGroupA, -1, 0.709},
        {110, kGroupA, -1, 0.710},
        {64, kGroupA, -1, 0.500},
        {65, kGroupA, -1, 0.504},
        {66, kGroupA, -1, 0.508},
        {67, kGroupA, -1, 0.512},
        {118, kGroupA, -1, 0.500},
        {126, kGroupA, -1, 0.508},
        {133, kGroupA, -1, 0.515},
        {113, kGroupA, -1, 0.520},
        {115, kGroupA, -1, 0.522},
        {145, kGroupA, -1, 0.530},
        {147, kGroupA, -1, 0.532},
        {148, kGroupA, -1, 0.540},
        {150, kGroupA, -1, 0.542},
        // Values of the head.
        {58, -1, -1, 0.930},
        {63, -1, -1, 0.935},
        {73, -1, -1, 0.80},
        {74, -1, -1, 0.81},
        {107, -1, -1, 0.82},
        {75, -1, -1, 0.83},
        {77, -1, -1, 0.84},
        {76, -1, -1, 0.85},
        {134, -1, -1, 0.86},
        {135, -1, -1, 0.87},
        {136, -1, -1, 0.88},
        {137, -1, -1, 0.89},
        {138, -1, -1, 0.90},
        {139, -1, -1, 0.91},
        {140, 2, -1, 0.92},
        {78, -1, -1, 0.950},
        {97, -1, -1, 0.969},
        {111, -1, -1, 0.98},
        {112, -1, -1, 0.99},
        {104, -1, -1, 0.100},
    };
    for (const Case& c : cases) {
        // Starts at a number that no field holds, so a call that leaves it untouched fails the
        // comparison. The tolerance of 1e-6 absorbs the float storage of the harmonic arrays and
        // is still well below their smallest step, 0.0001. The last case, function 104, expects
        // 0.100, the first normal field of element 0, because the PLL source is left at its
        // initial value, U1.
        double value = -1.0;
        EXPECT_EQ(Value(c.function, c.element, c.order, value), ITEM_OK)
            << c.function << " " << c.element << " " << c.order;
        EXPECT_NEAR(value, c.expected, 1e-6) << c.function << " " << c.element << " " << c.order;
    }
}

} // namespace
