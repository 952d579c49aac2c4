// Feeds arbitrary bytes to the font path the headline uses: a font added from memory, its
// names, a transform's engine type, glyph outlines as polygons and measuring. Any input must
// give a clean refusal or usable results, never a crash or a read outside the input. The same
// bytes also drive the outline conversion directly as engine points, whose type bytes may then
// form any sequence.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "KvText/KvDraw.h"
#include "KvText/KvTextFont.h"

namespace {

KvDraw* Draw()
{
    static KvDraw* draw = [] {
        KvDraw* d = new KvDraw;
        const LONG setting = 65000;
        d->InitEngineEx(setting, nullptr);
        return d;
    }();
    return draw;
}

void Font(const uint8_t* data, size_t size, SHORT format)
{
    KvReferencedData* source = KvReferencedData::CopyOf(data, size);
    if (!source)
        return;
    KvInterfacePtr<IKvTextFont> font(KvTextFont::CreateFromMemory(Draw(), source, format, -format));
    source->Release();
    if (!font)
        return;
    volatile size_t sink = strlen(font->GetFullName()) + strlen(font->GetFamilyName()) + font->GetSpaceAdvance(nullptr);
    (void)sink;
    KvInterfacePtr<IKvTextTransformMan> man(font->GetTransformMan());
    const float points = 72;
    const SHORT value = 0, dpi = 96;
    KvInterfacePtr<IKvTextTransform> t(man->CreateTransform(points, value, dpi));
    if (!t)
        return;
    const float one = 1, minusOne = -1;
    t->SetScale(one, minusOne);
    KvInterfacePtr<IKvUnknown> tu;
    t->QueryInterface(IID_IKvUnknown, &tu);
    man->SelectObject(tu);
    for (char16_t c : u"Ag &\u00E9\u4E00") {
        KvInterfacePtr<IKvPolygon> p;
        p.Attach(new KvPolygon);
        Draw()->GetGlyphOutline((SHORT)c, p);
        KvFloatRect b;
        p->GetBounds(b);
        font->HasGlyph((SHORT)c);
    }
    KvRect box;
    const BYTE flag = 0;
    const LONG extra = 0;
    t->MeasureTextW(flag, extra, u"Lumvero \u4E00", box);
}

void Conversion(const uint8_t* data, size_t size)
{
    const size_t n = size / 3;
    std::vector<double> x(n), y(n);
    std::vector<BYTE> t(n);
    static const BYTE kTypes[] = {0x10, 0x14, 0x18, 0x19};
    for (size_t i = 0; i < n; ++i) {
        t[i] = data[3 * i] < 240 ? kTypes[data[3 * i] & 3] : data[3 * i];
        x[i] = (int8_t)data[3 * i + 1];
        y[i] = (int8_t)data[3 * i + 2];
    }
    KvInterfacePtr<IKvPolygon> p;
    p.Attach(new KvPolygon);
    KvAppendEngineOutline(p, x.data(), y.data(), t.data(), (LONG)n, 1, 2);
    KvFloatRect b;
    p->GetBounds(b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Font(data, size, -3);
    Font(data, size, -2);
    Conversion(data, size);
    return 0;
}
