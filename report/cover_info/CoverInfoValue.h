#pragma once

// The stored form of the cover values: one binary registry value of exactly 8192 bytes, REPORT_INFO_CFG
// under Software\Tarvel\Dossier. It holds eleven UTF-16LE strings in a fixed order (logoPath, labName,
// labPosition, person, devName, the three numbers as "%.5f", mdevName, mdevSerialNumber,
// mdevManufacturer), each ended by one U+0000, then one more U+0000; the rest is zero. testTime is not
// stored. No Qt.

#include "report/cover_info/ReportCoverInfo.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dossier {

inline constexpr size_t kCoverValueSize = 8192;
inline constexpr char kCoverKey[] = "Software\\Tarvel\\Dossier";
inline constexpr char kCoverValueName[] = "REPORT_INFO_CFG";
inline constexpr int kCoverStringCount = 11;

// The names of the eleven strings, in their stored order.
const char* CoverFieldName(int position);

struct CoverValue {
    std::vector<uint8_t> bytes; // always kCoverValueSize
    // The fields whose text did not fit and was cut (at a whole character), in stored order.
    std::vector<std::string> cutFields;
};

// The value of the record. A text that does not fit is cut at a whole character, giving way to the whole
// texts of the fields after it (a later text too long for what is left is cut in its turn), so the value
// always holds all eleven strings and ends inside its 8192 bytes.
CoverValue BuildCoverInfoValue(const ReportCoverInfo& info);

// Takes the strings of a stored value into info by position. An empty string is kept as empty (the
// stored order tells which field it is); a string that the data does not hold whole (the data ended
// first) leaves its field and the later ones as they were. The numbers are read as decimal texts (a
// text without a leading number gives 0). Returns how many strings were taken.
int ParseCoverInfoValue(const std::vector<uint8_t>& bytes, ReportCoverInfo& info);

// The defaults before the stored value is read; the logo is "<program folder>/Config/report_logo.png".
ReportCoverInfo DefaultCoverInfo(const std::string& programFolder);

// The field checks of the dialog when a field loses the focus: the message for the text of control id,
// or empty when the text passes (or the control has no check).
std::wstring CheckCoverField(int controlId, const std::wstring& text);
bool IsUnsignedDecimal(const std::wstring& text);
bool IsSignedDecimal(const std::wstring& text);

// "%4d-%02d-%02d  %02d:%02d:%02d" of the local time now.
std::wstring CoverTimeNow();

} // namespace dossier
