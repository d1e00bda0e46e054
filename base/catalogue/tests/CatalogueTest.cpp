/*
 * Checks the parts of the function catalogue that need no measured values: alias lookup, the text
 * and format columns of chosen rows, and the names of elements, groups and PLL sources. It also
 * checks how a FuncItem keeps its function and element consistent. Elements and groups share one
 * number range: with n elements and g groups, 0 to n-1 are elements and n to n+g-1 are groups, so
 * a number means nothing until the layout is known. One case pushes the counts of a QwInfo to
 * extremes to test that arithmetic.
 */
#include "base/catalogue/FuncItem.h"

#include "base/records/QwInfo.h"

#include <gtest/gtest.h>

namespace {

TEST(Catalogue, AliasLookupIgnoresCaseAndFallsBackToNone)
{
    struct Case {
        const wchar_t* alias;
        int function;
    };
    // The whole alias has to match, apart from case: "Urm" stops one letter short of an alias and
    // "Urmsx" runs one letter past it, and both give 0. Since 0 is also the number of NONE, the
    // result alone does not tell an unknown alias from that one.
    const Case cases[] = {
        {L"urms", 1}, {L"TORQUE", 74},      {L"xyz", 0},       {L"", 0},
        {L"Pnrm", 9}, {L"lambdanrm", 12},   {L"PHI_U1I3", 72}, {L"F20", 97},
        {L"UFF", 98}, {L"dlambda3", 150},   {L"Urm", 0},       {L"Urmsx", 0},
        {L"NONE", 0}, {L"efficiency", 140},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FuncItem::GetFunctionFromAlias(c.alias), c.function) << c.function;
    }
}

TEST(Catalogue, ColumnsOfSingledOutRowsAndOutOfRangeIndices)
{
    EXPECT_EQ(FuncItem::GetFunctionName(151), L"");
    EXPECT_EQ(FuncItem::GetFunctionName(-1), L"");
    EXPECT_EQ(FuncItem::GetFunctionAlias(151), L"");
    // These rows have an alias but blank captions, so an empty name does not prove that a function
    // number is out of range.
    for (int f : {98, 99, 100, 101, 102, 105, 106}) {
        EXPECT_EQ(FuncItem::GetFunctionName(f), L"") << f;
        EXPECT_EQ(FuncItem::GetFunctionFunName(f), L"") << f;
        EXPECT_NE(FuncItem::GetFunctionAlias(f), L"") << f;
    }
    EXPECT_EQ(FuncItem::GetFunctionName(12), L"λ");
    EXPECT_EQ(FuncItem::GetFunctionFunName(14), L"U()");
    EXPECT_EQ(FuncItem::GetFunctionSI(25), L"Ω");
    EXPECT_EQ(FuncItem::GetFunctionSI(13), L"°");
    EXPECT_EQ(FuncItem::GetFunctionName(143), L"ηMPPTS");
    EXPECT_EQ(FuncItem::GetFunctionSI(137), L"V/Rpm");
    EXPECT_EQ(FuncItem::GetFunctionAlias(74), L"TORQue");
    EXPECT_EQ(FuncItem::HaveOrder(19), 1);
    EXPECT_EQ(FuncItem::HaveOrder(23), 0);
    EXPECT_EQ(FuncItem::HaveOrder(151), 0);
    EXPECT_EQ(FuncItem::HaveElement(64), ELEMENT_GROUP_ONLY);
    EXPECT_EQ(FuncItem::HaveElement(23), ELEMENT_INPUT_ONLY);
    EXPECT_EQ(FuncItem::HaveElement(58), ELEMENT_NONE);
    // Rows whose format kind the formatting rules single out.
    EXPECT_EQ(GetFuncCatalogueRow(0)->format, DATA_FORMAT_4DEC_LIMIT);
    EXPECT_EQ(GetFuncCatalogueRow(1)->format, DATA_FORMAT_VRANGE);
    EXPECT_EQ(GetFuncCatalogueRow(2)->format, DATA_FORMAT_CRANGE);
    EXPECT_EQ(GetFuncCatalogueRow(9)->format, DATA_FORMAT_PRANGE);
    EXPECT_EQ(GetFuncCatalogueRow(50)->format, DATA_FORMAT_SI);
    EXPECT_EQ(GetFuncCatalogueRow(12)->format, DATA_FORMAT_5DEC);
    EXPECT_EQ(GetFuncCatalogueRow(73)->format, DATA_FORMAT_4DEC);
    EXPECT_EQ(GetFuncCatalogueRow(108)->format, DATA_FORMAT_3DEC);
    EXPECT_EQ(GetFuncCatalogueRow(151), nullptr);
}

