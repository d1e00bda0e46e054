#pragma once

#include "remote/core/Framebuffer.h"
#include "remote/core/JoinableThread.h"
#include "remote/core/Rect.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

namespace remote {

namespace detail {
// Draws count sub-rectangles of an RRE (compact false: 16-bit geometry) or CoRRE (8-bit geometry) list, as
// received (4-byte pixel, then x, y, w, h relative to the rectangle), into a 32-bit framebuffer, each
// clipped to the rectangle and the framebuffer.
void DrawRreList32(Framebuffer& fb, const Rect& rect, const uint8_t* list, uint32_t count, bool compact);
} // namespace detail

// Stores the sub-rectangles of RRE and CoRRE lists on a thread of its own while the update thread receives
// what follows: the next piece of the list, the next rectangle's header and background. Receiving a list
// and storing it cost about the same, and one thread doing both leaves the other's time unused.
//
// Only the update thread reads the socket and queues. It receives each piece of a list into a buffer of this
// drawer and queues it; the drawer draws the pieces (and any background queued with them) in the order they
// were queued, so the sub-rectangles of a rectangle keep their order. The drawer never touches the bitmap
// lock: the update thread holds that lock from its first queued piece until Wait has returned, so the
// drawer's stores fall under it like every other store, and the framebuffer cannot be replaced under it.
// What the update thread draws or reads itself meanwhile must not overlap a rectangle with pieces still
// queued (Overlaps); for everything else it waits for the drawer first.
class SubrectDrawer {
public:
    // A piece of a list: a whole number of sub-rectangles, at most this many bytes.
    static constexpr std::size_t kPieceBytes = 16384;

    SubrectDrawer();
    ~SubrectDrawer();
    SubrectDrawer(const SubrectDrawer&) = delete;
    SubrectDrawer& operator=(const SubrectDrawer&) = delete;

    // The buffer of the next piece (kPieceBytes); waits while every buffer still holds a piece not drawn.
    uint8_t* NextBuffer();
    // Queues the piece received into the buffer NextBuffer returned last: count (at least 1) sub-rectangles
    // of rect.
    void QueueList(Framebuffer& fb, const Rect& rect, uint32_t count, bool compact);
    // Queues the background of rect: the part inside the framebuffer filled with the 4-byte pixel.
    void QueueFill(Framebuffer& fb, const Rect& rect, const uint8_t* pixel);
    // Until the drawer has drawn everything queued.
    void Wait();
    // Whether something queued and not yet drawn belongs to a rectangle that overlaps area.
    bool Overlaps(const Rect& area) const;
    bool Idle() const;

private:
    static constexpr uint32_t kSlots = 8;
    struct Piece {
        Framebuffer* fb = nullptr;
        Rect rect;
        uint32_t count = 0; // sub-rectangles; 0: the background
        bool compact = false;
        uint8_t pixel[4] = {};
        std::unique_ptr<uint8_t[]> data;
    };
    void Publish();
    void Run();
    // Takes the next queued piece nobody has taken yet; false when there is none.
    bool Claim(uint64_t& index);
    // Draws a piece taken with Claim, once the one before it is drawn.
    void Draw(uint64_t index);
    // Until the first drawn pieces are drawn, drawing on this thread what the drawer has not taken.
    void DrawUntil(uint64_t drawn);
    // Spins a little, then sleeps, until ready() holds; a thread asleep is counted in sleepers, so that the
    // thread that makes ready() true wakes it.
    template <class Ready> void Await(std::atomic<int>& sleepers, Ready ready);
    void WakeIfSleeping(std::atomic<int>& sleepers);

    Piece m_pieces[kSlots];
    // Pieces queued, taken and drawn, counted from the start; piece i lives in slot i % kSlots. The drawer
    // takes the pieces in turn, and so does the update thread when it would otherwise wait for the drawer.
    std::atomic<uint64_t> m_queued{0};
    std::atomic<uint64_t> m_claimed{0};
    std::atomic<uint64_t> m_drawn{0};
    std::atomic<bool> m_stop{false};
    // The threads asleep until a piece is queued (the drawer), and until m_drawn moves (either).
    std::atomic<int> m_drawerSleeping{0};
    std::atomic<int> m_drawnWaiter{0};
    std::mutex m_sleepLock;
    std::condition_variable m_wake;
    JoinableThread m_thread;
};

} // namespace remote
