// The foundation records the vector code uses (rectangles, points, the matrix chain). While the
// foundation's own headers are still being written, the plain records are declared here with the
// foundation's layout; once they land this file only includes them.
#pragma once

#include "platform/win32/KvWinTypes.h"

#if __has_include("KvUtil2/KvRect.h")
#include "KvUtil2/KvRect.h"
#else
struct KvPoint {
    LONG x = 0;
    LONG y = 0;
    KvPoint() = default;
    KvPoint(LONG ax, LONG ay) : x(ax), y(ay) {}
};
struct KvFloatPoint {
    float x = 0;
    float y = 0;
    KvFloatPoint() = default;
    KvFloatPoint(float ax, float ay) : x(ax), y(ay) {}
};
struct KvRect {
    LONG left = 0, top = 0, right = -1, bottom = -1;
    KvRect() = default;
    KvRect(LONG l, LONG t, LONG r, LONG b) : left(l), top(t), right(r), bottom(b) {}
    LONG Width() const { return right - left; }
    LONG Height() const { return bottom - top; }
};
struct KvFloatRect {
    float left = 0, top = 0, right = 0, bottom = 0;
    KvFloatRect() = default;
    KvFloatRect(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
};
#endif

#if __has_include("KvUtil2/KvTransform.h")
#include "KvUtil2/KvTransform.h"
#define KV_HAVE_MATRIX_LIST 1
#elif __has_include("KvUtil2/KvMatrix.h")
#include "KvUtil2/KvMatrix.h"
#define KV_HAVE_MATRIX_LIST 1
#else
#define KV_HAVE_MATRIX_LIST 0
class KvMatrixList;
#endif
