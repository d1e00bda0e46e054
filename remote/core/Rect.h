#pragma once

namespace remote {

// A rectangle by its edges: left and top inside, right and bottom just outside.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool operator==(const Rect&) const = default;

    Rect Intersect(const Rect& o) const
    {
        Rect r{left > o.left ? left : o.left, top > o.top ? top : o.top, right < o.right ? right : o.right,
               bottom < o.bottom ? bottom : o.bottom};
        if (r.IsEmpty())
            return Rect{};
        return r;
    }
    static Rect FromXYWH(int x, int y, int w, int h) { return Rect{x, y, x + w, y + h}; }
};

} // namespace remote
