/*
 * Turns the frames of a recording into rows of text cells and notes for each frame which columns
 * broke the configured limits. CreateDataFilter picks a filter by data kind. Init must run first,
 * as it sizes the rows and stores the device information; AddFrame then parses one frame and
 * appends its cells from left to right. The running column number ties cells, caption suffixes and
 * abnormal columns together, so it must advance for every shown item, with or without a value.
 * Units for the captions are gathered while frame 0 is filled, and GetCellText reads the finished
 * rows through one of three views.
 */
#include "data/Qw75DataFilter.h"

#include "data/Qw75ItemText.h"
#include "data/Qw75ItemValue.h"
#include "data/detail/QwInfoFields.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <optional>

namespace data {

namespace {

constexpr std::wstring_view kNoValue = L"------";

// Appends value in decimal, zero-padded to at least minDigits digits (printf's "%.Nu").
wchar_t* PutDecimal(wchar_t* out, unsigned value, int minDigits)
{
    // Ten places hold the largest 32-bit value, 4294967295; minDigits must not exceed ten either.
    wchar_t digits[10];
    int n = 0;
    // The digits come out lowest first and are reversed at the end: 7 with three digits is stored
    // as 7, 0, 0 and written as "007". Testing after the step gives zero its one digit.
    do {
        digits[n++] = static_cast<wchar_t>(L'0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n < minDigits)
        digits[n++] = L'0';
    while (n > 0)
        *out++ = digits[--n];
    return out;
}

// The time cell of a row, "Y-M-D  hh:mm:ss:mmm": made directly in its final length, as it is one of the
// cells every frame of a long recording stores.
std::wstring_view FrameTimeText(const Qw75RecordTime& t, wchar_t (&text)[48])
{
    // Date parts are unpadded and time parts padded, so 5 March 2024, 7:08:09 and 12 ms reads
    // "2024-3-5  07:08:09:012".
    wchar_t* p = PutDecimal(text, t.year, 1);
    *p++ = L'-';
    p = PutDecimal(p, t.month, 1);
    *p++ = L'-';
    p = PutDecimal(p, t.day, 1);
    *p++ = L' ';
    *p++ = L' ';
    p = PutDecimal(p, t.hour, 2);
    *p++ = L':';
    p = PutDecimal(p, t.minute, 2);
    *p++ = L':';
    p = PutDecimal(p, t.second, 2);
    *p++ = L':';
    p = PutDecimal(p, t.milliseconds, 3);
    // The view points into the caller's buffer and is good only as long as that buffer is.
    return {text, static_cast<size_t>(p - text)};
}

// The unit suffix of a column caption: "[unit]", empty for no unit or "----".
std::wstring UnitSuffix(std::wstring_view unit)
{
    if (unit.empty() || unit == L"----")
        return {};
    return L"[" + std::wstring(unit) + L"]";
}

std::wstring UnitSuffix(std::string_view unit)
{
    if (unit.empty() || unit == "----")
        return {};
    // Unit texts of the configuration are UTF-8.
    std::wstring wide;
    for (size_t i = 0; i < unit.size();) {
        const auto c = static_cast<unsigned char>(unit[i]);
        // The leading bits of the first byte give the sequence length; a byte that starts no
        // sequence counts as one character with its own value, so the loop still moves on.
        const int n = c < 0x80 ? 1 : c >> 5 == 6 ? 2 : c >> 4 == 14 ? 3 : c >> 3 == 30 ? 4 : 1;
        // The mask strips the length bits: 0x1F for two bytes, 0x0F for three, 0x07 for four. The
        // bytes CE A9 give 0x0E, then 0x0E << 6 | 0x29 = 0x3A9, the Greek capital omega.
        uint32_t cp = n == 1 ? c : c & (0x7F >> n);
        for (int k = 1; k < n && i + static_cast<size_t>(k) < unit.size(); ++k)
            cp = cp << 6 | (static_cast<unsigned char>(unit[i + static_cast<size_t>(k)]) & 0x3F);
        wide += static_cast<wchar_t>(cp);
        i += static_cast<size_t>(n);
    }
    return L"[" + wide + L"]";
}

// Catalogue functions of each item position (the contract with the configuration's item lists).
constexpr int32_t kNormalChannel[] = {23, 24, 1,  2,  3,  4,  5,  6,   120, 121, 7,   8,   42, 44,
                                      43, 45, 46, 47, 98, 99, 9,  48,  10,  11,  12,  13,  49, 50,
                                      51, 52, 56, 57, 53, 54, 55, 108, 109, 110, 142, 143, 144};
// A function's position here is the position of its item in the configuration list, so reordering
// or inserting an entry pairs functions with the wrong items.
constexpr int32_t kNormalGroup[] = {1,   3,   5,   7,   2,   4,   6,   8,   9,   10,  11, 48, 12, 13, 50,
                                    51,  52,  56,  57,  53,  54,  55,  108, 109, 110, 64, 65, 66, 67, 118,
                                    113, 114, 115, 119, 145, 146, 147, 148, 149, 150, 68, 69, 70, 71, 72};
constexpr int32_t kHarmonicPlain[] = {33,  34,  35,  36,  37,  38,  39,  40, 41,
                                      122, 123, 124, 125, 126, 127, 128, 129};
// These follow the 17 plain functions in the same configuration list, so entry 0 is item 17 and
// entry 22 is item 39.
constexpr int32_t kHarmonicOrdered[] = {14, 15, 16, 17, 18, 19,  25,  26,  27,  28,  29, 30,
                                        31, 32, 20, 21, 22, 124, 125, 126, 127, 128, 129};
// Twelve functions serve 24 item positions: each half of six is used twice, once with order 1 and
// once with the total.
constexpr int32_t kHarmonicGroup[] = {14, 15, 16, 17, 18, 19, 124, 125, 126, 127, 128, 129};
constexpr int32_t kMotor[] = {73, 74, 107, 75, 77, 76, 134, 135, 136, 137, 140, 139};
constexpr int32_t kUserdef[] = {111, 112, 58, 59, 60, 61, 62, 63};

constexpr const char* kNormalCategories[] = {"Normal", "Harmonic", "Motor", "Userdef", "UserDefFunc"};
// Lies outside the orders in use, as -1 already means the total and 0 dc. PlanEntry also takes it
// as an index, meaning that no index is to be selected.
constexpr int32_t kNoOrder = INT32_MIN;

} // namespace

// Rejects NaN, infinities and magnitudes above 9.999e12, and sets a rejected value to 0, so
// callers must go by the result and not by the value afterwards.
bool IsValidValue(double& value)
{
    if (std::isfinite(value) && std::fabs(value) <= 9.999e12)
        return true;
    value = 0;
    return false;
}

namespace {

// The elements and motor channels a recording's rows cover: the counts its device information declares,
// but no more elements than it holds records of (and motors as its frames are parsed), since a damaged or
// crafted file may declare billions.
void RecordedCounts(const IQwInfo& info, uint32_t& elements, uint32_t& motors)
{
    const Qw75FrameLimits limits = Qw75FrameLimitsFor(info);
    const IQwInfo::Bytes general = info.GetGeneralInfo();
    elements = std::min(detail::ElementCount(general), limits.elements);
    motors = std::min(detail::MotorCount(general), limits.motors);
}

} // namespace

// Starts without wiring groups and with empty low-signal tables; CNormalDataFilter::Init fills
// them in once the recording's element count is known.
Qw75UpdateData MakeReportUpdateData()
{
    Qw75UpdateData d;
    d.groups.clear();
    d.reserved = 0;
    d.keepPhaseNames = 0;
    d.clearUnitOnNoValue = 1;
    for (auto& row : d.voltageLow)
        row.clear();
    for (auto& row : d.currentLow)
        row.clear();
    d.dataValid = 1;
    return d;
}

void InitElementMasks(Qw75UpdateData& data, int elementCount)
{
    // A negative count must become 0 before the cast, which would turn -1 into 4294967295
    // elements.
    CreateLowSignalTables(data, static_cast<uint32_t>(std::max(elementCount, 0)));
}

// ---- CDataFilterBase

bool CDataFilterBase::Init(unsigned frameCount, const IQwInfo*, const IQw75ItemConfig* config)
{
    // Column 0 is the row number and column 1 the time, so the first item cell advances this to 2.
    m_column = 1;
    m_frame = 0;
    m_rows.Assign(frameCount);
    m_abnormal.clear();
    m_normal.clear();
    m_cpf.clear();
    m_container.Reset();
    m_suffixes.clear();
    // Only the pointer is kept, so the configuration must outlive the adding of frames. With null,
    // BeginFrame refuses each frame.
    m_config = config;
    m_inRange = true;
    return true;
}

// Order 0 gives "-dc" and order 5 gives "-5". The result is true for each order here, while the
// FFT filter returns false for its frequency columns.
bool CDataFilterBase::FormatOrderSuffix(std::wstring& out, int order) const
{
    if (order == 0) {
        out = L"-dc";
    } else {
        wchar_t text[24];
        std::swprintf(text, 24, L"-%d", order);
        out = text;
    }
    return true;
}

// Opens the row of a frame and parses its data. On false the callers return without EndFrame, so
// the frame joins no list of normal frames.
bool CDataFilterBase::BeginFrame(int frame, const Qw75RecordRef* record, const IQwInfo* info)
{
    if (!record || !m_config || !info || frame < 0 || static_cast<size_t>(frame) >= m_rows.size())
        return false;
    m_frame = frame;
    m_column = 1;
    m_inRange = true;
    m_rows.Begin(static_cast<size_t>(frame));
    wchar_t time[48];
    // Stored before the parse, so a frame whose data cannot be parsed still shows its time.
    AddText(FrameTimeText(record->time, time));
    m_container.Reset();
    if (!m_container.Parse(record->data)) {
        m_container.Reset();
        return false;
    }
    return true;
}

void CDataFilterBase::EndFrame()
{
    // m_inRange was set by BeginFrame and is cleared by any failed range check in between, so a
    // frame is listed as normal only after all its cells are in.
    if (m_inRange)
        m_normal.push_back(m_frame);
}

// The pointer leads into the filter's own list: Init and Reset invalidate it, and adding further
// frames may do so too.
const AbnormalFrame* CDataFilterBase::FindAbnormalFrame(int frame) const
{
    for (const AbnormalFrame& a : m_abnormal)
        if (a.frame == frame)
            return &a;
    return nullptr;
}

// Keeps one entry per frame and each column once within it. It records the current m_column, so
// callers must advance the column to the failing cell first.
void CDataFilterBase::MarkAbnormal()
{
    for (AbnormalFrame& a : m_abnormal) {
        if (a.frame != m_frame)
            continue;
        for (int c : a.columns)
            if (c == m_column)
                return;
        a.columns.push_back(m_column);
        return;
    }
    m_abnormal.push_back({m_frame, {m_column}});
}

void CDataFilterBase::AddCell(const Qw75ConfigItem& item, double value)
{
    // A hidden item takes neither a column nor a cell; doing one without the other would shift the
    // cells that follow against their captions.
    if (!item.shown)
        return;
    ++m_column;
    if (IsValidValue(value)) {
        wchar_t text[64];
        const int n = std::swprintf(text, 64, L"%.6lf", value);
        AddText({text, static_cast<size_t>(std::max(n, 0))});
        // The limits themselves are still in range: with 0 to 10, a value of 10 passes and 10.5
        // marks the column.
        if (item.rangeCheck && (value < item.lower || value > item.upper)) {
            MarkAbnormal();
            m_inRange = false;
        }
        if (m_frame == 0)
            m_suffixes[m_column] = UnitSuffix(item.unit);
    } else {
        AddText(kNoValue);
        // For a range-checked item a missing value counts as a failed check, so the frame is not
        // listed as normal.
        if (item.rangeCheck) {
            MarkAbnormal();
            m_inRange = false;
        }
    }
}

// Passes NAN for the items at positions first to first + count - 1, which takes AddCell down its
// no-value path: shown items still get their column, their dashes and their range mark.
void CDataFilterBase::AddMissingCells(int category, IQw75ItemConfig::List list, size_t entry, size_t first,
                                      size_t count)
{
    for (size_t i = first; i < first + count; ++i) {
        Qw75ConfigItem item;
        if (m_config->GetItem(category, list, entry, i, item))
            AddCell(item, NAN);
    }
}

// The row counts within the view: 0 is all frames, 1 the abnormal ones, 2 the normal ones. If the
// abnormal frames are 4 and 9, row 1 of view 1 is frame 9, and its column 0 reads "10". For an
// unknown view or a position outside the rows, out is left as it was.
void CDataFilterBase::GetCellText(int view, int column, unsigned row, std::wstring& out) const
{
    size_t frame = 0;
    if (view == 0) {
        frame = row;
    } else if (view == 1) {
        if (row >= m_abnormal.size())
            return;
        frame = static_cast<size_t>(m_abnormal[row].frame);
    } else if (view == 2) {
        if (row >= m_normal.size())
            return;
        frame = static_cast<size_t>(m_normal[row]);
    } else {
        return;
    }
    if (frame >= m_rows.size() || column < 0)
        return;
    if (column == 0) {
        out = std::to_wstring(frame + 1);
        return;
    }
    const ReportRow cells = m_rows[frame];
    // Column 0 is computed and not stored, so stored cell 0, the time, is column 1.
    if (static_cast<size_t>(column - 1) < cells.size())
        out = cells.Text(static_cast<size_t>(column - 1));
}

// Drops the results but keeps the configuration pointer; Init has to size the rows again before
// more frames are added.
void CDataFilterBase::Reset()
{
    m_rows.Clear();
    m_abnormal.clear();
    m_normal.clear();
    m_cpf.clear();
    m_container.Reset();
    m_suffixes.clear();
}

// ---- CNormalDataFilter

CNormalDataFilter::CNormalDataFilter() : m_update(MakeReportUpdateData())
{
    // This one item is reused for every step and frame: select steps set its index, cell steps its
    // function and perhaps its order, and whatever a step leaves behind is what the next one
    // starts from.
    m_item.function = 0;
    m_item.index = 0;
}

bool CNormalDataFilter::Init(unsigned frameCount, const IQwInfo* info, const IQw75ItemConfig* config)
{
    CDataFilterBase::Init(frameCount, info, config);
    m_plan.clear();
    if (!info)
        return false;
    m_info = info;
    // The order matters: the low-signal masks and the wiring groups are built from the element
    // count, and Plan needs both that count and the groups.
    RecordedCounts(*info, m_elements, m_motors);
    InitElementMasks(m_update, static_cast<int>(m_elements));
    BuildSigmaGroups(*info, m_update, m_elements);
    m_container.SetLimits(Qw75FrameLimitsFor(*info));
    if (config)
        Plan();
    return true;
}

// Adds a step that selects the index, then one step per shown item. The select step is added even
// when no item is shown, which Plan relies on for the ordered harmonics.
void CNormalDataFilter::PlanEntry(int category, IQw75ItemConfig::List list, size_t entry, int32_t index,
                                  const int32_t* functions, size_t count)
{
    if (index != kNoOrder)
        m_plan.push_back({true, index, 0, 0, {}});
    Qw75ConfigItem item;
    for (size_t i = 0; i < count; ++i)
        if (m_config->GetItem(category, list, entry, i, item) && item.shown)
            m_plan.push_back({false, 0, functions[i], kNoOrder, item});
}

// Flattens the configuration into a list of steps once, so that AddFrame need not query it for
// each frame. The order of the steps is the order of the cells in a row.
void CNormalDataFilter::Plan()
{
    using List = IQw75ItemConfig::List;
    int categories[5];
    for (size_t c = 0; c < 5; ++c)
        categories[c] = m_config->FindCategory(kNormalCategories[c]);
    const int normal = categories[0], harmonic = categories[1], motor = categories[2];
    const auto groups = static_cast<uint32_t>(m_update.groups.size());
    std::vector<uint32_t> elements;
    // Elements that are not installed get no steps, and the others keep their numbers: with 0 and
    // 2 installed, the steps select 0 and 2.
    for (uint32_t e = 0; e < m_elements; ++e)
        if (detail::IsInstalled(m_info->GetElementInfo(static_cast<int>(e))))
            elements.push_back(e);

    for (uint32_t e : elements)
        PlanEntry(normal, List::Channel, e, static_cast<int32_t>(e), kNormalChannel,
                  std::size(kNormalChannel));
    // Wiring groups are indexed after the recorded elements: with four elements, group 1 has index
    // 5.
    for (uint32_t g = 0; g < groups; ++g)
        PlanEntry(normal, List::Group, g, static_cast<int32_t>(m_elements + g), kNormalGroup,
                  std::size(kNormalGroup));
    const std::span<const int32_t> orders = m_config->SelectedOrders();
    Qw75ConfigItem item;
    for (uint32_t e : elements) {
        PlanEntry(harmonic, List::Channel, e, static_cast<int32_t>(e), kHarmonicPlain,
                  std::size(kHarmonicPlain));
        // One item gives a cell for each selected order, so three orders make three neighbouring
        // columns. No select step is needed, as the PlanEntry call above has already selected the
        // element.
        for (size_t i = 0; i < std::size(kHarmonicOrdered); ++i) {
            if (!m_config->GetItem(harmonic, List::Channel, e, std::size(kHarmonicPlain) + i, item) ||
                !item.shown)
                continue;
            for (int32_t order : orders)
                m_plan.push_back({false, 0, kHarmonicOrdered[i], order, item});
        }
    }
    for (uint32_t g = 0; g < groups; ++g) {
        m_plan.push_back({true, static_cast<int32_t>(m_elements + g), 0, 0, {}});
        for (size_t i = 0; i < 24; ++i) {
            if (!m_config->GetItem(harmonic, List::Group, g, i, item) || !item.shown)
                continue;
            // Position 8 is in block 1 and gives kHarmonicGroup[2], function 16, as the total;
            // position 15 is in block 2 and gives kHarmonicGroup[9], function 127, at order 1.
            const size_t block = i / 6; // orders 1, -1, 1, -1 by block of six
            m_plan.push_back(
                {false, 0, kHarmonicGroup[(block >= 2 ? 6 : 0) + i % 6], block % 2 == 0 ? 1 : -1, item});
        }
    }
    for (uint32_t m = 0; m < m_motors; ++m)
        PlanEntry(motor, List::Channel, m, static_cast<int32_t>(m), kMotor, std::size(kMotor));
    // These functions belong to no element, so no index is selected and the item keeps the one it
    // has, as adjusted by InitQw75Item.
    PlanEntry(categories[3], List::Channel, 0, kNoOrder, kUserdef, std::size(kUserdef));
    int32_t userFunctions[20];
    // The twenty user functions have consecutive ids, 78 to 97.
    for (int32_t i = 0; i < 20; ++i)
        userFunctions[i] = 78 + i;
    PlanEntry(categories[4], List::Channel, 0, kNoOrder, userFunctions, std::size(userFunctions));
    // Looked up here once, which spares AddItemCell a catalogue search per cell. Select steps get
    // the flag too, but AddFrame does not read it for them.
    for (Step& step : m_plan) {
        const Qw75FunctionRow* row = FindQw75Function(step.function);
        step.total = !row || row->hasOrder == 0;
    }
}

void CNormalDataFilter::AddItemCell(int order, const Qw75ConfigItem& item, int32_t function, bool total)
{
    if (!item.shown)
        return;
    ++m_column;
    // May move the index into what the function accepts but leaves the order alone, so a step's
    // own order is set separately below.
    InitQw75Item(function, m_item);
    if (order != kNoOrder)
        m_item.order = order;
    std::optional<double> number;
    // The units go into the captions from the first frame alone.
    const Qw75ValueStatus status =
        m_frame == 0 ? GetQw75ItemValueText(m_frameContext, m_update, m_item, m_value, m_unit, number)
                     : GetQw75ItemValueText(m_frameContext, m_update, m_item, m_value, number);
    // An over-range reading is still compared with the limits; any other status counts as a
    // missing value and fails a range-checked item.
    if (status == kQw75Value || status == kQw75OverRange) {
        if (item.rangeCheck) {
            // The limits are in the item's unit: compare the value itself, not its prefixed text.
            const double v = number ? *number : GetQw75ItemValue(m_item, m_frameContext, m_update).value;
            if (v < item.lower || v > item.upper) {
                MarkAbnormal();
                m_inRange = false;
            }
        }
        if (m_frame == 0)
            m_suffixes[m_column] = UnitSuffix(std::wstring_view(m_unit));
    } else if (item.rangeCheck) {
        MarkAbnormal();
        m_inRange = false;
    }
    // The item text shows a function without orders as its total; the next item without an order of its
    // own reads the same.
    if (total)
        m_item.order = -1;
    // Added whatever the status, since m_column has already advanced for this cell.
    AddText(m_value);
}

void CNormalDataFilter::PrefetchElementRecords() const
{
    // The parse walked the frame's block heads only; the flags and cells then read a few values of every
    // element's status and value records, lines apart. Asking for all those lines at once lets the reads
    // from the recording overlap instead of waiting for them one by one.
    constexpr size_t kLine = 64;
    const auto prefetch = [](bytes::Bytes record, size_t limit) {
        // The limit is cut to the record's size, so no address past its end is asked for: a value
        // record of 100 bytes gives two lines, at 0 and 64, and one of 512 or more gives eight.
        const size_t size = std::min(record.size(), limit);
        for (size_t at = 0; at < size; at += kLine)
            __builtin_prefetch(record.data() + at);
    };
    for (uint32_t e = 0; e < m_elements; ++e) {
        if (m_frameContext.status)
            prefetch(m_frameContext.status->GetElementStatus(e), kLine);
        if (m_frameContext.normal)
            prefetch(m_frameContext.normal->GetElementValues(e), 512);
    }
}

void CNormalDataFilter::AddFrame(int frame, const Qw75RecordRef* record)
{
    if (!BeginFrame(frame, record, m_info))
        return;
    // The context is made from the container just parsed, so it must follow BeginFrame, and the
    // low-signal masks must be brought up to this frame before the first cell is formatted with
    // them.
    m_frameContext = MakeQw75FrameContext(m_container, m_info);
    PrefetchElementRecords();
    UpdateLowSignalMasks(m_container, m_item, m_info, &m_update);
    for (const Step& step : m_plan) {
        // The index set here holds for the cell steps that follow, up to the next select step,
        // unless a function's index rule moves it.
        if (step.select)
            m_item.index = step.index;
        else
            AddItemCell(step.order, step.item, step.function, step.total);
    }
    EndFrame();
}

// ---- The small filters

bool CSmallDataFilter::Init(unsigned frameCount, const IQwInfo* info, const IQw75ItemConfig* config)
{
    CDataFilterBase::Init(frameCount, info, config);
    if (!info)
        return false;
    m_info = info;
    RecordedCounts(*info, m_elements, m_motors);
    // Built only to learn the number of wiring groups and then dropped; these filters keep no
    // update data.
    Qw75UpdateData groups;
    BuildSigmaGroups(*info, groups, m_elements);
    m_groups = static_cast<uint32_t>(groups.groups.size());
    m_container.SetLimits(Qw75FrameLimitsFor(*info));
    return true;
}

// Null means either that the frame could not be opened or that it has no block of this class.
// Callers cast the result without a check, so the class number they pass must belong to the type
// they cast to.
CQwData* CSmallDataFilter::FrameData(int frame, const Qw75RecordRef* record, int dataClass)
{
    if (!BeginFrame(frame, record, m_info))
        return nullptr;
    return m_container.GetData(dataClass);
}

// Position i picks both the configured item and its double, at byte 8 * (i + shift): item 2 with
// shift 1 reads byte 24. Positions without a configured item are skipped, with no cell.
void CSmallDataFilter::AddValues(int category, IQw75ItemConfig::List list, size_t entry, size_t first,
                                 size_t count, bytes::Bytes values, size_t shift)
{
    Qw75ConfigItem item;
    for (size_t i = first; i < first + count; ++i) {
        if (!m_config->GetItem(category, list, entry, i, item))
            continue;
        // A value the block does not hold reads as no value.
        const double v = bytes::readAt<double>(values, 8 * (i + shift)).value_or(NAN);
        AddCell(item, v);
    }
}

void CCycleDataFilter::AddFrame(int frame, const Qw75RecordRef* record)
{
    auto* data = static_cast<CQwCycleData*>(FrameData(frame, record, 6));
    if (!data)
        return;
    using List = IQw75ItemConfig::List;
    const int normal = m_config->FindCategory("CycleNormal"), motor = m_config->FindCategory("CycleMotor");
    for (uint32_t e = 0; e < m_elements; ++e)
        if (m_config->EntryShown(normal, List::Channel, e))
            AddValues(normal, List::Channel, e, 0, 12, data->GetCycleValues(e));
    for (uint32_t g = 0; g < m_groups; ++g)
        if (m_config->EntryShown(normal, List::Group, g))
            AddValues(normal, List::Group, g, 0, 6, data->GetCycleValuesEx(g));
    // Motor channels have no entry check here; the shown flag of each item decides in AddCell.
    for (uint32_t m = 0; m < m_motors; ++m)
        AddValues(motor, List::Channel, m, 0, 7, data->GetCycleMotorValues(m));
    EndFrame();
}

void CIECHarmDataFilter::AddFrame(int frame, const Qw75RecordRef* record)
{
    auto* data = static_cast<CQwIECHarmonicData*>(FrameData(frame, record, 5));
    if (!data)
        return;
    using List = IQw75ItemConfig::List;
    const std::span<const int32_t> orders = m_config->SelectedOrders();
    for (const char* name : {"SubGroup", "ISubGroup"}) {
        const int category = m_config->FindCategory(name);
        // The first letter tells the two passes apart, so a renamed category must keep it. Both
        // passes share the same layout and differ only in where the values and the order count
        // come from.
        const bool inter = name[0] == 'I';
        for (uint32_t e = 0; e < m_elements; ++e) {
            if (!m_config->EntryShown(category, List::Channel, e))
                continue;
            const bytes::Bytes values = inter ? data->GetISubGroupValues(e) : data->GetSubGroupValues(e);
            // The block gives no length of its own: an order past the orders it carries (or past the frame)
            // reads as no value, never past the frame.
            const uint32_t carried = inter ? data->GetISubGroupCount(e) : data->GetSubGroupCount(e);
            Qw75ConfigItem item;
            for (size_t k = 0; k < 4; ++k) {
                if (!m_config->GetItem(category, List::Channel, e, k, item))
                    continue;
                // The orders run inside the items, so the columns of one item stand together. An
                // order that is negative or not carried still gets a cell, which keeps the columns
                // equal from frame to frame.
                for (int32_t h : orders) {
                    double v = NAN;
                    // Each order holds four doubles, one per item: order 3, item 2 is at byte 8 *
                    // (4 * 3 + 2) = 112. The 64-bit product keeps a large order from wrapping back
                    // into the block.
                    if (h >= 0 && static_cast<uint32_t>(h) < carried)
                        v = bytes::readAt<double>(values, 8 * (4 * static_cast<uint64_t>(h) + k))
                                .value_or(NAN);
                    AddCell(item, v);
                }
            }
        }
    }
    const int stat = m_config->FindCategory("Stat"), inter = m_config->FindCategory("InterStat");
    for (uint32_t e = 0; e < m_elements; ++e)
        if (m_config->EntryShown(stat, List::Channel, e))
            AddValues(stat, List::Channel, e, 0, 9, data->GetStatValues(e));
    for (uint32_t e = 0; e < m_elements; ++e)
        if (m_config->EntryShown(inter, List::Channel, e))
            AddValues(inter, List::Channel, e, 0, 8, data->GetInterStatValues(e));
    EndFrame();
}

void CFlickerDataFiler::AddFrame(int frame, const Qw75RecordRef* record)
{
    auto* data = static_cast<CQwFlickerData*>(FrameData(frame, record, 7));
    if (!data)
        return;
    // The frame is listed once, at the first element with a nonzero count, and whether or not its
    // values pass their range checks.
    for (uint32_t e = 0; e < m_elements; ++e)
        if (data->GetCpfCount(e) != 0) {
            m_cpf.push_back(frame);
            break;
        }
    using List = IQw75ItemConfig::List;
    const int flicker = m_config->FindCategory("Flicker");
    // The shift of 1 passes over the first double of the block: item 0 reads byte 8 and item 6
    // byte 56.
    for (uint32_t e = 0; e < m_elements; ++e)
        if (m_config->EntryShown(flicker, List::Channel, e))
            AddValues(flicker, List::Channel, e, 0, 7, data->GetFlickerValues(e), 1);
    EndFrame();
}

// Scales to mHz first and then divides by 1000 up to three times, once per step in kUnits. For
// 1500 Hz that is 1500000, 1500, 1.5 and so "1.500 KHz"; 0.05 Hz stays at "50.000 mHz".
std::wstring FormatFrequency(double f)
{
    if (std::fabs(f) < 1e-6)
        return L"0.000Hz";
    f = std::clamp(f, -9.999e12, 9.999e12) * 1000.0;
    int divisions = 0;
    // Three divisions reach the last unit. A larger value stays at 1000 or more and takes the
    // exponent form: 5e9 Hz reads "5.000e+03 MHz".
    while (std::fabs(f) >= 1000.0 && divisions < 3) {
        f /= 1000.0;
        ++divisions;
    }
    static constexpr const wchar_t* kUnits[] = {L"mHz", L"Hz", L"KHz", L"MHz"};
    wchar_t text[64];
    const double a = std::fabs(f);
    std::swprintf(text, 64, a > 0.001 && a < 1000.0 ? L"%.3f %ls" : L"%.3e %ls", f, kUnits[divisions]);
    return text;
}

// The columns alternate between value and frequency: an odd number is a frequency column, named
// "Freq" and reported as false, and an even one has no suffix.
bool CFftDataFilter::FormatOrderSuffix(std::wstring& out, int order) const
{
    if (order % 2 != 0) {
        out = L"Freq";
        return false;
    }
    out.clear();
    return true;
}

void CFftDataFilter::AddPeakCells(const Qw75ConfigItem& item, const records::Array<float>& spectrum,
                                  uint32_t points)
{
    if (!item.shown)
        return;
    // A spectrum shorter than its point count gives the lines it holds.
    const size_t n = std::min<size_t>(points, spectrum.size());
    // The line number travels with its value, because sorting loses the position and the frequency
    // is worked out from it.
    std::vector<std::pair<uint32_t, float>> lines;
    lines.reserve(n);
    for (size_t j = 0; j < n; ++j)
        lines.emplace_back(static_cast<uint32_t>(j), spectrum.value(j));
    const size_t peaks = std::min<size_t>(n, kFftPeaks);
    // A line that is no number ranks below every number (compared as it stands it would hold any place
    // and keep a real peak out of the ten).
    std::partial_sort(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(peaks), lines.end(),
                      [](const auto& a, const auto& b) {
                          // A plain comparison would also break the strict ordering
                          // std::partial_sort requires, as NaN compares false with everything. Two
                          // NaNs count as equal here.
                          return !std::isnan(a.second) && (std::isnan(b.second) || a.second > b.second);
                      });
    const IQwInfo::Bytes measure = m_info->GetMeasureInfo();
    const uint32_t fftPoints = bytes::readAt<uint32_t>(measure, 20).value_or(0);
    const uint32_t rate = bytes::readAt<uint32_t>(measure, 24).value_or(0);
    const double step = fftPoints == 0 ? 1.0 : static_cast<double>(rate) / fftPoints;
    for (size_t p = 0; p < peaks; ++p) {
        double value = lines[p].second;
        // The value column comes first, and its range mark and suffix must be set before the
        // second increment below moves on to the frequency column.
        ++m_column;
        std::wstring_view cell = kNoValue;
        wchar_t text[64];
        const bool valid = IsValidValue(value);
        wchar_t suffix[32];
        std::swprintf(suffix, 32, L"-Max%d", static_cast<int>(p + 1));
        if (valid) {
            const int n = std::swprintf(text, 64, L"%.6lf", value);
            cell = {text, static_cast<size_t>(std::max(n, 0))};
            if (item.rangeCheck && (value < item.lower || value > item.upper)) {
                MarkAbnormal();
                m_inRange = false;
            }
            if (m_frame == 0)
                m_suffixes[m_column] = suffix + UnitSuffix(item.unit);
        } else if (item.rangeCheck) {
            MarkAbnormal();
            m_inRange = false;
        }
        ++m_column;
        if (valid && m_frame == 0)
            m_suffixes[m_column] = suffix;
        AddText(cell);
        AddText(FormatFrequency(lines[p].first * step));
    }
    // With fewer than kFftPeaks lines, the remaining pairs are filled in, so each spectrum takes
    // the same number of columns.
    AddMissingPeaks(item, peaks);
}

void CFftDataFilter::AddMissingPeaks(const Qw75ConfigItem& item, size_t from)
{
    if (!item.shown)
        return;
    // The table gives every shown item ten value and frequency columns: lines a spectrum lacks (all of
    // them when the frame has no spectrum for it) read as no value, so the cells after them stay under
    // their own captions.
    for (size_t p = from; p < kFftPeaks; ++p) {
        // A range mark goes on the value column alone, hence between the two increments.
        ++m_column;
        if (item.rangeCheck) {
            MarkAbnormal();
            m_inRange = false;
        }
        ++m_column;
        AddText(kNoValue);
        AddText(kNoValue);
    }
}

void CFftDataFilter::AddFrame(int frame, const Qw75RecordRef* record)
{
    auto* data = static_cast<CQwFFTData*>(FrameData(frame, record, 4));
    if (!data)
        return;
    using List = IQw75ItemConfig::List;
    const int category = m_config->FindCategory("FFTNormal");
    Qw75ConfigItem item;
    for (uint32_t e = 0; e < m_elements; ++e) {
        if (!m_config->EntryShown(category, List::Channel, e))
            continue;
        const uint32_t n = data->GetElementPointCount(e);
        for (uint32_t k = 0; k < 4; ++k) {
            if (!m_config->GetItem(category, List::Channel, e, k, item))
                continue;
            const records::Array<float> spectrum =
                n == 0 ? records::Array<float>() : data->GetElementSpectrum(e, k);
            // An absent or empty spectrum still has to fill its columns, or the items after it
            // would move left.
            if (spectrum.empty())
                AddMissingPeaks(item, 0);
            else
                AddPeakCells(item, spectrum, n);
        }
    }
    // Groups come after all elements and have two spectra each, where an element has four.
    for (uint32_t g = 0; g < m_groups; ++g) {
        if (!m_config->EntryShown(category, List::Group, g))
            continue;
        const uint32_t n = data->GetGroupPointCount(g);
        for (uint32_t k = 0; k < 2; ++k) {
            if (!m_config->GetItem(category, List::Group, g, k, item))
                continue;
            const records::Array<float> spectrum =
                n == 0 ? records::Array<float>() : data->GetGroupSpectrum(g, k);
            if (spectrum.empty())
                AddMissingPeaks(item, 0);
            else
                AddPeakCells(item, spectrum, n);
        }
    }
    EndFrame();
}

// The data kind is not the block class the filters pass to FrameData: kind 2 reads class 5, kind 3
// class 6 and kind 5 class 7. An unknown kind gives null, which the caller must check; otherwise
// the caller owns the filter and must call Init before adding frames.
std::unique_ptr<CDataFilterBase> CreateDataFilter(int dataKind)
{
    switch (dataKind) {
    case 1:
        return std::make_unique<CNormalDataFilter>();
    case 2:
        return std::make_unique<CIECHarmDataFilter>();
    case 3:
        return std::make_unique<CCycleDataFilter>();
    case 4:
        return std::make_unique<CFftDataFilter>();
    case 5:
        return std::make_unique<CFlickerDataFiler>();
    default:
        return nullptr;
    }
}

} // namespace data
