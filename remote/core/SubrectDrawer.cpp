#include "remote/core/SubrectDrawer.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace remote {

namespace {

uint16_t Get16(const uint8_t* p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

// The coordinates are relative to the rectangle, so the clip is kept relative to it too: a sub-rectangle is
// tested against the clip's offsets as it stands, without adding the rectangle's origin first. Most
// sub-rectangles of a busy area are single pixels, and those take two unsigned compares and one store; the
// rest go through the general clip.
template <bool Compact> void DrawList(Framebuffer& fb, const Rect& rect, const uint8_t* p, uint32_t count)
{
    constexpr std::size_t kEach = Compact ? 8 : 12;
    const Rect clip = rect.Intersect(fb.Bounds());
    if (clip.IsEmpty())
        return;
    // The clip relative to the rectangle's origin, and the address of its first pixel.
    const unsigned clipLeft = unsigned(clip.left - rect.left), clipTop = unsigned(clip.top - rect.top);
    const unsigned clipWidth = unsigned(clip.Width()), clipHeight = unsigned(clip.Height());
    const std::size_t stride = std::size_t(fb.Stride());
    uint8_t* const origin = fb.At(clip.left, clip.top);
    for (uint32_t i = 0; i < count; ++i, p += kEach) {
        const uint8_t* q = p + 4;
        unsigned sx, sy, sw, sh;
        if constexpr (Compact) {
            sx = q[0];
            sy = q[1];
            sw = q[2];
            sh = q[3];
        } else {
            sx = Get16(q);
            sy = Get16(q + 2);
            sw = Get16(q + 4);
            sh = Get16(q + 6);
        }
        // Offsets from the clip's corner; a sub-rectangle left of or above it wraps to a large value.
        const unsigned rx = sx - clipLeft, ry = sy - clipTop;
        if (sw == 1 && sh == 1) {
            if (rx < clipWidth && ry < clipHeight)
                std::memcpy(origin + ry * stride + std::size_t(rx) * 4, p, 4);
            continue;
        }
        // In the clip's own coordinates, where the clip is [0, width) x [0, height).
        const int left = std::max(int(sx) - int(clipLeft), 0);
        const int top = std::max(int(sy) - int(clipTop), 0);
        const int right = std::min(int(sx + sw) - int(clipLeft), int(clipWidth));
        const int bottom = std::min(int(sy + sh) - int(clipTop), int(clipHeight));
        if (right <= left || bottom <= top)
            continue;
        uint8_t* first = origin + std::size_t(top) * stride + std::size_t(left) * 4;
        if (bottom - top == 1) {
            uint32_t value;
            std::memcpy(&value, p, 4);
            detail::StoreRun<4>(first, right - left, value);
            continue;
        }
        FillRect(fb, clip.left + left, clip.top + top, right - left, bottom - top, p);
    }
}

inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}

// How long a side that waits spins before it sleeps: about what the other side takes for a piece, so that
// a steady stream of pieces costs no wake-ups, while an idle drawer soon gives its core back.
constexpr auto kSpin = std::chrono::microseconds(20);

} // namespace

void detail::DrawRreList32(Framebuffer& fb, const Rect& rect, const uint8_t* list, uint32_t count,
                           bool compact)
{
    if (compact)
        DrawList<true>(fb, rect, list, count);
    else
        DrawList<false>(fb, rect, list, count);
}

SubrectDrawer::SubrectDrawer()
{
    for (Piece& piece : m_pieces)
        piece.data = std::make_unique<uint8_t[]>(kPieceBytes);
    m_thread.Start([this] { Run(); });
}

SubrectDrawer::~SubrectDrawer()
{
    m_stop.store(true);
    {
        std::scoped_lock lock(m_sleepLock);
        m_wake.notify_all();
    }
    m_thread.Join();
}

template <class Ready> void SubrectDrawer::Await(std::atomic<int>& sleepers, Ready ready)
{
    if (ready())
        return;
    const auto until = std::chrono::steady_clock::now() + kSpin;
    for (unsigned i = 1;; ++i) {
        CpuRelax();
        if (ready())
            return;
        if (i % 64 == 0 && std::chrono::steady_clock::now() > until)
            break;
    }
    std::unique_lock lock(m_sleepLock);
    // The sleeper is counted before ready() is tested again, and the other side reads the count after making
    // ready() true (both sequentially consistent), so one of the two sees the other. A count, not a flag:
    // both threads may sleep on the same condition, and one waking must not hide the other.
    ++sleepers;
    m_wake.wait(lock, [&] { return ready(); });
    --sleepers;
}

