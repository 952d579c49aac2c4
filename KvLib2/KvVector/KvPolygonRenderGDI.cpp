/*
 * Draws a polygon through GDI by replaying its contours as move, line and Bézier calls on a device
 * context. Render collects those calls in a path and then strokes and fills it.
 * RenderUntransformed issues the calls alone, without a matrix, so they join whatever path the
 * caller has open on the context.
 */
#include "KvVector/KvPolygonRenderGDI.h"

#include "KvUtil2/KvMatrixList.h"
#include "KvVector/KvPolygonWalk.h"
#include "platform/gdi/KvGdiPath.h"

KV_DEFINE_GUID(IID_IKvPolygonRenderGDI, 0x108C1A31, 0x4A1C, 0x4993, 0xBE, 0xE5, 0x9F, 0x80, 0xEA, 0xC6, 0xFB, 0x03);
KV_DEFINE_GUID(CLSID_KvPolygonRenderGDI, 0x230BB8D0, 0x9C8E, 0x4323, 0xA0, 0x95, 0x48, 0xB8, 0x75, 0xE6, 0xB1, 0x46);

namespace {

// Device coordinates are integers by truncation toward zero (10.9 -> 10, -10.9 -> -10).
POINT DevicePoint(const float* x, const float* y, DWORD i, const KvMatrixList* transform)
{
    // Works on copies because the transform writes its results in place; the contour's own points
    // stay unchanged.
    float px = x[i], py = y[i];
    if (transform)
        transform->TransformArrays(&px, &py, 1);
    return POINT{(LONG)px, (LONG)py};
}

}  // namespace

bool KvPolygonRenderGDI::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvPolygonRenderGDI>(this, iid, IID_IKvPolygonRenderGDI, out))
        return true;
    return KvUnknown::QueryInterface(iid, out);
}

void KvPolygonRenderGDI::IssueFigures(HDC dc, const KvInterfacePtr<IKvPolygon>& polygon,
                                      const KvMatrixList* transform)
{
    KvForEachContourArrays(polygon, [&](const KvInterfacePtr<IKvContour>&, const float* x, const float* y,
                                        const BYTE* types, DWORD n) {
        // The loop header does not advance i: each case steps over the points it used, and the
        // default must step too or an unknown type would loop for ever.
        for (DWORD i = 0; i < n;) {
            switch (types[i]) {
            case KV_PT_MOVETO_CLOSED:
            case KV_PT_MOVETO_OPEN: {
                POINT p = DevicePoint(x, y, i, transform);
                MoveToEx(dc, p.x, p.y, nullptr);
                i += 1;
                break;
            }
            case KV_PT_LINETO: {
                POINT p = DevicePoint(x, y, i, transform);
                LineTo(dc, p.x, p.y);
                i += 1;
                break;
            }
            case KV_PT_CUBIC: {
                // A piece whose end would be one past the last point is the curve that closes
                // the contour: it ends at point 0. One cut shorter issues nothing.
                if (i + 2 <= n) {
                    // With n = 6, a piece at i = 4 has its controls at 4 and 5 and ends at point
                    // 0; at i = 5 it fails the test above.
                    DWORD end = i + 2 < n ? i + 2 : 0;
                    POINT piece[3] = {DevicePoint(x, y, i, transform), DevicePoint(x, y, i + 1, transform),
                                      DevicePoint(x, y, end, transform)};
                    // Three points suffice, since PolyBezierTo starts at the current position left
                    // by the call before and moves it to the curve's end.
                    PolyBezierTo(dc, piece, 3);
                }
                i += 3;
                break;
            }
            default:
                i += 1;
                break;
            }
        }
    });
}

void KvPolygonRenderGDI::Render(HDC dc, const KvInterfacePtr<IKvPolygon>& polygon, KvMatrixList* transform,
                                KvGfxDrawParams*)
{
    BeginPath(dc);
    IssueFigures(dc, polygon, transform);
    EndPath(dc);
    // Uses the pen and brush selected in the context, closes any figure still open and discards
    // the path.
    StrokeAndFillPath(dc);
}

void KvPolygonRenderGDI::RenderUntransformed(HDC dc, const KvInterfacePtr<IKvPolygon>& polygon)
{
    IssueFigures(dc, polygon, nullptr);
}
