/*
 * Sends the start text as one mailslot message, with the NUL pushed into the string so that its
 * length counts it.
 */
#include "app/shell/StartMessage.h"

#include "base/TextConvert.h"
#include "compat/mailslot/Mailslot.h"

namespace shell {

bool WriteStartMessage()
{
    std::string message = Unicode2MBCS(kStartText);
    message.push_back('\0');
    return compat::mailslot::WriteMailslot(kStartMailslot, message);
}

} // namespace shell
