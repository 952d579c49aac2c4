// Integer and float rectangles and points. KvRect and KvPoint are RECT and POINT underneath, so
// they go to platform calls as they are. Right and bottom edges are exclusive.
#pragma once

#include "platform/win32/KvWinTypes.h"

struct KvFloatPoint;

struct KvPoint : public POINT {
    KvPoint() : POINT{0, 0} {}
    KvPoint(LONG px, LONG py) : POINT{px, py} {}
    KvPoint(const POINT& p) : POINT(p) {}
    // Truncates toward zero, as the run time's float conversion does.
    KvPoint(const KvFloatPoint& p);

    KvPoint& Set(LONG px, LONG py)
    {
        x = px;
        y = py;
        return *this;
    }
    POINT* CopyTo(POINT* out) const
    {
        *out = *this;
        return out;
    }
    KvPoint operator-(const KvPoint& o) const { return KvPoint(x - o.x, y - o.y); }
    KvPoint& operator-=(const KvPoint& o)
    {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    KvPoint& operator+=(const KvPoint& o)
    {
        x += o.x;
        y += o.y;
        return *this;
    }
    bool operator==(const KvPoint& o) const { return x == o.x && y == o.y; }
    bool operator!=(const KvPoint& o) const { return x != o.x || y != o.y; }
};

struct KvRect : public RECT {
    // The default is the empty rectangle (0, 0, -1, -1), the only value IsEmpty accepts.
    KvRect() : RECT{0, 0, -1, -1} {}
    KvRect(const RECT& r) : RECT(r) {}
    KvRect(LONG l, LONG t, LONG r, LONG b) : RECT{l, t, r, b} {}

    KvRect& Set(LONG l, LONG t, LONG r, LONG b)
    {
        left = l;
        top = t;
        right = r;
        bottom = b;
        return *this;
    }
    KvRect& operator=(const RECT& r)
    {
        RECT::operator=(r);
        return *this;
    }
    RECT* CopyTo(RECT* out) const
    {
        *out = *this;
        return out;
    }
    void SetEmpty() { Set(0, 0, -1, -1); }
    bool IsEmpty() const { return left == 0 && top == 0 && right == -1 && bottom == -1; }

    LONG Width() const { return right - left; }
    LONG Height() const { return bottom - top; }
    LONG Area() const { return Width() * Height(); }
    KvPoint TopLeft() const { return KvPoint(left, top); }

    KvRect& Offset(LONG dx, LONG dy)
    {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
        return *this;
    }
    KvRect& operator+=(const POINT& p) { return Offset(p.x, p.y); }
    KvRect& operator-=(const POINT& p) { return Offset(-p.x, -p.y); }
    KvRect& Inflate(LONG dx, LONG dy)
    {
        left -= dx;
        right += dx;
        top -= dy;
        bottom += dy;
        return *this;
    }

    // A result without area becomes (0, 0, 0, 0), not the empty value, and answers false.
    bool Intersect(const RECT& other);
    bool IntersectRects(const RECT& a, const RECT& b);
    // No emptiness test: the coordinates of an empty rectangle take part.
    void Union(const RECT& other);
    bool Contains(const RECT& other) const
    {
        return other.left >= left && other.right <= right && other.top >= top && other.bottom <= bottom;
    }
    bool PtInRect(const POINT& p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }

    bool operator==(const RECT& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    bool operator!=(const RECT& o) const { return !(*this == o); }
    // Two KvRects compare through these, not through the RECT forms: with only those, C++20's
    // reversed candidate converts the other operand alike and the call is ambiguous.
    bool operator==(const KvRect& o) const { return *this == static_cast<const RECT&>(o); }
    bool operator!=(const KvRect& o) const { return !(*this == o); }

    void Normalize();
    // Shrinks one axis to the aspect x : y, never grows.
    void FitAspect(LONG x, LONG y, bool centre);
    void MoveInside(const RECT& bounds, bool clip);
};

static_assert(sizeof(KvRect) == sizeof(RECT) && sizeof(KvPoint) == sizeof(POINT));

struct KvFloatPoint {
    float x = 0.0f;
    float y = 0.0f;

