#pragma once

// The constant tables of the power-meter report: the models a recording can come from and the texts of
// the load results.

#include <string>

namespace pmtabulon {

struct PmModel {
    const char* name;
    int elements;
    int sigmaGroups;
};

// Model classes 1 QW41, 2 QW45, 3 QW46; any other gives {"", 0, 0}.
PmModel ModelOf(int modelType);
// The text of a multi-file reader result, 0 to 10 ("未知错误!" beyond).
std::string LoadResultText(int code);

} // namespace pmtabulon