void SubrectDrawer::WakeIfSleeping(std::atomic<int>& sleepers)
{
    if (sleepers.load() > 0) {
        std::scoped_lock lock(m_sleepLock);
        m_wake.notify_all();
    }
}

void SubrectDrawer::Draw(uint64_t index)
{
    // The piece before may still be in the other thread's hands: pieces are drawn strictly in turn.
    Await(m_drawnWaiter, [&] { return m_drawn.load(std::memory_order_acquire) == index; });
    const Piece& piece = m_pieces[index % kSlots];
    Framebuffer& fb = *piece.fb;
    if (piece.count > 0) {
        detail::DrawRreList32(fb, piece.rect, piece.data.get(), piece.count, piece.compact);
    } else {
        const Rect r = piece.rect.Intersect(fb.Bounds());
        if (!r.IsEmpty())
            FillRect(fb, r.left, r.top, r.Width(), r.Height(), piece.pixel);
    }
    m_drawn.store(index + 1);
    WakeIfSleeping(m_drawnWaiter);
}

bool SubrectDrawer::Claim(uint64_t& index)
{
    uint64_t next = m_claimed.load();
    while (next != m_queued.load()) {
        if (m_claimed.compare_exchange_weak(next, next + 1)) {
            index = next;
            return true;
        }
    }
    return false;
}

void SubrectDrawer::DrawUntil(uint64_t drawn)
{
    while (m_drawn.load(std::memory_order_acquire) < drawn) {
        // Rather than wait for a drawer that has not come round (asleep, or its core taken by another
        // program), this thread draws the next piece itself; only a piece the drawer is already drawing is
        // waited for.
        uint64_t index;
        if (Claim(index)) {
            Draw(index);
            continue;
        }
        // Every piece queued is taken, and only this thread queues: what is left is in the drawer's hands.
        Await(m_drawnWaiter, [&] { return m_drawn.load(std::memory_order_acquire) >= drawn; });
    }
}

uint8_t* SubrectDrawer::NextBuffer()
{
    const uint64_t queued = m_queued.load(std::memory_order_relaxed);
    if (queued - m_drawn.load(std::memory_order_acquire) >= kSlots)
        DrawUntil(queued - kSlots + 1);
    return m_pieces[queued % kSlots].data.get();
}

void SubrectDrawer::Publish()
{
    m_queued.store(m_queued.load(std::memory_order_relaxed) + 1);
    WakeIfSleeping(m_drawerSleeping);
}

void SubrectDrawer::QueueList(Framebuffer& fb, const Rect& rect, uint32_t count, bool compact)
{
    Piece& piece = m_pieces[m_queued.load(std::memory_order_relaxed) % kSlots];
    piece.fb = &fb;
    piece.rect = rect;
    piece.count = count;
    piece.compact = compact;
    Publish();
}

void SubrectDrawer::QueueFill(Framebuffer& fb, const Rect& rect, const uint8_t* pixel)
{
    NextBuffer();
    Piece& piece = m_pieces[m_queued.load(std::memory_order_relaxed) % kSlots];
    piece.fb = &fb;
    piece.rect = rect;
    piece.count = 0;
    std::memcpy(piece.pixel, pixel, 4);
    Publish();
}

void SubrectDrawer::Wait()
{
    DrawUntil(m_queued.load(std::memory_order_relaxed));
}

bool SubrectDrawer::Overlaps(const Rect& area) const
{
    // The pieces from the first not yet drawn to the last queued; only the update thread writes them.
    const uint64_t queued = m_queued.load(std::memory_order_relaxed);
    for (uint64_t i = m_drawn.load(std::memory_order_acquire); i != queued; ++i)
        if (!m_pieces[i % kSlots].rect.Intersect(area).IsEmpty())
            return true;
    return false;
}

bool SubrectDrawer::Idle() const
{
    return m_drawn.load(std::memory_order_acquire) == m_queued.load(std::memory_order_relaxed);
}

void SubrectDrawer::Run()
{
    for (;;) {
        Await(m_drawerSleeping, [&] { return m_claimed.load() != m_queued.load() || m_stop.load(); });
        uint64_t index;
        if (Claim(index))
            Draw(index);
        else if (m_stop.load())
            return; // stopped, with nothing left to draw
    }
}

} // namespace remote
