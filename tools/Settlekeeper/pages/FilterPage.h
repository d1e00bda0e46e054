#pragma once

// The filter page of the configuration sheet: per element or for all elements the voltage and current line
// filters (a fixed one, or the digital filter at a typed frequency, read and written as raw commands) and
// the voltage and current frequency filters. The rules for typed frequencies and the instrument's answers
// are the filter dialog's own (devprop/dialogs/FilterRules.h); every value shown is stored in the record
// the next export writes, the digital filter's frequency in hertz as the read step stores it.

#include "devprop/dialogs/FilterGroups.h"
#include "tools/Settlekeeper/pages/RatePages.h"

#include <optional>
#include <string>
#include <vector>

namespace settlekeeper {

class COneKeyCfgFilterPage final : public OneKeyPage {
public:
    explicit COneKeyCfgFilterPage(OneKeyCfgRecord* record);
    void Init() override;

private:
    using LineSide = devprop::FilterLineRow;
    using FreqSide = devprop::FilterFreqRow;

    void ShowLine(LineSide& side, int element);
    void ShowFreq(FreqSide& side, int element);
    // All elements: the raw query of the stem for each installed element; the first element that answered
    // when every answer reads alike, nullopt when they differ (-1 when none answered).
    std::optional<int> AllAlike(const char* stem);
    void OnLineElement();
    void OnFreqElement();
    void OnLineChosen(LineSide& side);
    void OnFreqChosen(FreqSide& side);

    devprop::FilterGroups m_groups;
};

} // namespace settlekeeper
