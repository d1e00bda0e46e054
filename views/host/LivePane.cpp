/*
 * Relays a device's link events to the pane's thread until unfollowed; the stored ids pair each
 * subscription with its removal.
 */
#include "views/host/LivePane.h"

#include "app/sdk/IDevice.h"

#include <QMetaObject>

namespace views {

void LivePane::FollowDevice(IDevice* device, std::function<void(int)> onEvent)
{
    // Queuing on this pane moves onEvent off the notifying thread; Qt drops calls still pending
    // when the pane is destroyed.
    const auto poster = [this, onEvent](int event) {
        return [this, onEvent, event](void*) {
            QMetaObject::invokeMethod(
                this, [onEvent, event] { onEvent(event); }, Qt::QueuedConnection);
        };
    };
    m_connectedId = device->Subscribe(DevEvent::Connected, poster(static_cast<int>(DevEvent::Connected)));
    m_disconnectedId =
        device->Subscribe(DevEvent::Disconnected, poster(static_cast<int>(DevEvent::Disconnected)));
}

void LivePane::UnfollowDevice(IDevice* device, IBase* view)
{
    if (!device)
        return;
    if (!m_connectedId.empty())
        device->Unsubscribe(m_connectedId);
    if (!m_disconnectedId.empty())
        device->Unsubscribe(m_disconnectedId);
    // Empty ids make a repeated call skip Unsubscribe.
    m_connectedId.clear();
    m_disconnectedId.clear();
    if (view)
        device->RemoveDisplay(view);
}

} // namespace views