    KvFloatPoint() = default;
    KvFloatPoint(float px, float py) : x(px), y(py) {}
    KvFloatPoint(const POINT& p) : x((float)p.x), y((float)p.y) {}

    KvFloatPoint& Set(float px, float py)
    {
        x = px;
        y = py;
        return *this;
    }
    KvFloatPoint operator+(const KvFloatPoint& o) const { return KvFloatPoint(x + o.x, y + o.y); }
    KvFloatPoint& operator+=(const KvFloatPoint& o)
    {
        x += o.x;
        y += o.y;
        return *this;
    }
    KvFloatPoint& operator-=(const KvFloatPoint& o)
    {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    // Exact comparison; a NaN component counts as different.
    bool operator!=(const KvFloatPoint& o) const { return x != o.x || y != o.y; }
    bool operator==(const KvFloatPoint& o) const { return !(*this != o); }
};

// A rectangle whose four values are all 0 stands for "no rectangle yet" where an operation says so.
struct KvFloatRect {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;

    KvFloatRect() = default;
    KvFloatRect(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
    KvFloatRect(const RECT& r) { *this = r; }

    KvFloatRect& Set(const float& l, const float& t, const float& r, const float& b)
    {
        left = l;
        top = t;
        right = r;
        bottom = b;
        return *this;
    }
    KvFloatRect& operator=(const RECT& r)
    {
        return Set((float)r.left, (float)r.top, (float)r.right, (float)r.bottom);
    }
    bool operator==(const KvFloatRect& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    bool operator!=(const KvFloatRect& o) const { return !(*this == o); }
    bool IsZero() const { return left == 0.0f && top == 0.0f && right == 0.0f && bottom == 0.0f; }

    float Width() const { return right - left; }
    float Height() const { return bottom - top; }
    KvFloatPoint GetCenter() const { return KvFloatPoint((left + right) * 0.5f, (top + bottom) * 0.5f); }

    KvFloatRect& Offset(const float& dx, const float& dy)
    {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
        return *this;
    }
    KvFloatRect& operator+=(const KvFloatPoint& p) { return Offset(p.x, p.y); }
    KvFloatRect& operator-=(const KvFloatPoint& p) { return Offset(-p.x, -p.y); }
    KvFloatRect OffsetCopy(const float& dx, const float& dy) const
    {
        KvFloatRect r(*this);
        return r.Offset(dx, dy);
    }
    KvFloatRect& Inflate(const float& dx, const float& dy)
    {
        left -= dx;
        right += dx;
        top -= dy;
        bottom += dy;
        return *this;
    }

    // With zeroIsEmpty, an all-zero rectangle takes the other whole.
    void Union(const KvFloatRect& other, bool zeroIsEmpty);
    void SetUnion(const KvFloatRect& a, const KvFloatRect& b);
    bool Intersect(const KvFloatRect& other);
    void Normalize();
    // Bounding box with every point counted as a pixel (right and bottom one past the largest).
    void SetBounds(const KvFloatPoint* points, int n);

    // The covering integer rectangle: edges pushed outward by the float nearest 0.499, then
    // rounded half to even.
    KvRect GetOuterRect() const;
    void GetOuterRect(KvRect* out) const { *out = GetOuterRect(); }
    void GetOuterRect(KvRect& out) const { out = GetOuterRect(); }
    // The integer rectangle inside: edges pulled inward by 0.499, then rounded.
    KvRect GetInnerRect() const;
    void GetInnerRect(KvRect* out) const { *out = GetInnerRect(); }
    void GetInnerRect(KvRect& out) const { out = GetInnerRect(); }

    // Shrinks one axis to the aspect rectangle's width : height, never grows.
    void FitAspect(const KvFloatRect& aspect, bool centre);
    void MoveInside(const KvFloatRect& bounds, bool clip);
};
