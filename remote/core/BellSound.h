#pragma once

#include <string>

namespace remote {

// The viewer's bell sound in the per-user registry: the event label "RVWviewerBell" and the application's
// scheme with its ".current" and ".default" sounds. A key's default value is the value named "@".
namespace bell {
inline constexpr const char* kDefaultValue = "@";
inline constexpr const char* kLabelKey = "AppEvents\\EventLabels\\RVWviewerBell";
inline constexpr const char* kAppKey = "AppEvents\\Schemes\\Apps\\RVWviewer";
inline constexpr const char* kEventKey = "AppEvents\\Schemes\\Apps\\RVWviewer\\RVWviewerBell";
inline constexpr const char* kCurrentKey = "AppEvents\\Schemes\\Apps\\RVWviewer\\RVWviewerBell\\.current";
inline constexpr const char* kDefaultKey = "AppEvents\\Schemes\\Apps\\RVWviewer\\RVWviewerBell\\.default";
} // namespace bell

// Registers the bell sound (at start): the label and event say "Bell"; ".current" and ".default" get
// "ding.wav" only when they do not exist, so that a sound the user chose stays.
void RegisterBellSound();
// The sound file the user chose for the bell (".current"), or "" when there is none.
std::string BellSoundFile();

} // namespace remote
