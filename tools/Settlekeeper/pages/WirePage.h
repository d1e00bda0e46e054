#pragma once

// The wiring page of the configuration sheet: the element buttons that group neighbouring elements into
// wirings through the picture chooser, with the groups' brackets and labels painted under the buttons; the
// wiring compensation per element, the efficiency compensation and the switch that lets elements of
// different boards form a group. The grouping rules are the wiring sheet's own (devprop/sheets/Wiring.h).

#include "devprop/sheets/Wiring.h"
#include "devprop/sheets/WiringCompGroup.h"
#include "devprop/sheets/WiringGrid.h"
#include "tools/Settlekeeper/pages/RatePages.h"

namespace settlekeeper {

class COneKeyCfgWirePage final : public OneKeyPage {
public:
    explicit COneKeyCfgWirePage(OneKeyCfgRecord* record);
    void Init() override;

    // A chosen wiring code for the group starting at element e (0-based); -1 changes nothing.
    void OnWiringChosen(int e, int code);
    const devprop::wiring::Kinds& Kinds() const { return m_kinds; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void ReadGrouping();
    void Send(const std::function<int()>& set, const std::function<void()>& show);

    devprop::wiring::Kinds m_kinds{};
    devprop::wiring::Instrument m_instrument;
    devprop::WiringGrid m_grid;
    devprop::WiringCompGroup m_groups;
};

} // namespace settlekeeper
