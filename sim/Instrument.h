#pragma once

#include "sim/CommandTable.h"

#include <string>

namespace sim {

// One simulated instrument family as the server sees it: its command table and how it frames replies.
// The server calls it on its own thread only, one command at a time.
class Instrument {
public:
    virtual ~Instrument() = default;

    virtual CommandTable& commands() = 0;
    // The bytes of a reply on the wire (terminator, block wrapping), as the family's instruments send them.
    virtual std::string frame(const Reply& reply) const = 0;
    // A new link was accepted.
    virtual void connected() {}
    // The bytes of one receive, before commands are cut from them. A family whose commands carry no
    // terminator rewrites them into terminated commands here; the default leaves them as they are.
    virtual void receivedBytes(std::string& bytes) { (void)bytes; }
    // Every command as received, before it is dispatched.
    virtual void received(const Command&) {}
    // What the instrument does by itself as time goes (a storage that runs while nobody asks). The server
    // calls idle() between commands and, while no command comes, at least every idleMs() ms (-1: never
    // while it waits).
    virtual int idleMs() const { return -1; }
    virtual void idle() {}
};

} // namespace sim
