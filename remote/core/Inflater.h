#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

struct z_stream_s;

namespace remote {

// One inflate stream that continues across the rectangles of a session, as the server's compressor does.
// It starts uninitialised and is initialised on its first use; Reset sets it back (a new session).
class Inflater {
public:
    Inflater();
    ~Inflater();
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // Inflates the input with a sync flush into at most outCapacity bytes; produced is what was written.
    // Returns zlib's result (negative on error); initRc receives inflateInit's result when that failed.
    int Inflate(const uint8_t* in, std::size_t inLength, uint8_t* out, std::size_t outCapacity,
                std::size_t& produced, int& initRc);
    void Reset();
    // Where the last Inflate stopped reading its input, and how much of it was left.
    const uint8_t* LastInputEnd() const { return m_lastIn; }
    std::size_t LastInputLeft() const { return m_lastLeft; }
    bool Initialised() const { return m_initialised; }

private:
    std::unique_ptr<z_stream_s> m_z;
    bool m_initialised = false;
    const uint8_t* m_lastIn = nullptr;
    std::size_t m_lastLeft = 0;
};

} // namespace remote
