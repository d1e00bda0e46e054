#pragma once

#include "base/bytes/Fd.h"

#include <chrono>
#include <memory>
#include <string>

// One-way messages between two programs of the same user, one message per datagram: a reader creates the
// slot by name, writers open it and send. The slot is a Unix datagram socket named after the slot in the
// user's runtime folder ($XDG_RUNTIME_DIR, or a private folder under /tmp when that is unset); the reader
// accepts only datagrams whose sender runs as the same user.
namespace compat::mailslot {

// The largest message a reader takes; longer datagrams are cut to this size.
constexpr std::size_t kMaxMessage = 512;

// The socket path of a slot. name may be the platform form "\\.\mailslot\X" or the bare X; only X is used
// (letters, digits, '_', '-' and '.'; any other character becomes '_'). Empty when no runtime folder can be
// had.
std::string SlotPath(const std::string& name);

class MailslotReader {
public:
    // Creates the slot. A stale socket left by a reader that died is replaced; a slot that a live reader
    // holds is not taken over (valid() is then false, as the platform refuses a second slot of one name).
    explicit MailslotReader(const std::string& name);
    // Removes the slot.
    ~MailslotReader();
    MailslotReader(const MailslotReader&) = delete;
    MailslotReader& operator=(const MailslotReader&) = delete;

    bool valid() const { return m_fd.valid(); }
    const std::string& path() const { return m_path; }

    // Waits up to timeout for one message and gives its bytes (at most kMaxMessage). False at once when the
    // slot is not valid, false on time-out, on a read error and for a datagram of another user.
    bool Read(std::string& message, std::chrono::milliseconds timeout);

private:
    std::string m_path;
    bytes::Fd m_fd;
};

// Sends one message to the slot without waiting. False when no reader holds the slot (nothing is
// written), when the slot's queue is full or the send failed.
bool WriteMailslot(const std::string& name, const std::string& message);

} // namespace compat::mailslot
