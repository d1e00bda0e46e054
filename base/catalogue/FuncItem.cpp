/*
 * Looks up catalogue texts by function number and turns element numbers into names and symbols
 * against the layout an object holds. SetElementLayout takes the counts and UpdateLayout derives
 * the range limits from them; SetFunction and the element name methods judge a number by those
 * limits, so the layout has to be in place first. The static lookups use no object state and
 * answer an unknown function number with an empty text or a neutral value.
 */
#include "base/catalogue/FuncItem.h"

#include "base/StringFunctions.h"
#include "base/catalogue/InfoAccess.h"
#include "base/catalogue/ValueText.h"

#include <algorithm>

#include <string>

namespace {

// The column is passed as a pointer to member, so one null check serves all four text columns.
std::wstring Column(int function, const wchar_t* FuncCatalogueRow::*column)
{
    const FuncCatalogueRow* row = GetFuncCatalogueRow(function);
    return row != nullptr ? std::wstring(row->*column) : std::wstring();
}

} // namespace

FuncItem::FuncItem()
{
    UpdateLayout();
}

FuncItem::~FuncItem() = default;

void FuncItem::SetFunction(int function)
{
    m_function = function;
    // A number outside the catalogue gives ELEMENT_NONE here and leaves the element selection
    // alone.
    const int type = HaveElement(function);
    if (type == ELEMENT_INPUT_ONLY && IsGroup(m_element)) {
        m_element = m_firstElement;
    } else if (type == ELEMENT_GROUP_ONLY && IsInputElement(m_element)) {
        m_element = m_firstGroup;
    }
}

void FuncItem::SetElementLayout(int elementCount, int groupCount)
{
    // The counts come from an instrument or a file: bounded, the element and group ranges below cannot
    // overflow.
    elementCount = std::clamp(elementCount, 0, static_cast<int>(catalogue::kMaxInfoCount));
    groupCount = std::clamp(groupCount, 0, static_cast<int>(catalogue::kMaxInfoCount));
    if (m_layoutValid && elementCount == m_elementCount && groupCount == m_groupCount) {
        return;
    }
    m_elementCount = elementCount;
    m_groupCount = groupCount;
    UpdateLayout();
}

void FuncItem::UpdateLayout()
{
    m_firstElement = 0;
    // Both ends are inclusive: 3 elements and 1 group give elements 0 to 2 and group 3 to 3. A
    // count of 0 puts last below first, so no number matches.
    m_lastElement = m_firstElement + m_elementCount - 1;
    m_firstGroup = m_firstElement + m_elementCount;
    m_lastGroup = m_firstGroup + m_groupCount - 1;
    m_layoutValid = true;
}

std::wstring FuncItem::GetFunctionName(int function)
{
    return Column(function, &FuncCatalogueRow::name);
}

std::wstring FuncItem::GetFunctionFunName(int function)
{
    return Column(function, &FuncCatalogueRow::funName);
}

std::wstring FuncItem::GetFunctionSI(int function)
{
    return Column(function, &FuncCatalogueRow::unit);
}

std::wstring FuncItem::GetFunctionAlias(int function)
{
    return Column(function, &FuncCatalogueRow::alias);
}

int FuncItem::GetFunctionFromAlias(const std::wstring& text)
{
    const std::wstring wanted = Utility::toLowerW(text);
    for (int i = 0; i < kFuncCatalogueSize; ++i) {
        if (Utility::toLowerW(GetFuncCatalogueRow(i)->alias) == wanted) {
            return i;
        }
    }
    // 0 is also a valid function number, so the result alone does not tell a match on row 0 from
    // no match.
    return 0;
}

int FuncItem::HaveOrder(int function)
{
    const FuncCatalogueRow* row = GetFuncCatalogueRow(function);
    return row != nullptr ? row->hasOrder : 0;
}

int FuncItem::HaveElement(int function)
{
    const FuncCatalogueRow* row = GetFuncCatalogueRow(function);
    return row != nullptr ? row->element : ELEMENT_NONE;
}

std::wstring FuncItem::GetElementName(int element, bool chinese) const
{
    if (IsInputElement(element)) {
        return (chinese ? L"单元" : L"Element") + std::to_wstring(element + 1);
    }
    return GetElementSymbol(element);
}

std::wstring FuncItem::GetElementSymbol(int element) const
{
    if (IsInputElement(element)) {
        return std::to_wstring(element + 1);
    }
    if (IsGroup(element)) {
        // With 7 input elements, number 8 has offset 1 and gives ∑B.
        return std::wstring(L"∑") + static_cast<wchar_t>(L'A' + (element - m_firstGroup));
    }
    return std::wstring();
}

std::wstring FuncItem::GetPllSourceName(int code)
{
    if (code >= 0 && code <= 13) {
        return (code % 2 == 0 ? L"U" : L"I") + std::to_wstring(code / 2 + 1);
    }
    if (code == 255 || code == -1) {
        return L"ExtClk";
    }
    return std::wstring();
}

bool FuncItem::SIConversion(double value, double& scaled, std::wstring& prefix)
{
    return catalogue::SIConversion(value, scaled, prefix);
}
