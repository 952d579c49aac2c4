// ".qzv" shape archives from arbitrary bytes, loaded as the pen style library loads its shapes:
// the archive and its POLD block must be refused or read within their bytes, and the picture
// that comes out must answer its bounds and first polygon, stroke with its own pens, take the
// colours of a short palette whatever its fills' colour specs name, and answer hit tests.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "KvGfxLib2/KvTemplateVectorManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = [] {
        char pattern[] = "/tmp/kvfuzz-qzv-XXXXXX";
        return std::string(mkdtemp(pattern)) + "/shape.qzv";
    }();
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    fwrite(data, 1, size, f);
    fclose(f);
    KvTemplateVectorManager manager;
    manager.SetCentreOnLoad(size % 2 == 0);
    std::shared_ptr<KvTemplateVector> picture = manager.LoadFile(path);
    if (!picture)
        return 0;
    picture->GetBounds();
    KvInterfacePtr<IKvPolygon> first = picture->GetPolygon(true);
    KvVectorDrawPen pen;
    static const COLORREF palette[3] = {0x0000FF, 0x808080, 0xFFFFFF};
    KvVectorDraw& draw = KvSharedVectorDraw();
    for (LONG i = 0; i < picture->GetCount(); ++i) {
        KvTemplateSubVector e;
        if (!picture->GetEntryRecoloured(i, e, palette, 3) || !e.polygon || !e.pen)
            continue;
        KvVDPStrokeSettings s = e.pen->GetStrokeSettings();
        if (!(std::fabs(s.width) < 1e3f))
            continue;
        KvInterfacePtr<IKvPolygon> out(static_cast<IKvPolygon*>(new KvPolygon));
        pen.Stroke(out, e.polygon, s);
        draw.SetPen(e.pen);
        draw.SetBrush(e.brush);
        const float minimum = 1.0f;
        draw.HitTest(e.polygon, KvFloatPoint(0.5f, 0.5f), minimum, i % 2 == 0, true, false);
    }
    KvReleaseVectorDraw(draw);
    return 0;
}
