#pragma once
// An axis-aligned rectangle in screen units: left and top inclusive, right and
// bottom exclusive, floats as the engine keeps them.

struct VxRect {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;

    constexpr VxRect() = default;
    constexpr VxRect(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}

    constexpr float GetWidth() const { return right - left; }
    constexpr float GetHeight() const { return bottom - top; }
    constexpr void SetCorners(float l, float t, float r, float b) {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    // Moves the rectangle so that its top-left corner is at (x, y), keeping its size.
    constexpr void SetPosition(float x, float y) {
        right += x - left;
        bottom += y - top;
        left = x;
        top = y;
    }
    constexpr void SetSize(float width, float height) {
        right = left + width;
        bottom = top + height;
    }
    constexpr void Translate(float dx, float dy) {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    // True for a point on the left or top edge, false on the right or bottom one.
    constexpr bool IsInside(float x, float y) const {
        return x >= left && x < right && y >= top && y < bottom;
    }
    constexpr bool IsEmpty() const { return !(right > left) || !(bottom > top); }
    friend constexpr bool operator==(const VxRect &, const VxRect &) = default;
};
