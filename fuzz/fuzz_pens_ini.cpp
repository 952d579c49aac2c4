// Pens.ini text from arbitrary bytes, read by the pen style library in a scratch plug-in folder
// that holds one good shape archive: the library must load without crashing, stop at the
// section list's buffer, keep shape names inside the shapes folder, and every style it builds
// must stroke a path without hanging or producing coordinates that are no numbers.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "KvVector/KvPolylineBlockWriter.h"
#include "plugin/styles/KvPSVectorPenStyleManager.h"

namespace {

const std::string& Folder()
{
    static const std::string folder = [] {
        char pattern[] = "/tmp/kvfuzz-pens-XXXXXX";
        std::string f = std::string(mkdtemp(pattern)) + "/";
        std::system(("mkdir -p '" + f + "Styles/Shapes'").c_str());
        KvInterfacePtr<IKvPolygon> tri(static_cast<IKvPolygon*>(new KvPolygon));
        float *x, *y;
        BYTE* t;
        tri->AddContour(&x, &y, &t, 3, false, false);
        const float px[3] = {-1, 1, 0}, py[3] = {1, 1, -2};
        for (int i = 0; i < 3; ++i)
            x[i] = px[i], y[i] = py[i], t[i] = i ? KV_PT_LINETO : KV_PT_MOVETO_CLOSED;
        KvSavePolylineArchive(f + "Styles/Shapes/Tri.qzv", KvShapeBlock(tri));
        return f;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& folder = Folder();
    FILE* f = fopen((folder + "Styles/Pens.ini").c_str(), "wb");
    if (!f)
        return 0;
    fwrite(data, 1, size, f);
    fclose(f);
    KvPSVectorPenStyleManager library;
    library.Load(folder);
    if (library.GetCount() < 1 || library.FindStyle("default") != library.GetStyle(0))
        abort();
    KvVectorDrawPen pen;
    for (LONG i = 0; i < library.GetCount(); ++i) {
        KvInterfacePtr<IKvPolygon> in(static_cast<IKvPolygon*>(new KvPolygon)), out(
            static_cast<IKvPolygon*>(new KvPolygon));
        float *x, *y;
        BYTE* t;
        in->AddContour(&x, &y, &t, 3, false, false);
        const float px[3] = {0, 60, 60}, py[3] = {0, 0, 40};
        for (int k = 0; k < 3; ++k)
            x[k] = px[k], y[k] = py[k], t[k] = k ? KV_PT_LINETO : KV_PT_MOVETO_OPEN;
        pen.Stroke(out, in, library.GetStyle(i)->GetStrokeSettings(6.0f, 2, 1.0f));
        for (KvContourPosition pos = out->GetHeadPosition(); pos;) {
            KvInterfacePtr<IKvContour> c = out->GetNext(pos);
            const float *cx, *cy;
            const BYTE* ct;
            DWORD n;
            c->GetArrays(&cx, &cy, &ct, &n);
            for (DWORD k = 0; k < n; ++k)
                if (!std::isfinite(cx[k]) || !std::isfinite(cy[k]))
                    abort();
        }
    }
    return 0;
}
