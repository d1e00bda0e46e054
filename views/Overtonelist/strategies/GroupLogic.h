#pragma once

// The group strategy that every view mode is: its half-split window, the holder of the display strategy in
// the left pane and of the control strategy in the right pane, and the mode's ribbon handler. Data goes to
// the display only; a connect and a refresh go to both (where the mode says so).

#include "views/Overtonelist/FrameLayouts.h"
#include "views/Overtonelist/strategies/ILogic.h"

#include <functional>

namespace overtonelist {

class GroupLogic final : public ILogic {
public:
    using Factory = std::function<LogicPtr(CHarmContainerView&)>;
    struct Shape {
        Factory display;
        Factory control;
        bool connectReachesPanes = true;
        enum class RefreshReach { Both, DisplayOnly, None } refresh = RefreshReach::Both;
    };

    GroupLogic(CHarmContainerView& view, Shape shape) : ILogic(view), m_shape(std::move(shape)) {}
    ~GroupLogic() override;

    void Show(bool visible) override;
    void OnData(MetaList items, bool repopulate) override;
    bool Create(QWidget* parent) override;
    void Move(QRect rect) override;
    void OnConnect(bool connected) override;
    void Refresh() override;

    const GraphPtr& Display() const { return m_display; }
    const GraphPtr& Control() const { return m_control; }
    CHalfSplitWindow& Split() { return m_split; }

private:
    Shape m_shape;
    CHalfSplitWindow m_split;
    GraphPtr m_display;
    GraphPtr m_control;
};

} // namespace overtonelist
