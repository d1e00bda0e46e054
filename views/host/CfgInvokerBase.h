#pragma once

// A hosting view's typed channel to its display module's settings. Every call packs its block (the shared
// structs of terminal/TerminalDisplay.h, or one int or float), passes it with its size in bytes to the
// command function, and unpacks the answer. The command function is empty until the view binds it, after
// a successful Attach and only when a display exists (CInvokeViewBase::BindSettings), to the display's
// OnEvent(0, code, data, size); while it is empty every call does nothing: getters give false or 0 and
// leave their outputs unchanged, setters give 0. User-interface thread only.

#include <cstdint>
#include <functional>

namespace views {

class CCfgInvokerBase {
public:
    using CommandFunction = std::function<std::uint32_t(std::uint32_t code, void* data, std::uint32_t* size)>;

    virtual ~CCfgInvokerBase() = default;

    void Bind(CommandFunction command) { m_command = std::move(command); }
    bool IsBound() const { return static_cast<bool>(m_command); }

    // One int: the module fills it (0 when unbound, or what the module left).
    int GetInt(std::uint32_t code);
    void SetInt(std::uint32_t code, int value);
    // One float.
    float GetReal(std::uint32_t code);
    void SetReal(std::uint32_t code, float value);
    // Two ints, in and out: true and both values when the module answered.
    bool GetPair(std::uint32_t code, int& first, int& second);
    std::uint32_t SetPair(std::uint32_t code, int first, int second);
    // An index and its value (in and out): true and the value when the module answered.
    bool GetIndexed(std::uint32_t code, int index, int& value);
    // The real of an index (codes 7 and 263).
    bool GetIndexedReal(int index, double& value);
    std::uint32_t SetIndexedReal(int index, double value);
    // The text of an index (codes 6 and 262). buffer of length bytes gets the text (UTF-8, NUL-terminated);
    // on an answer length becomes the bytes the module wrote.
    bool GetText(int index, char* buffer, std::uint32_t& length);
    std::uint32_t SetText(int index, const char* text);
    // Three ints, the third in and out: true and the third when the module answered.
    bool GetTriple(std::uint32_t code, int first, int second, int& third);

protected:
    // The command function's answer for one block, or 0 while it is empty (a derived invoker's own shapes).
    std::uint32_t Call(std::uint32_t code, void* data, std::uint32_t size);

private:
    CommandFunction m_command;
};

} // namespace views
