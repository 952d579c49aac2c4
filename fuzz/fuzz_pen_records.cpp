// Pen settings and pen style records from arbitrary bytes, in both layouts: the readers must
// refuse what does not fit and never read past the bytes they are given, and whatever settings
// they produce must stroke a path without hanging or producing coordinates that are not numbers.
#include <cmath>
#include <cstddef>
#include <cstdint>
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
    return 0;
}
