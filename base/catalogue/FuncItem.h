#pragma once

#include "base/catalogue/FuncCatalogue.h"

#include <cstdint>
#include <string>

class QW_DATA_HDR;
class QW_DATA;
class QW_DATA_EX;
class QwInfo;
struct UPDATE_DATA_EX;

// Value status of GetValue, and the basis of the result of GetItemContents.
enum ITEM_STATUS : int {
    ITEM_OK = 0,             // valid value
    ITEM_NOT_APPLICABLE = 1, // no such element, card absent, wrong element kind, order not allowed
    ITEM_NO_DATA = 2,        // nothing for this item in the current update: "------"
    ITEM_OVER_RANGE = 3,     // over range; the number is still produced
    ITEM_OVERFLOW = 4,       // number too large: "-OF-"
    ITEM_INVALID = 5,        // value invalid: "Error"
    ITEM_UNDER_RANGE = 6,    // under range: shown as zero with the value's sign
};

// One selection of the measurement-function catalogue (function, element, order) together with the
// element layout it is read against: element numbers 0 .. c-1 are input elements, c .. c+g-1 the sigma
// groups A, B, C. An object belongs to one user (a view, a report, a test) and is used on its thread; it
// is reused for every value of every update.
class ORVIX_EXPORT FuncItem {
public:
    FuncItem();
    ~FuncItem();
    FuncItem(const FuncItem&) = default;
    FuncItem& operator=(const FuncItem&) = default;

    // Selects the function; a function for input elements only moves a group selection to the first
    // element, one for groups only moves an element selection to the first group.
    void SetFunction(int function);
    void SetElement(int element) { m_element = element; }
    void SetOrder(int order) { m_order = order; }
    int GetFunction() const { return m_function; }
    int GetElement() const { return m_element; }
    int GetOrder() const { return m_order; }

    // Element layout: c input elements followed by g groups. The short GetItemContents sets it from the
    // device information.
    void SetElementLayout(int elementCount, int groupCount);
    int GetElementCount() const { return m_elementCount; }
    int GetGroupCount() const { return m_groupCount; }
    int GetFirstGroup() const { return m_firstGroup; }
    bool IsInputElement(int element) const { return element >= m_firstElement && element <= m_lastElement; }
    bool IsGroup(int element) const { return element >= m_firstGroup && element <= m_lastGroup; }

    // Catalogue columns of a function number; an index outside 0 .. 150 gives an empty text.
    static std::wstring GetFunctionName(int function);
    static std::wstring GetFunctionFunName(int function);
    static std::wstring GetFunctionSI(int function);
    static std::wstring GetFunctionAlias(int function);
    // First row whose alias equals text without regard to case; 0 when none does.
    static int GetFunctionFromAlias(const std::wstring& text);
    static int HaveOrder(int function);
    static int HaveElement(int function);

    // "Element%d" ("单元%d" in Chinese) for an input element, "∑A" .. for a group, empty otherwise.
    std::wstring GetElementName(int element, bool chinese) const;
    // "%d" of element + 1 for an input element, "∑A" .. for a group, empty otherwise.
    std::wstring GetElementSymbol(int element) const;
    // Name of a harmonic PLL source code: "U1", "I1" .. "I7" for 0 .. 13, "ExtClk" for 255 (-1).
    static std::wstring GetPllSourceName(int code);

    static bool ItemValueOK(int status) { return status == ITEM_OK || status == ITEM_OVER_RANGE; }
    static bool ItemValueOverRange(int status) { return status == ITEM_OVER_RANGE; }

    // Reads one value out of the records of one update. The sample record is not read. Returns an
    // ITEM_STATUS; value is set whenever a number was found (also for statuses 3 and 6).
    int GetValue(const QW_DATA_HDR* header, const QW_DATA* sample, const QW_DATA_EX* extended,
                 const QwInfo* info, const UPDATE_DATA_EX* groups, int function, int element, int order,
                 double& value) const;
    int GetValue(const QW_DATA_HDR* header, const QW_DATA* sample, const QW_DATA_EX* extended,
                 const QwInfo* info, const UPDATE_DATA_EX* groups, double& value) const;