TEST(Catalogue, SetFunctionMovesTheElementToAKindTheFunctionAccepts)
{
    FuncItem item;
    // With 4 elements and 2 groups, 4 and 5 are the groups. SetFunction moves a misfit to the
    // first number of the accepted kind: element 2 becomes group 4, and group 5 becomes element 0.
    // SetElement makes no such correction, which is why 5 survives being set while function 23 is
    // still selected.
    item.SetElementLayout(4, 2);
    item.SetElement(2);
    item.SetFunction(64); // groups only
    EXPECT_EQ(item.GetElement(), 4);
    item.SetElement(5);
    item.SetFunction(23); // elements only
    EXPECT_EQ(item.GetElement(), 0);
    item.SetElement(5);
    item.SetFunction(1); // either kind
    EXPECT_EQ(item.GetElement(), 5);
    item.SetElement(9); // neither an element nor a group of this layout: left alone
    item.SetFunction(64);
    EXPECT_EQ(item.GetElement(), 9);
}

TEST(Catalogue, ConstructionAndCopy)
{
    FuncItem item;
    EXPECT_EQ(item.GetFunction(), 0);
    EXPECT_EQ(item.GetElement(), 0);
    EXPECT_EQ(item.GetOrder(), -1);
    EXPECT_EQ(item.GetElementCount(), 7);
    EXPECT_EQ(item.GetGroupCount(), 3);
    EXPECT_EQ(item.GetElementSymbol(9), L"∑C");
    EXPECT_EQ(item.GetElementSymbol(10), L"");
    item.SetElementLayout(4, 2);
    item.SetFunction(16);
    item.SetElement(3);
    item.SetOrder(5);
    FuncItem copy;
    copy = item;
    EXPECT_EQ(copy.GetFunction(), 16);
    EXPECT_EQ(copy.GetElement(), 3);
    EXPECT_EQ(copy.GetOrder(), 5);
    // The assignment carries the layout as well: under the initial 7 elements, number 4 would be a
    // single element and not the first group.
    EXPECT_EQ(copy.GetElementSymbol(4), L"∑A");
}

TEST(Catalogue, ElementNamesAndSymbols)
{
    FuncItem item;
    item.SetElementLayout(4, 2);
    struct Case {
        int element;
        const wchar_t* symbol;
        const wchar_t* english;
        const wchar_t* chinese;
    };
    const Case cases[] = {
        {0, L"1", L"Element1", L"单元1"},
        {3, L"4", L"Element4", L"单元4"},
        {4, L"∑A", L"∑A", L"∑A"},
        {5, L"∑B", L"∑B", L"∑B"},
        {6, L"", L"", L""},
        {-1, L"", L"", L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(item.GetElementSymbol(c.element), c.symbol) << c.element;
        EXPECT_EQ(item.GetElementName(c.element, false), c.english) << c.element;
        EXPECT_EQ(item.GetElementName(c.element, true), c.chinese) << c.element;
    }
}

TEST(Catalogue, CountsFromOutsideAreBoundedBeforeTheRangeArithmetic)
{
    // A record whose counts an instrument or a file set near 2^31 (or past it) must not overflow the
    // element and group ranges.
    QwInfo info = *QwInfo::Create(4, 2);
    // The first two pairs fit an int one by one, but their sum does not: 0x7FFFFFFF + 5 passes the
    // largest int. The last pair turns into -16 when it is cast to int further down.
    const uint32_t counts[][2] = {{0x7FFFFFFFu, 5}, {4, 0x7FFFFFFFu}, {0xFFFFFFF0u, 0xFFFFFFF0u}};
    for (const auto& c : counts) {
        info.set(qwinfo::channel, c[0]);
        info.set(qwinfo::max_element_group, c[1]);
        FuncItem item;
        item.SetFunction(1);
        std::wstring name, value, unit;
        item.GetItemContents(nullptr, nullptr, nullptr, &info, nullptr, name, value, unit);
        item.SetElementLayout(static_cast<int>(c[0]), static_cast<int>(c[1]));
        EXPECT_EQ(item.GetElementSymbol(-1), L"");
    }
}

TEST(Catalogue, PllSourceNames)
{
    // Sources alternate voltage and current, two for each element: index 13 gives element 13 / 2 +
    // 1 = 7 and, being odd, the current. The external clock is accepted both as 255 and as -1, the
    // same byte read unsigned and signed.
    EXPECT_EQ(FuncItem::GetPllSourceName(0), L"U1");
    EXPECT_EQ(FuncItem::GetPllSourceName(1), L"I1");
    EXPECT_EQ(FuncItem::GetPllSourceName(2), L"U2");
    EXPECT_EQ(FuncItem::GetPllSourceName(13), L"I7");
    EXPECT_EQ(FuncItem::GetPllSourceName(255), L"ExtClk");
    EXPECT_EQ(FuncItem::GetPllSourceName(-1), L"ExtClk");
    EXPECT_EQ(FuncItem::GetPllSourceName(14), L"");
    EXPECT_EQ(FuncItem::GetPllSourceName(254), L"");
}

} // namespace
