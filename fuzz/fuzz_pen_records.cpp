// Pen settings and pen style records from arbitrary bytes, in both layouts: the readers must
// refuse what does not fit and never read past the bytes they are given, and whatever settings
// they produce must stroke a path without hanging; and the bytes read as a contour must stroke
// with every join and with dashes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "KvApp/KvStandaloneApp.h"
#include "KvGfxLib2/KvGfxLibrary.h"
#include "KvGfxLib2/KvVectorPenProperties2.h"
#include "KvVector/KvPolygon.h"

namespace {

KvStandaloneApp& App()
{
    static KvStandaloneApp* app = [] {
        auto* a = new KvStandaloneApp(true);
        a->AddLibrary(GetGfxLibraryEntryPoint());
        return a;
    }();
    return *app;
}

void Stroke(const KvVectorPenProperties2& pen)
{
    KvVDPStrokeSettings s = pen.GetStrokeSettings();
    // Widths from records are unchecked; keep the disc sizes within what a test machine holds.
    if (!(std::fabs(s.width) < 1e4f))
        return;
    KvInterfacePtr<IKvPolygon> in, out;
    in.Attach(new KvPolygon);
    out.Attach(new KvPolygon);
    float *x, *y;
    BYTE* t;
    in->AddContour(&x, &y, &t, 4, false, false);
    const float px[4] = {0, 100, 100, 0}, py[4] = {0, 0, 100, 60};
    const BYTE types[4] = {KV_PT_MOVETO_CLOSED, KV_PT_LINETO, KV_PT_CUBIC, KV_PT_CUBIC};
    for (int i = 0; i < 4; ++i)
        x[i] = px[i], y[i] = py[i], t[i] = types[i];
    KvVectorDrawPen stroker;
    stroker.SetScale(1.0f);
    stroker.Stroke(out, in, s);
}

// The input read as a contour: 9 bytes a point (x, y as floats, a type byte), stroked with the
// pen kinds, joins and dashes; hostile coordinates must neither hang the walk nor crash.
void StrokeContour(const std::vector<BYTE>& bytes)
{
    const size_t n = bytes.size() / 9;
    if (n < 2 || n > 4096)
        return;
    KvInterfacePtr<IKvPolygon> in, out;
    in.Attach(new KvPolygon);
    out.Attach(new KvPolygon);
    float *x, *y;
    BYTE* t;
    in->AddContour(&x, &y, &t, static_cast<DWORD>(n), false, false);
    for (size_t i = 0; i < n; ++i) {
        std::memcpy(&x[i], &bytes[9 * i], 4);
        std::memcpy(&y[i], &bytes[9 * i + 4], 4);
        t[i] = bytes[9 * i + 8];
    }
    static const int kFlags[3] = {0, 1, 4};
    static const int kJoins[4] = {0, 1, 2, 3};
    KvVectorDrawPen stroker;
    stroker.SetScale(1.0f);
    for (int flags : kFlags)
        for (int join : kJoins) {
            KvVDPStrokeSettings s;
            s.width = 3;
            s.joinKind = join;
            s.joinExtent = 2;
            s.hasStyle = flags != 0;
            s.styleFlags = flags;
            s.pattern = {2, -1};
            out->RemoveAll();
            stroker.Stroke(out, in, s);
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    App();
    std::vector<BYTE> bytes(data, data + size);
    const BYTE* end = bytes.data() + bytes.size();
    for (bool word : {false, true}) {
        KvVectorPenProperties2 pen;
        pen.SetWordLayout(word);
        const BYTE* cursor = bytes.data();
        if (pen.Read(&cursor, end))
            Stroke(pen);
        KvVectorPenStyle style;
        style.SetWordLayout(word);
        cursor = bytes.data();
        style.Read(&cursor, end);
    }
    StrokeContour(bytes);
    return 0;
}
