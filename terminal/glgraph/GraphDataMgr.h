#pragma once

// The point store of one trend curve: a ring of samples sized to the X span of its frame, thinned to two
// entries (the largest and the smallest sample) per pixel column once more than two samples fall on a
// column, an automatic vertical scale rounded to three significant digits, and the float vertices the
// frame draws in one call. Storage follows the drawing width, never the sample count: with thinning the
// ring holds at most twice the width.
//
// Plain C++ (no Qt, no OpenGL), so that tests and benchmarks use it without a window. Append and Update
// take the store's lock; Configure and the accessors take none, so the store belongs to one thread (the
// frame's window thread) and the lock only keeps a scale callback from re-entering a half-done Update.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace glgraph {

struct Vertex {
    float x = 0;
    float y = 0;
    float z = 0;
};

// Rounds a data range outwards to at most three significant digits: each end moves one step of its last
// kept digit beyond the data, or onto the next grid value. Ranges with an end within 1e-6 of zero are left
// as they are.
inline void NiceRange(double& lo, double& hi)
{
    if (std::fabs(lo) < 1e-6 || std::fabs(hi) < 1e-6)
        return;
    const double sLo = std::fabs(lo) > 1000 ? 1.0 : 1e6;
    const double sHi = std::fabs(hi) > 1000 ? 1.0 : 1e6;
    double h = lo * sLo, f = 1;
    while (h >= 1000 || h <= -1000) {
        f *= 10;
        h /= 10;
    }
    const double m = std::trunc(h);
    if (m < 0 || std::fabs(lo * sLo - m * f) < 1)
        lo = f * (m - 1) / sLo;
    else
        lo = f * m / sLo;
    double g = hi * sHi, r = 1;
    while (g >= 1000 || g <= -1000) {
        r *= 10;
        g /= 10;
    }
    const double u = std::trunc(g);
    if (u >= 0 || std::fabs(hi * sHi - u * r) < 1)
        hi = r * (u + 1) / sHi;
    else
        hi = r * u / sHi;
}

