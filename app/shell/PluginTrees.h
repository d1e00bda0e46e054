#pragma once

#include <string>
#include <string_view>

namespace shell {

// The device families as bit masks, and the four plug-in trees that say which views each family has.
constexpr int kFamilyAnalyser = 1;
constexpr int kFamilyPowerMeter = 2;
constexpr int kFamilyRecorder = 4;
constexpr int kFamilyQw750 = 8;

struct PluginTree {
    int mask;
    const wchar_t* prefix; // the view keys' prefix
    const char* file;      // below the configuration folder
};
// In the order they are read.
extern const PluginTree kPluginTrees[4];

// The family of a model: 1 for the analysers, 2 for the power meters, 8 for the QW750 series and 4 for
// every other text (the data recorder among them).
int GetModelFamilyMask(std::wstring_view model);

// The prefix of the tree whose mask equals mask; empty for any other mask.
std::wstring FamilyPrefix(int mask);

// The key under which the view registry, the tree images and the ribbon know a leaf: the family prefix,
// then "group-" when the leaf has a group (the name of its nearest enclosing group), then the leaf's name.
// group and name are UTF-8, as the tree files hold them.
std::wstring MakeViewKey(int mask, const std::string& group, const std::string& name);

// The library path a leaf names, checked: only a path relative to the program folder is accepted (after
// '\' became '/'), with no ".." step, not empty. The absolute path it loads from (with "X.dll" made X.so),
// or empty when the path is refused.
std::string ResolveViewLibrary(const std::string& programFolder, const std::string& module);

} // namespace shell
