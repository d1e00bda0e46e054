/*
 * Ties device models to families and turns the entries of the plug-in tree files into view keys
 * and library paths. The family mask links the two tables: a model gives a mask, and the mask
 * selects the tree whose prefix starts the view keys.
 */
#include "app/shell/PluginTrees.h"

#include "base/TextConvert.h"
#include "compat/module/Module.h"

#include <array>
#include <sstream>

namespace shell {

const PluginTree kPluginTrees[4] = {
    {kFamilyAnalyser, L"QW", "dev/qw_dev_tree.xml"},
    {kFamilyPowerMeter, L"PM", "dev/pm_dev_tree.xml"},
    {kFamilyRecorder, L"MXR", "dev/mxr_dev_tree.xml"},
    {kFamilyQw750, L"QW750", "dev/qw750_dev_tree.xml"},
};

namespace {

struct ModelFamily {
    const wchar_t* model;
    int mask;
};
constexpr std::array kModelFamilies{
    ModelFamily{L"QW760", kFamilyAnalyser},  ModelFamily{L"QW760mini", kFamilyAnalyser},
    ModelFamily{L"QW720", kFamilyAnalyser},  ModelFamily{L"QW730", kFamilyAnalyser},
    ModelFamily{L"QW770", kFamilyAnalyser},  ModelFamily{L"QW720mini", kFamilyAnalyser},
    ModelFamily{L"QW41", kFamilyPowerMeter}, ModelFamily{L"QW41H", kFamilyPowerMeter},
    ModelFamily{L"QW43", kFamilyPowerMeter}, ModelFamily{L"QW45", kFamilyPowerMeter},
    ModelFamily{L"QW46", kFamilyPowerMeter}, ModelFamily{L"QW46H", kFamilyPowerMeter},
    ModelFamily{L"QW750", kFamilyQw750},     ModelFamily{L"QW780", kFamilyQw750},
};

} // namespace

int GetModelFamilyMask(std::wstring_view model)
{
    // The match is exact and case-sensitive, so "qw41" falls through to the recorder family.
    for (const auto& row : kModelFamilies)
        if (model == row.model)
            return row.mask;
    return kFamilyRecorder;
}

// Masks are compared for equality, not bit by bit: a combined mask such as 3 matches no tree and
// gives an empty prefix.
std::wstring FamilyPrefix(int mask)
{
    for (const auto& tree : kPluginTrees)
        if (tree.mask == mask)
            return tree.prefix;
    return {};
}

std::wstring MakeViewKey(int mask, const std::string& group, const std::string& name)
{
    // For mask 2, group "A" and name "B" the key is "PMA-B"; without a group it is "PMB".
    std::wstring key = FamilyPrefix(mask);
    if (!group.empty())
        key += UTF8ToUnicode(group.c_str()) + L"-";
    key += UTF8ToUnicode(name.c_str());
    return key;
}

std::string ResolveViewLibrary(const std::string& programFolder, const std::string& module)
{
    std::string path = module;
    for (char& c : path)
        if (c == '\\')
            c = '/';
    // Besides rooted paths this refuses a drive prefix: in "C:/x.dll" the second character is ':'.
    if (path.empty() || path.front() == '/' || (path.size() >= 2 && path[1] == ':'))
        return {};
    std::istringstream steps(path);
    std::string step;
    // Only a whole step equal to ".." refuses the path: "a/../b.dll" is refused, "a..b/c.dll" is
    // not.
    while (std::getline(steps, step, '/'))
        if (step == "..")
            return {};
    return compat::ResolveModulePath(path, programFolder);
}

} // namespace shell
