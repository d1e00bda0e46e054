#pragma once

// The characteristic curve's points as Config/CurveTest.ini keeps them: section "CharacterPoints", the key
// "Count" and the keys point<i>_x (P/PEMax) and point<i>_y (lambda) for i from 0, each value read through
// 20 characters as the curve dialog writes them.

#include "views/gridwarden/core/CurveTestRecords.h"

#include <string>
#include <vector>

inline constexpr const char* kCurvePointsSection = "CharacterPoints";

// The points in the file's order; a point whose keys are missing reads as 0. Empty when the file names no
// points (no file, no Count, or a Count of 0 or below). The file is outside input: a Count beyond the points
// the file's size can hold (each needs its two keys) is taken as that many, so that a damaged Count cannot
// hold the window in a read of billions of points that would all read as 0.
std::vector<CurvePoint> ReadCurvePoints(const std::string& iniPath);
