#pragma once

// The few device-information fields the value formatting reads, through the accessors of the record.
// Internal to the catalogue: every read is bounds-checked there, and a field the record cannot give reads
// as "off" (0, false or an empty text), which the callers treat as "no data".

#include <cstdint>
#include <string>

class QwInfo;

namespace catalogue {

// Element and group counts of a record come from an instrument or a file; the readers give at most this
// many, so that arithmetic over element and group ranges stays within int.
inline constexpr uint32_t kMaxInfoCount = 1024;
uint32_t Channel(const QwInfo& info);
uint32_t MaxElementGroup(const QwInfo& info);
uint32_t UpdateRate(const QwInfo& info);
uint32_t MeasMode(const QwInfo& info);
bool CardExist(const QwInfo& info, int element);
// Measuring mode (0 RMS, 1 MEAN, 2 DC, 3 RMEAN) of an element; -1 when it cannot be read.
int UMode(const QwInfo& info, int element);
int IMode(const QwInfo& info, int element);
// Wiring kind of an element; 0 when it cannot be read.
int32_t Wiring(const QwInfo& info, int element);
int HrmMinOrder(const QwInfo& info);
int HrmMaxOrder(const QwInfo& info);
// The byte as stored: 0 .. 13 for U1 .. I7, 255 for the external clock.
int HrmPllSrc(const QwInfo& info);
bool UserDefine(const QwInfo& info, uint32_t index);
std::wstring UserDefUnit(const QwInfo& info, uint32_t index);
std::wstring SpeedUnit(const QwInfo& info);
std::wstring TorqueUnit(const QwInfo& info);
std::wstring PmUnit(const QwInfo& info);
// Ranges of an element (0 when they cannot be read).
double VRange(const QwInfo& info, int element);
double VMinRange(const QwInfo& info, int element);
double CRange(const QwInfo& info, int element);
double CMinRange(const QwInfo& info, int element);
double CExtRange(const QwInfo& info, int element);
double CExtMinRange(const QwInfo& info, int element);
bool ExtSensor(const QwInfo& info, int element);

} // namespace catalogue
