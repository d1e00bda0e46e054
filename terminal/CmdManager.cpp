/*
 * Looks up numbered commands in a map that owns their handlers, and follows a successful one with
 * an optional callback.
 */
#include "terminal/CmdManager.h"

int CQwCmdManager::ExecCmd(std::uint32_t id, void* block, std::uint32_t* size)
{
    const auto found = m_commands.find(id);
    if (found == m_commands.end())
        return 0;
    // The handler may re-register commands (a display rebuilding its table): keep what this call needs.
    const std::int32_t after1 = found->second.after1;
    const std::int32_t after2 = found->second.after2;
    const int result = found->second.handler->Execute(block, size);
    if (result == 0)
        return 0;
    // Only after1 can suppress the callback; an after2 of -1 reaches it as 4294967295.
    if (m_after && after1 != -1)
        m_after(static_cast<std::uint32_t>(after1), static_cast<std::uint32_t>(after2));
    return result;
}

int CQwCmdManager::Store(std::uint32_t id, std::unique_ptr<IFuncObjCB> handler, std::int32_t after1,
                         std::int32_t after2)
{
    // Indexing creates a missing entry, so first registration and replacement share this path.
    Entry& entry = m_commands[id];
    entry.handler = std::move(handler);
    entry.after1 = after1;
    entry.after2 = after2;
    return 1;
}
