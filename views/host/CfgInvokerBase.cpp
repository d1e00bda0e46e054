/*
 * Turns typed reads and writes into one untyped command call. Each method builds its block on the
 * stack and hands it to Call, which passes the block's address and byte size on and returns the
 * command's answer. Methods with outputs copy them back only after a non-zero answer, so a refused
 * read leaves the caller's variables alone.
 */
#include "views/host/CfgInvokerBase.h"

#include "terminal/TerminalDisplay.h"

namespace views {

using namespace terminal;

std::uint32_t CCfgInvokerBase::Call(std::uint32_t code, void* data, std::uint32_t size)
{
    // The command gets the address of this function's own copy of size, so a size it writes back
    // ends here and no caller sees it.
    return m_command ? m_command(code, data, &size) : 0;
}

int CCfgInvokerBase::GetInt(std::uint32_t code)
{
    // The zero is the result when the command is unbound or leaves the block untouched, since the
    // answer of Call is not looked at.
    std::int32_t value = 0;
    Call(code, &value, sizeof value);
    return value;
}

void CCfgInvokerBase::SetInt(std::uint32_t code, int value)
{
    std::int32_t block = value;
    Call(code, &block, sizeof block);
}

float CCfgInvokerBase::GetReal(std::uint32_t code)
{
    float value = 0;
    Call(code, &value, sizeof value);
    return value;
}

void CCfgInvokerBase::SetReal(std::uint32_t code, float value)
{
    Call(code, &value, sizeof value);
}

bool CCfgInvokerBase::GetPair(std::uint32_t code, int& first, int& second)
{
    // The caller's values go in first, because the module may read them as input.
    SettingPair block{first, second};
    if (!Call(code, &block, sizeof block))
        return false;
    first = block.first;
    second = block.second;
    return true;
}

std::uint32_t CCfgInvokerBase::SetPair(std::uint32_t code, int first, int second)
{
    SettingPair block{first, second};
    return Call(code, &block, sizeof block);
}

bool CCfgInvokerBase::GetIndexed(std::uint32_t code, int index, int& value)
{
    SettingIndexed block{index, value};
    if (!Call(code, &block, sizeof block))
        return false;
    value = block.value;
    return true;
}

bool CCfgInvokerBase::GetIndexedReal(int index, double& value)
{
    SettingIndexedReal block;
    block.index = index;
    block.value = value;
    if (!Call(kIndexedRealRead, &block, sizeof block))
        return false;
    value = block.value;
    return true;
}

std::uint32_t CCfgInvokerBase::SetIndexedReal(int index, double value)
{
    SettingIndexedReal block;
    block.index = index;
    block.value = value;
    return Call(kIndexedRealWrite, &block, sizeof block);
}

bool CCfgInvokerBase::GetText(int index, char* buffer, std::uint32_t& length)
{
    // The block holds the caller's own pointer, so the text lands directly in buffer and only the
    // length has to be copied back.
    SettingTextQuery block{index, buffer, length};
    if (!Call(kTextRead, &block, sizeof block))
        return false;
    length = block.length;
    return true;
}

std::uint32_t CCfgInvokerBase::SetText(int index, const char* text)
{
    SettingText block{index, text};
    return Call(kTextWrite, &block, sizeof block);
}

bool CCfgInvokerBase::GetTriple(std::uint32_t code, int first, int second, int& third)
{
    SettingTriple block{first, second, third};
    if (!Call(code, &block, sizeof block))
        return false;
    third = block.third;
    return true;
}

} // namespace views
