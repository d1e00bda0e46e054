#pragma once

// Indexes one QW750 frame: walks the buffer once and files every block with the data object of its class.
// Nothing is copied; the caller keeps the buffer alive and unchanged while it uses any result, and calls
// Reset before each new frame. One owner thread.

#include "data/CQwData.h"

#include <array>
#include <memory>

namespace data {

class CQwDataContainer {
public:
    explicit CQwDataContainer(const Qw75FrameLimits& limits = {}) : m_limits(limits) {}
    CQwDataContainer(const CQwDataContainer&) = delete;
    CQwDataContainer& operator=(const CQwDataContainer&) = delete;
    ~CQwDataContainer() { Reset(); }

    // Walks the frame. True when the whole buffer was walked; false for an empty frame, a block id without
    // a class, or an item that does not fit the frame (a section header or block head cut short, a next
    // offset that does not lie after the block head and inside the frame). The blocks before the fault stay
    // filed; callers reset and show no values for a frame that failed.
    bool Parse(bytes::Bytes frame);
    // Clears every data object and forgets which were present; frameValue stays.
    void Reset();
    // The object of data class 1 to 7 if the current frame held a block of it, else null.
    CQwData* GetData(int dataClass) const;
    template <class T> T* GetData() const { return static_cast<T*>(GetData(static_cast<int>(T::kClass))); }
    // The owned object of the block's class, created on first use; null for an id without a class.
    CQwData* CreateData(uint32_t blockId);

    // The section counts beyond which blocks are not filed; they apply from the next Parse.
    void SetLimits(const Qw75FrameLimits& limits);
    const Qw75FrameLimits& limits() const { return m_limits; }

    uint32_t frameValue = 0;

private:
    Qw75FrameLimits m_limits;
    // Indexed by data class (1 to 7); filled for every block of a frame, so plain arrays.
    static constexpr size_t kClasses = 8;
    std::array<std::unique_ptr<CQwData>, kClasses> m_owned;
    std::array<CQwData*, kClasses> m_present{};
};

} // namespace data
