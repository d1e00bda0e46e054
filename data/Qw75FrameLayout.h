#pragma once

// The layout of a parsed frame: every word the parse reads to file the blocks (the section headers, each
// block's id and next offset, and the record offset of the blocks that point at a record), with the
// buffer and size it was read from. A live instrument sends frame after frame of one layout, only the
// values changing; a frame of the same layout in the same buffer would be filed exactly as the last one
// was, so the container's parse of that one stands for a parse of this one, its views now reading the new
// values. One owner thread.

#include "data/CQwData.h"

#include <cstdint>
#include <vector>

namespace data {

class Qw75FrameLayout {
public:
    // Keeps the layout of frame, which was just parsed whole under limits.
    void Take(bytes::Bytes frame, const Qw75FrameLimits& limits);
    // True when frame lies in the same buffer with the same size, every word of the kept layout holds the
    // same value in it, and the limits are the kept ones.
    bool Same(bytes::Bytes frame, const Qw75FrameLimits& limits) const;
    // The next frame is parsed anew.
    void Forget();
    // Counts the layouts taken: a resolved item compares it to know when to resolve again.
    uint64_t generation() const { return m_generation; }

private:
    struct Word {
        uint32_t offset;
        uint32_t value;
    };
    // Words that follow one another in the frame (a section header and the block head after it), as
    // 8-byte pieces; an odd word ends as one of 4 bytes.
    struct Pair {
        uint32_t offset;
        uint64_t value;
    };
    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
    Qw75FrameLimits m_limits;
    bool m_kept = false;
    std::vector<Word> m_words;
    std::vector<Pair> m_pairs;
    std::vector<Word> m_singles;
    uint64_t m_generation = 0;
};

} // namespace data