    // Caption, number text and unit of the selected item. Sets the layout from the device information,
    // then returns name with the element and order texts appended and unit with its prefix in front.
    int GetItemContents(const QW_DATA_HDR* header, const QW_DATA* sample, const QW_DATA_EX* extended,
                        const QwInfo* info, const UPDATE_DATA_EX* groups, std::wstring& name,
                        std::wstring& value, std::wstring& unit);
    // The parts separately, for an explicit function, element and order, against the current layout.
    int GetItemContents(const QW_DATA_HDR* header, const QW_DATA* sample, const QW_DATA_EX* extended,
                        const QwInfo* info, const UPDATE_DATA_EX* groups, int function, int element,
                        int order, std::wstring& name, std::wstring& value, std::wstring& unit,
                        std::wstring& elementText, std::wstring& prefix, std::wstring& orderText) const;
    // The number text and its SI prefix alone, as the call above gives them: for a caller that shows
    // many updates of one item and has taken its caption and unit once.
    int GetItemValue(const QW_DATA_HDR* header, const QW_DATA* sample, const QW_DATA_EX* extended,
                     const QwInfo* info, const UPDATE_DATA_EX* groups, int function, int element, int order,
                     std::wstring& value, std::wstring& prefix) const;
    // Caption parts of an item: display name, unit, element text and order text.
    void GetItemInfo(const QwInfo* info, const UPDATE_DATA_EX* groups, int function, int element, int order,
                     std::wstring& name, std::wstring& unit, std::wstring& elementText,
                     std::wstring& orderText) const;

    // Recomputes the under-range flags of groups for the update; nothing happens when a record is missing.
    static void UpdateUIRangeUnder(const QW_DATA_HDR* header, const QW_DATA_EX* extended, const QwInfo* info,
                                   UPDATE_DATA_EX* groups);

    // Voltage, current and power range of an element, or the largest among a group's members (starting
    // from the value passed in).
    void GetVRange(const QW_DATA_HDR* header, const UPDATE_DATA_EX* groups, int element, double& range) const;
    void GetCRange(const QW_DATA_HDR* header, const UPDATE_DATA_EX* groups, int element, double& range) const;
    void GetPRange(const QW_DATA_HDR* header, const UPDATE_DATA_EX* groups, int element, double& range) const;

    // Sets kind to the catalogue's format kind of function; the range-driven kinds become a digit kind for
    // the element's range, scaling value and setting prefix as the range calls for.
    void GetDataFormat(const QW_DATA_HDR* header, const QwInfo* info, const UPDATE_DATA_EX* groups,
                       DATA_FORMAT& kind, int function, int element, std::wstring& prefix,
                       double& value) const;

    // Scales value with the prefixes "k", "M", "G" or "m"; false (value unchanged, no prefix) when it is
    // too large.
    static bool SIConversion(double value, double& scaled, std::wstring& prefix);

private:
    void UpdateLayout();
    // The value part of GetItemContents; numberShown tells whether a number (not a mark) is the text.
    int ValueText(const QW_DATA_HDR* header, const QW_DATA* sample, const QW_DATA_EX* extended,
                  const QwInfo* info, const UPDATE_DATA_EX* groups, int function, int element, int order,
                  std::wstring& value, std::wstring& prefix, bool& numberShown) const;

    int32_t m_function = 0;
    int32_t m_element = 0;
    int32_t m_order = -1;
    bool m_layoutValid = false;
    int32_t m_elementCount = 7;
    int32_t m_groupCount = 3;
    int32_t m_firstElement = 0;
    int32_t m_lastElement = 6;
    int32_t m_firstGroup = 7;
    int32_t m_lastGroup = 9;
};
