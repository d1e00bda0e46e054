#pragma once

// Report-row filters: the frames of a QW750-series recording turned into the rows of a report's frame
// table, one row per frame (cell 0 the frame time, then one text cell per shown item of the item
// configuration, in the configuration's order), with the frames that hold a value outside its limits
// (and in which columns), the frames within all limits, and the unit suffixes of the column captions
// (taken from frame 0). One filter class per data kind; the view picks it, calls Init, feeds every frame
// in order (on its analysis worker) and then reads the tables. No lock: one thread at a time.

#include "data/CQwDataContainer.h"
#include "data/Qw75Catalogue.h"
#include "data/Qw75ItemConfig.h"
#include "data/Qw75ItemValue.h"
#include "data/Qw75MultiFileReader.h"
#include "data/Qw75ReportRows.h"
#include "data/Qw75UpdateData.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class IQwInfo;

namespace data {

// The report views' common value test: true for a finite value of magnitude at most 9.999e12; otherwise
// the value becomes 0 and the result is false.
bool IsValidValue(double& value);

// The update record a report's filters carry (groups and low-signal tables empty, units emptied on no
// value, data valid).
Qw75UpdateData MakeReportUpdateData();

// Sets both low-signal tables to five rows of elementCount clear flags.
void InitElementMasks(Qw75UpdateData& data, int elementCount);

struct AbnormalFrame {
    int frame = 0;
    std::vector<int> columns; // each once, in the order found
};

class CDataFilterBase {
public:
    CDataFilterBase() = default;
    virtual ~CDataFilterBase() = default;
    CDataFilterBase(const CDataFilterBase&) = delete;
    CDataFilterBase& operator=(const CDataFilterBase&) = delete;

    // Empties the tables, makes frameCount empty rows and keeps the configuration (not owned).
    virtual bool Init(unsigned frameCount, const IQwInfo* info, const IQw75ItemConfig* config);
    // Adds frame index's row from its record (frames 0, 1, 2 ... in order).
    virtual void AddFrame(int frame, const Qw75RecordRef* record) = 0;
    // The caption suffix of one selected order; false when it replaces the caption.
    virtual bool FormatOrderSuffix(std::wstring& out, int order) const;

    // View 0 all frames, 1 the abnormal frames, 2 the normal frames. Column 0 the 1-based frame number;
    // a row or column outside the tables leaves out unchanged.
    void GetCellText(int view, int column, unsigned row, std::wstring& out) const;
    const AbnormalFrame* FindAbnormalFrame(int frame) const;
    // Discards a cancelled analysis's rows and lists.
    void Reset();

    const std::vector<AbnormalFrame>& AbnormalFrames() const { return m_abnormal; }
    const std::vector<int>& NormalFrames() const { return m_normal; }
    const std::map<int, std::wstring>& HeaderSuffixes() const { return m_suffixes; }
    const std::vector<int>& CpfFrames() const { return m_cpf; }
    // The rows' cells, in UTF-8.
    const ReportRows& Rows() const { return m_rows; }

protected:
    // The common start of AddFrame: false (nothing more to add) without record, configuration or device
    // information, for a frame beyond the rows, or when the record does not parse (its row then holds
    // the time alone).
    bool BeginFrame(int frame, const Qw75RecordRef* record, const IQwInfo* info);
    // Ends a frame that added its cells: a frame still in range joins the normal list.
    void EndFrame();
    void MarkAbnormal();
    // One value cell of item: "%.6lf" of a valid value (checked against the limits) or "------".
    void AddCell(const Qw75ConfigItem& item, double value);
    // A shown item of an element or group whose block the frame lacks: "------", like an invalid value.
    void AddMissingCells(int category, IQw75ItemConfig::List list, size_t entry, size_t first, size_t count);
    // One cell of the frame being added.
    void AddText(std::wstring_view cell) { m_rows.Append(cell); }

