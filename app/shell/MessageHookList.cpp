/*
 * Offers a message to the stored hooks in turn until one takes it.
 */
#include "app/shell/MessageHookList.h"

namespace shell {

MessageHookList& MessageHookList::Instance()
{
    static MessageHookList list;
    return list;
}

void MessageHookList::Add(MessageHook hook)
{
    // Null is dropped here, so Run can call entries unchecked.
    if (hook)
        m_hooks.push_back(hook);
}

bool MessageHookList::Run(compat::winmsg::MSG* msg) const
{
    // A hook must not call Add or Clear: either can invalidate this iteration.
    for (MessageHook hook : m_hooks)
        if (hook(msg) != 0)
            return true;
    return false;
}

} // namespace shell
