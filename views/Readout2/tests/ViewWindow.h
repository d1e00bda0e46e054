// The numeric view as the view tests hold it: in a window of its own, given the device as the host gives it.
#pragma once

#include "views/Readout2/MainView.h"

#include <QWidget>

namespace readout2test {

struct View {
    explicit View(IDevice& device, QSize size = {1400, 900})
    {
        host.resize(size);
        view = new readout2::CNumericMainView;
        view->Create(&host);
        host.show();
        device.AddDisplay(static_cast<IAnalysis*>(view));
        view->SetSource(&device);
    }
    ~View() { view->Release(); }
    readout2::COrvixNumericView& Pane()
    {
        return *dynamic_cast<readout2::COrvixNumericView*>(view->Frame().Pane());
    }
    readout2::NumbericCtrlView& Tree()
    {
        return *dynamic_cast<readout2::NumbericCtrlView*>(view->Frame().Frame()->Control());
    }
    // The window and the view in it take a new size, as the shell's frame gives its view.
    void Resize(QSize size)
    {
        host.resize(size);
        view->GetHwnd()->resize(size);
    }
    void Command(int id) { view->OnCommand(id, nullptr, nullptr); }
    QWidget host;
    readout2::CNumericMainView* view = nullptr;
};

} // namespace readout2test
