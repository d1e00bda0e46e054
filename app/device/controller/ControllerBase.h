#pragma once

// What the analysers' two controllers share: the interface table, the owning device's services, and the
// generated wrapping operations (the command method's call on the link, then the failure rule).

#include "app/device/IDevController.h"
#include "app/device/InterfaceTable.h"
#include "app/sdk/IBase.h"

#include <functional>
#include <map>

namespace device {

// The owning device as its controller needs it.
class ControllerOwner {
public:
    // Runs one exchange on the device's link in its turn.
    virtual int RunControllerCall(const std::function<int()>& exchange) = 0;
    // The link failed under this thread's last exchange: the device's disconnect step, then its link is
    // closed once more; nothing when the link has been opened again since that exchange.
    virtual void LinkFailed() = 0;
    // The controller was told to disconnect: the device's disconnect step, then its link is closed once
    // more.
    virtual void DisconnectAsked() = 0;
    // A setting the views show changed: the device's settings event.
    virtual void AnnounceSettings() = 0;
    // The device derives its poll interval again from the instrument's rate.
    virtual void RecomputePollInterval() = 0;
    // The device itself, for the interface table.
    virtual IDevice* OwnerDevice() = 0;

protected:
    ~ControllerOwner() = default;
};

template <class Comm> class ControllerBase : public IDevController {
public:
    explicit ControllerBase(ControllerOwner& owner) : m_owner(owner)
    {
        m_interfaces.Add(IID_DEV_CONTROLLER, static_cast<IDevController*>(this));
        m_interfaces.Add(IID_SELF, owner.OwnerDevice());
    }

    bool QueryInterface(int id, void** out) override { return m_interfaces.Answer(id, out); }

    // The device's connection object, set by the device's Create; not owned.
    void SetComm(Comm* comm) { m_comm = comm; }
    Comm* GetComm() const { return m_comm; }

#include "app/device/controller/ControllerSlots.wrap.inc"

protected:
    // One call of the connection object on the link; 1 while the device has none.
    template <class F> int Call(F&& call)
    {
        Comm* comm = m_comm;
        if (!comm)
            return 1;
        return m_owner.RunControllerCall([&] { return call(*comm); });
    }
    // The failure rule: 0 and 17 change nothing; any other code disconnects the device.
    int Finish(int code)
    {
        if (code != 0 && code != 17)
            m_owner.LinkFailed();
        return code;
    }
    ControllerOwner& Owner()
    {
        return m_owner;
    }

    // The measurement-mode code of the screen modes that follow the update interval, by interval.
    static int ModeCodeForInterval(unsigned milliseconds)
    {
        static const std::map<unsigned, int> table = {{10, 9},    {50, 0},   {100, 1},  {250, 2},
                                                      {500, 3},   {1000, 4}, {2000, 5}, {5000, 6},
                                                      {10000, 7}, {20000, 8}};
        const auto it = table.find(milliseconds);
        return it == table.end() ? 2 : it->second;
    }
    static bool FollowsInterval(int code)
    {
        return code == 0 || code == 1 || code == 2 || (code >= 6 && code <= 10);
    }

private:
    ControllerOwner& m_owner;
    Comm* m_comm = nullptr;
    InterfaceTable m_interfaces;
};

} // namespace device
