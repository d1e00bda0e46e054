#pragma once

// The working heart of a harmonic list view. It binds the view to a QW750-series device through the view's
// live run (views/host LiveRun): the device and its connect and disconnect events (the subscriptions end
// before the module goes), the start and stop of the view's live measurement and the running flag that lets
// the device's frames in; and it sets the instrument's IEC form frequency. As the view's
// display it takes the raw update frames on the device's acquisition thread, lets at most one frame a second
// and one at a time through to the user-interface thread, parses it there and has the graph manager hand
// it to the visible strategies. As the view's toolbar it runs the ribbon's start and stop, standard, view
// and frequency controls.

#include "app/sdk/IDisplay.h"
#include "app/shell/sdk/IToolbar.h"
#include "app/shell/sdk/IView.h"
#include "base/Thread.h"
#include "data/CQwDataContainer.h"
#include "data/Qw75Catalogue.h"
#include "data/Qw75UpdateData.h"
#include "views/host/LiveRun.h"
#include "views/Overtonelist/Settings.h"

#include <QObject>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class IDevice;
class QAction;
class QComboBox;

namespace device {
class IDevController;
}

namespace overtonelist {

class CHarmContainerView;
class Worker;

// Milliseconds of a monotonic clock.
std::uint64_t GetTickMs();

// The requester and display name of the view, and its display mode on the instrument.
inline constexpr const wchar_t* kViewName = L"IEC谐波视图";
inline constexpr int kViewMode = 12;

class CHarmonicModlue {
public:
    static constexpr std::uint64_t kFrameSpacingMs = 1000;

    explicit CHarmonicModlue(CHarmContainerView& view);
    ~CHarmonicModlue();
    CHarmonicModlue(const CHarmonicModlue&) = delete;
    CHarmonicModlue& operator=(const CHarmonicModlue&) = delete;

    // 2 the display part, 4 the toolbar part, 9 the analysis part.
    bool QueryInterface(int id, void** out);

    // Device binding (user-interface thread). The device is bound once, for the module's life.
    void SetSource(IDevice* device);
    // Ends the device's events and takes view off the device's displays (the container's destruction).
    void LeaveDevice(IBase* view) { m_run.Leave(view); }
    int GetElementCount() const;
    bool IsElementAvailable(int element);
    IDevice* Device() const { return m_run.Device(); }

    // Measurement control (user-interface thread). A stop returns once no frame is being accepted.
    void Start();
    void Stop();
    void Close();
    bool IsRunning() const { return m_run.IsRunning(); }

    // The live data path. TakeFrame parses a frame on the user-interface thread and refreshes the views,
    // as an accepted frame does.
    void TakeFrame(std::vector<std::uint8_t> frame);
    bool ParseFrame();
    void Refresh(bool relayout, bool repopulate);
    // The current frame's IEC harmonic data, or null; valid until the next frame is taken.
    const data::CQwIECHarmonicData* IecData() const { return m_iecData; }
    // Frames that reached the user-interface thread.
    int FramesTaken() const { return m_framesTaken; }

    // Instrument frequency.
    bool SetIecFrequency(int freq, std::wstring& error);
    bool CallIfConnected(const std::function<bool(std::wstring&)>& job);
    bool ChangeIecFrequency(int freq);
    bool ApplyIecFrequency(int freq);

    // The ribbon (user-interface thread).
    void OnToolbarUpdate(shell::CommandUpdate* cmd, IToolbarCallback* callbacks);
    void OnToolbarCommand(int id, IToolbarCallback* callbacks);

private:
    class CQwDisplay final : public IQw750Display {
    public:
        explicit CQwDisplay(CHarmonicModlue& module) : m_module(module) {}
        bool QueryInterface(int, void**) override { return false; }
        int Attach(const void*, IQwInfo*) override { return 1; }
        void Show(IQwInfo* cache) override;
        void OnData(const void* bytes, int length) override;
        void Hide() override {}
        int OnKey(int) override { return 2; }
        void OnChange(int, void*) override {}

    private:
        CHarmonicModlue& m_module;
    };
    class CAnalysis final : public IAnalysis {
    public:
        explicit CAnalysis(CHarmonicModlue& module) : m_module(module) {}
        bool QueryInterface(int, void**) override { return false; }
        void Release() override {}
        QWidget* Create(QWidget*) override { return nullptr; }
        QWidget* GetHwnd() override { return nullptr; }
        void Activate(int) override {}
        QWidget* GetSideWindow() override { return nullptr; }
        int CanClose(int, int) override { return 1; }
        void SetSource(void* source) override { m_module.SetSource(static_cast<IDevice*>(source)); }
        void Start() override {}

    private:
        CHarmonicModlue& m_module;
    };
    class CToolBar final : public IToolbar {
    public:
        explicit CToolBar(CHarmonicModlue& module) : m_module(module) {}
        bool QueryInterface(int, void**) override { return false; }
        void OnCommand(int id, void*, IToolbarCallback* bars) override
        {
            m_module.OnToolbarCommand(id, bars);
        }
        void OnUpdate(shell::CommandUpdate* update, IToolbarCallback* bars) override
        {
            m_module.OnToolbarUpdate(update, bars);
        }
        void OnShow(IToolbarCallback*) override {}

    private:
        CHarmonicModlue& m_module;
    };

    // The device reported its link made, or the module was bound to a connected device (window thread).
    void OnConnected();
    void RebuildLayout();
    void AcceptFrame(const void* bytes, int length);
    void OnFrame();
    void FillViewCombo(int standard, QComboBox* combo);

    CHarmContainerView& m_view;
    CQwDisplay m_display{*this};
    CAnalysis m_analysis{*this};
    CToolBar m_toolbar{*this};

    // The acquisition thread's side: the frame waiting for the user-interface thread. A frame is in flight
    // from its acceptance until the user-interface thread is done with it; meanwhile every frame is dropped
    // at once.
    std::mutex m_incomingLock;
    std::vector<std::uint8_t> m_incoming;
    std::atomic<bool> m_inFlight{false};
    std::atomic<std::uint64_t> m_lastAccepted{0};

    // The user-interface thread's side: the frame being shown and what was parsed from it.
    std::vector<std::uint8_t> m_frame;
    data::CQwDataContainer m_container;
    const data::CQwIECHarmonicData* m_iecData = nullptr;
    IQwInfo* m_info = nullptr;
    data::Qw75ItemRecord m_indexMap;
    data::Qw75UpdateData m_layout;
    std::array<std::uint8_t, 7> m_installed{};
    bool m_installedFilled = false;
    int m_framesTaken = 0;

    // The receiver of the live run's device events on the user-interface thread (the module is made before
    // the container's window); the run goes first, so no event is posted to it after it went.
    QObject m_events;
    views::LiveRun m_run{&m_events, kViewName, kViewMode};
    device::IDevController* m_controller = nullptr;

    Worker* m_worker = nullptr; // one reference held, released after the join
    Utility::ThreadControl m_workerControl;
};

// A ribbon combo box whose list is open: the user is still choosing from it.
bool IsChoosing(const QComboBox* combo);

} // namespace overtonelist