    int m_column = 1;
    int m_frame = 0;
    bool m_inRange = true;
    const IQw75ItemConfig* m_config = nullptr;
    CQwDataContainer m_container;
    std::vector<AbnormalFrame> m_abnormal;
    std::vector<int> m_normal;
    ReportRows m_rows;
    std::vector<int> m_cpf;
    std::map<int, std::wstring> m_suffixes;
};

// Data kind 1: every catalogue item of the normal, harmonic, motor and user categories through the item
// texts of the live views.
class CNormalDataFilter : public CDataFilterBase {
public:
    CNormalDataFilter();
    bool Init(unsigned frameCount, const IQwInfo* info, const IQw75ItemConfig* config) override;
    void AddFrame(int frame, const Qw75RecordRef* record) override;

private:
    // One step of a row: select an element, group or motor (select), or add one shown item's cell. The
    // device information and the configuration stay for the whole analysis, so the steps are planned
    // once at Init; the item record carries from step to step as in one walk over the entries.
    struct Step {
        bool select = false;
        int32_t index = 0; // of a select step
        int32_t function = 0;
        int32_t order = 0;
        Qw75ConfigItem item;
        bool total = true; // the function has no orders (its item text shows the total)
    };
    void Plan();
    void PlanEntry(int category, IQw75ItemConfig::List list, size_t entry, int32_t index,
                   const int32_t* functions, size_t count);
    void AddItemCell(int order, const Qw75ConfigItem& item, int32_t function, bool total);
    void PrefetchElementRecords() const;

    Qw75ItemRecord m_item;
    const IQwInfo* m_info = nullptr;
    Qw75UpdateData m_update;
    uint32_t m_elements = 0;
    uint32_t m_motors = 0;
    std::vector<Step> m_plan;
    std::wstring m_value, m_unit;    // reused from cell to cell
    Qw75FrameContext m_frameContext; // of the frame being added
};

// The filters of the other data kinds read one data class of each frame; a frame without it adds no cells
// and joins neither list. An element or wiring group whose block the frame lacks adds "------" for each of
// its shown items (checked like an invalid value), so that the later cells stay under their columns.
class CSmallDataFilter : public CDataFilterBase {
public:
    bool Init(unsigned frameCount, const IQwInfo* info, const IQw75ItemConfig* config) override;

protected:
    // BeginFrame, then the frame's data of dataClass (null when it has none).
    CQwData* FrameData(int frame, const Qw75RecordRef* record, int dataClass);
    // Cells of items first.. of entry from the doubles of values (value index = item index + shift); an
    // empty view adds "------" for the shown items.
    void AddValues(int category, IQw75ItemConfig::List list, size_t entry, size_t first, size_t count,
                   bytes::Bytes values, size_t shift = 0);

    const IQwInfo* m_info = nullptr;
    uint32_t m_elements = 0;
    uint32_t m_motors = 0;
    // The recording's wiring groups: the group cells follow them (as the table's columns do), not the
    // group blocks one frame holds.
    uint32_t m_groups = 0;
};

// Data kind 3: the cycle-by-cycle results of every element, wiring group and motor channel.
class CCycleDataFilter : public CSmallDataFilter {
public:
    void AddFrame(int frame, const Qw75RecordRef* record) override;
};

// Data kind 2: the IEC harmonic sub-groups (one cell per selected order) and statistics of every element.
class CIECHarmDataFilter : public CSmallDataFilter {
public:
    void AddFrame(int frame, const Qw75RecordRef* record) override;
};

// Data kind 5: the flicker results of every element; frames with a CPF table are listed.
class CFlickerDataFiler : public CSmallDataFilter {
public:
    void AddFrame(int frame, const Qw75RecordRef* record) override;
};

// Data kind 4: the ten largest spectral lines of every element's and wiring group's spectra, each a value
// and a frequency cell; every shown item of a shown entry gives all twenty cells, "------" where the frame
// has fewer lines or no spectrum.
class CFftDataFilter : public CSmallDataFilter {
public:
    void AddFrame(int frame, const Qw75RecordRef* record) override;
    bool FormatOrderSuffix(std::wstring& out, int order) const override;

private:
    static constexpr size_t kFftPeaks = 10;
    void AddPeakCells(const Qw75ConfigItem& item, const records::Array<float>& spectrum, uint32_t points);
    // The value and frequency cells of lines from..9 that the item's spectrum does not have.
    void AddMissingPeaks(const Qw75ConfigItem& item, size_t from);
};

// The frequency text of the spectrum cells: "0.000Hz", or "%.3f %s" / "%.3e %s" in mHz, Hz, KHz or MHz.
std::wstring FormatFrequency(double hertz);

// The filter of a recording's data kind (1 to 5); null for another kind.
std::unique_ptr<CDataFilterBase> CreateDataFilter(int dataKind);

} // namespace data
