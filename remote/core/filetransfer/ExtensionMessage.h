#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace remote {

// One file-transfer (type 7) or text-chat (type 11) message as the update thread read it: the whole header
// and the data the viewer reads of its kind. The update thread reads every such message whole, so that the
// stream stays in step whatever the window thread later does with it, and hands a copy over.
struct ExtensionMessage {
    uint8_t type = 0;
    // The header as received, type byte included (12 bytes of file transfer, 8 of chat).
    std::array<uint8_t, 12> header{};
    std::vector<uint8_t> data;
    // A download header of file-transfer versions 2 and 3: the high half of the size, outside the data.
    uint32_t sizeHigh = 0;
    // The data was longer than the viewer reads for the kind: it was read and discarded.
    bool dropped = false;
};

// Receives the messages of the update thread (called on it): it must only hand them to the window thread,
// in the order they came, and never block on it.
class ExtensionSink {
public:
    virtual ~ExtensionSink() = default;
    virtual void ExtensionMessageArrived(ExtensionMessage message) = 0;
    // The update thread ends (the session is over): the chat is no longer open, no transfer runs.
    virtual void ExtensionSessionEnded() {}
};

} // namespace remote
