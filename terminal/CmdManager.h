#pragma once

// The numbered commands of a display module's settings channel (IQwSubDisplay::OnEvent): each command id
// runs one typed operation of the module through a handler that unpacks the caller's parameter block.
//
// A parameter block is the caller's memory; its size is given beside it and must be exactly the block
// size of the handler's signature, or the command is refused with 0 and nothing runs. The size is read,
// never written. By convention the reading command of a setting has an id below 256 (after-command -1),
// its writing command id + 256 with after1 = the reading command. User-interface thread only.

#include "terminal/TerminalDisplay.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>

class IFuncObjCB {
public:
    virtual ~IFuncObjCB() = default;
    virtual int Execute(void* block, std::uint32_t* size) = 0;
};

namespace command {

// One block layout per call signature: its size, and how Execute calls the function with it. Blocks are
// read and written through memcpy (the caller's memory need not be aligned), a one-byte boolean as a byte
// (non-zero is true).
template <class Signature> struct Block;

template <class T> T Load(const void* block, std::size_t offset = 0)
{
    T value;
    std::memcpy(&value, static_cast<const char*>(block) + offset, sizeof value);
    return value;
}
template <class T> void Store(void* block, const T& value, std::size_t offset = 0)
{
    std::memcpy(static_cast<char*>(block) + offset, &value, sizeof value);
}

// Reads: word 0 := f(); Execute gives 1 whatever the value.
template <class T> struct Block<T()> {
    static constexpr std::uint32_t kSize = sizeof(T);
    static int Run(const std::function<T()>& f, void* block)
    {
        Store<T>(block, f());
        return 1;
    }
};
template <> struct Block<bool()> {
    static constexpr std::uint32_t kSize = 1;
    static int Run(const std::function<bool()>& f, void* block)
    {
        Store<std::uint8_t>(block, f() ? 1 : 0);
        return 1;
    }
};
// One input word (or byte).
template <class T> struct Block<int(T)> {
    static constexpr std::uint32_t kSize = sizeof(T);
    static int Run(const std::function<int(T)>& f, void* block) { return f(Load<T>(block)); }
};
template <> struct Block<int(bool)> {
    static constexpr std::uint32_t kSize = 1;
    static int Run(const std::function<int(bool)>& f, void* block)
    {
        return f(Load<std::uint8_t>(block) != 0);
    }
};
// Two input words.
template <class A, class B> struct Block<int(A, B)> {
    static_assert(sizeof(A) == 4 && sizeof(B) == 4);
    static constexpr std::uint32_t kSize = 8;
    static int Run(const std::function<int(A, B)>& f, void* block)
    {
        return f(Load<A>(block), Load<B>(block, 4));
    }
};
// Word 0 in, word 1 out (or both in and out).
template <class A, class B> struct Block<int(A, B&)> {
    static constexpr std::uint32_t kSize = 8;
    static int Run(const std::function<int(A, B&)>& f, void* block)
    {
        B out = Load<B>(block, 4);
        const int result = f(Load<A>(block), out);
        Store<B>(block, out, 4);
        return result;
    }
};
template <class A, class B> struct Block<int(A&, B&)> {
    static constexpr std::uint32_t kSize = 8;
    static int Run(const std::function<int(A&, B&)>& f, void* block)
    {
        A first = Load<A>(block);
        B second = Load<B>(block, 4);
        const int result = f(first, second);
        Store<A>(block, first);
        Store<B>(block, second, 4);
        return result;
    }
};
// An index and a text (terminal::SettingText), and an index, a buffer and its length in and out
// (terminal::SettingTextQuery).
template <> struct Block<int(std::uint32_t, const char*)> {
    static constexpr std::uint32_t kSize = sizeof(terminal::SettingText);
    static int Run(const std::function<int(std::uint32_t, const char*)>& f, void* block)
    {
        const auto text = Load<terminal::SettingText>(block);
        return f(static_cast<std::uint32_t>(text.index), text.text);
    }
};
template <> struct Block<int(std::uint32_t, char*, std::uint32_t&)> {
    static constexpr std::uint32_t kSize = sizeof(terminal::SettingTextQuery);
    static int Run(const std::function<int(std::uint32_t, char*, std::uint32_t&)>& f, void* block)
    {
        auto query = Load<terminal::SettingTextQuery>(block);
        const int result = f(static_cast<std::uint32_t>(query.index), query.buffer, query.length);
        Store(block, query);
        return result;
    }
};

} // namespace command

// The handler of one signature: holds the bound call and unpacks a block of exactly its size.
template <class Signature> class CBFuncWrapper final : public IFuncObjCB {
public:
    explicit CBFuncWrapper(std::function<Signature> f) : m_f(std::move(f)) {}
    int Execute(void* block, std::uint32_t* size) override
    {
        if (!block || !size || *size != command::Block<Signature>::kSize)
            return 0;
        return command::Block<Signature>::Run(m_f, block);
    }

private:
    std::function<Signature> m_f;
};

class CQwCmdManager {
public:
    using AfterCommand = std::function<int(std::uint32_t, std::uint32_t)>;

    CQwCmdManager() = default;
    virtual ~CQwCmdManager() = default;

    // Runs command id with the caller's block: 0 for an id without handler or when the handler refuses;
    // otherwise, when an after-command callback is set and the entry's after1 is not -1, the callback is
    // called with (after1, after2), and the handler's result is returned.
    int ExecCmd(std::uint32_t id, void* block, std::uint32_t* size);
    // Stores a handler under id; one stored there before is deleted first. 1.
    int Store(std::uint32_t id, std::unique_ptr<IFuncObjCB> handler, std::int32_t after1,
              std::int32_t after2);
    void RemoveAll() { m_commands.clear(); }
    void SetAfterCommand(AfterCommand callback) { m_after = std::move(callback); }
    bool Has(std::uint32_t id) const { return m_commands.count(id) != 0; }

private:
    struct Entry {
        std::unique_ptr<IFuncObjCB> handler;
        std::int32_t after1 = -1;
        std::int32_t after2 = -1;
    };
    std::map<std::uint32_t, Entry> m_commands;
    AfterCommand m_after;
};

// Registers a bound call of that signature under id (replacing and deleting a handler stored there). 1.
template <class Signature>
int Register(CQwCmdManager& manager, std::uint32_t id, std::int32_t after1, std::int32_t after2,
             std::function<Signature> f)
{
    return manager.Store(id, std::make_unique<CBFuncWrapper<Signature>>(std::move(f)), after1, after2);
}