template <class T> class GraphDataMgr {
public:
    virtual ~GraphDataMgr() = default;

    // Empties the store for `capacity` samples across `width` pixels of `height` pixels. The ring holds
    // every sample when there are at most two a column, otherwise two entries a column; a limit of 0 (no
    // capacity, or no width) becomes 1, so that Append never divides by nothing.
    void Configure(unsigned capacity, unsigned width, int height)
    {
        m_ring.clear();
        m_vertices.clear();
        m_counter = 0;
        m_head = 0;
        m_capacity = capacity;
        m_width = width;
        m_height = height;
        m_ratio = static_cast<double>(capacity) / static_cast<double>(width);
        m_limit = (m_ratio >= 2 || std::isnan(m_ratio)) ? 2 * width : capacity;
        if (m_limit == 0)
            m_limit = 1;
    }

    // 1 when stored, 0 for a null pointer, no values or a store without capacity (nothing is kept then:
    // there is no X span to place the samples on).
    int Append(const T* values, unsigned count)
    {
        if (!values || count == 0 || m_capacity == 0)
            return 0;
        std::scoped_lock lock(m_lock);
        for (unsigned i = 0; i < count; ++i)
            put(values[i]);
        return 1;
    }

    void Clear()
    {
        m_ring.clear();
        if (m_scaleChanged)
            m_scaleChanged();
        m_vertices.clear();
        m_head = 0;
        m_dataMax = m_dataMin = 0;
        m_counter = 0;
    }

    // Rescales (when automatic) and rebuilds the vertices.
    void Update()
    {
        std::scoped_lock lock(m_lock);
        if (m_autoScale && !m_ring.empty()) {
            m_dataMax = m_dataMin = static_cast<double>(m_ring[0]);
            for (const T& v : m_ring) {
                m_dataMax = std::max(m_dataMax, static_cast<double>(v));
                m_dataMin = std::min(m_dataMin, static_cast<double>(v));
            }
            if (m_dataMax == m_upper && m_dataMin == m_lower) {
                if (m_ring.size() == 1 && m_scaleChanged)
                    m_scaleChanged();
            } else {
                double lo = m_dataMin, hi = m_dataMax;
                NiceRange(lo, hi);
                m_upper = hi;
                m_lower = lo;
                if (m_scaleChanged)
                    m_scaleChanged();
            }
        }
        BuildVertices();
    }

    // Two vertices per ring entry, the newest at the right edge; each entry is a horizontal segment one
    // step wide. Nothing changes while the ring is empty.
    void BuildVertices()
    {
        if (m_ring.empty())
            return;
        const std::size_t n = m_ring.size();
        m_vertices.resize(2 * n);
        const float step = static_cast<float>(m_width) / static_cast<float>(m_limit);
        for (std::size_t i = 0; i < n; ++i) {
            const double v = static_cast<double>(m_ring[(m_head + n - i - 1) % n]);
            const float x1 = static_cast<float>(m_width) - static_cast<float>(i) * step;
            const float x2 = x1 - step;
            float y;
            if (m_upper == m_lower)
                y = static_cast<float>(m_height / 2);
            else
                y = static_cast<float>((v - m_lower) * (m_height - 4) / (m_upper - m_lower) + 2);
            m_vertices[2 * i] = {x1, y, 0};
            m_vertices[2 * i + 1] = {x2, y, 0};
        }
    }

    void SetScaleCallback(std::function<void()> callback) { m_scaleChanged = std::move(callback); }
    void SetAutoScale(bool on) { m_autoScale = on; }
    void SetRange(double upper, double lower)
    {
        m_upper = upper;
        m_lower = lower;
    }

    unsigned Capacity() const { return m_capacity; }
    unsigned Limit() const { return m_limit; }
    unsigned Head() const { return m_head; }
    std::size_t RingSize() const { return m_ring.size(); }
    T RingAt(std::size_t i) const { return m_ring[i]; }
    double Upper() const { return m_upper; }
    double Lower() const { return m_lower; }
    bool AutoScale() const { return m_autoScale; }
    const std::vector<Vertex>& Vertices() const { return m_vertices; }

private:
    void advance() { m_head = (m_head + 1) % m_limit; }
    void write(const T& v)
    {
        if (m_head < m_ring.size())
            m_ring[m_head] = v;
        else
            m_ring.push_back(v);
        advance();
    }
    static void mergeInto(T& high, T& low, const T& v)
    {
        const T hi = std::max(high, low), lo = std::min(high, low);
        high = std::max(hi, v);
        low = std::min(lo, v);
    }
    void put(const T& v)
    {
        if (m_ratio <= 2) {
            write(v);
        } else {
            const auto column = [this](double counter) {
                return static_cast<long long>(std::floor(counter / m_ratio));
            };
            const long long c = column(m_counter);
            if (m_head >= m_ring.size()) {
                // Still growing: the column's two entries are ring[2c] and ring[2c + 1].
                const std::size_t at = static_cast<std::size_t>(2 * c);
                if (at + 1 < m_ring.size())
                    mergeInto(m_ring[at], m_ring[at + 1], v);
                else
                    write(v);
            } else {
                const bool first = c != column(static_cast<double>(m_counter) - 1);
                const bool second = !first && c != column(static_cast<double>(m_counter) - 2);
                if (first || second) {
                    write(v);
                } else {
                    const std::size_t n = m_ring.size();
                    mergeInto(m_ring[(m_head + n - 2) % n], m_ring[(m_head + n - 1) % n], v);
                }
            }
        }
        m_counter = (m_counter + 1) % m_capacity;
    }

    std::vector<T> m_ring;
    unsigned m_head = 0;
    unsigned m_counter = 0;
    bool m_autoScale = false;
    double m_upper = 0.001;
    double m_lower = -0.001;
    double m_dataMax = 0;
    double m_dataMin = 0;
    unsigned m_capacity = 0;
    unsigned m_limit = 0;
    double m_ratio = 0;
    unsigned m_width = 0;
    int m_height = 0;
    std::vector<Vertex> m_vertices;
    std::recursive_mutex m_lock;
    std::function<void()> m_scaleChanged;
};

} // namespace glgraph
