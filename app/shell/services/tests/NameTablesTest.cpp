/*
 * Checks the prefix chosen for a model name: QW999 falls under QW, QW750 and QW46H keep their full
 * names, and an empty name gives QW.
 */
#include "app/shell/services/GlobalNameTables.h"

#include <gtest/gtest.h>

using namespace shell;

TEST(NameTables, FamilyPrefixes)
{
    struct {
        const wchar_t* model;
        const wchar_t* prefix;
    } cases[] = {
        {L"QW760", L"QW"},         {L"QW720", L"QW"},         {L"QW999", L"QW"},
        {L"QW720mini", L"QWmini"}, {L"QW760mini", L"QWmini"}, {L"QW750", L"QW750"},
        {L"QW46H", L"QW46H"},      {L"MXR900", L"MXR900"},    {L"", L"QW"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetFamilyPrefix(c.model), c.prefix) << c.model;
}
