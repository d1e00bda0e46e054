#pragma once

#include "app/sdk/IComponent.h"

#include <vector>

namespace shell {

// The program-wide message hooks (the property panel's, the view plug-ins', the tools'), run in
// registration order before a message is handled; the first that returns non-zero consumes it. Filled
// during start-up and emptied by the main frame's close, on the user-interface thread.
class MessageHookList {
public:
    static MessageHookList& Instance();

    void Add(MessageHook hook);
    // True when a hook consumed msg.
    bool Run(compat::winmsg::MSG* msg) const;
    void Clear() { m_hooks.clear(); }
    std::size_t Count() const { return m_hooks.size(); }

private:
    std::vector<MessageHook> m_hooks;
};

} // namespace shell
