// A filter module for the framework's tests: it inverts every plane it is given inside the
// selection, weighted by the mask, and fails on request. KV_TEST_FILTER chooses the behaviour:
//   (unset)        invert
//   text:MESSAGE   Start raises the text
//   code:N         Start raises the 16-bit code N
//   exception      Start throws a library exception
//   other          Start throws something else
//   params:N       the filter asks for an N-byte parameter block
//   copy           the tile loop runs but nothing is changed: the output is the source
#include "plugin/framework/KvPSEntry.h"
#include "platform/win32/KvWinResource.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string Behaviour()
{
    const char* v = getenv("KV_TEST_FILTER");
    return v ? v : "";
}

class KvInvertFilter : public KvPSFilter {
public:
    int32 GetParameterSize() override
    {
        std::string b = Behaviour();
        return b.rfind("params:", 0) == 0 ? atoi(b.c_str() + 7) : 0;
    }
    void SetParameterBlock(void* block) override { m_block = static_cast<BYTE*>(block); }
    void InitParameters() override
    {
        if (!m_block)
            throw "Parameters not set";
        memcpy(m_block, "init", 4);
    }

    void Start() override
    {
        std::string b = Behaviour();
        if (b.rfind("text:", 0) == 0) {
            static std::string text;
            text = b.substr(5);
            throw text.c_str();
        }
        if (b.rfind("code:", 0) == 0)
            throw (int16)atoi(b.c_str() + 5);
        if (b == "exception")
            throw new KvException;
        if (b == "other")
            throw 2.5;
        SetWithTransparency(true);
        m_copy = b == "copy";
        FilterImage();
    }

    void Render(KvPSPixelBuffer* in, KvPSPixelBuffer* out, KvRect*) override
    {
        if (m_copy)
            return;  // the host filled the output with the source
        for (LONG y = 0; y < in->height; ++y) {
            const BYTE* s = in->Row(y);
            BYTE* d = out->Row(y);
            for (LONG i = 0; i < in->width * in->bytesPerPixel; ++i)
                d[i] = (BYTE)(255 - s[i]);
        }
    }

    void RenderMasked(KvPSPixelBuffer* in, KvPSPixelBuffer* out, KvPSPixelBuffer* mask, KvRect*) override
    {
        if (m_copy)
            return;
        for (LONG y = 0; y < in->height; ++y) {
            const BYTE* s = in->Row(y);
            const BYTE* m = mask->Row(y);
            BYTE* d = out->Row(y);
            for (LONG x = 0; x < in->width; ++x)
                for (LONG p = 0; p < in->bytesPerPixel; ++p) {
                    int v = s[x * in->bytesPerPixel + p];
                    d[x * in->bytesPerPixel + p] = (BYTE)(v + ((255 - 2 * v) * m[x]) / 255);
                }
        }
    }

private:
    BYTE* m_block = nullptr;
    bool m_copy = false;
};

KvInvertFilter theApp;
KvAfxModuleRun theModuleRun(theApp);

#ifdef KV_TEST_MALFORMED_PROPERTY_LIST
// Counts one property but ends inside its header.
const unsigned char kBroken[] = {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 'M', 'I', 'B', '8', 'd', 'n'};
const KvResourceEntry kResources[] = {{"PIPL", MAKEINTRESOURCEA(16000), LANG_ENGLISH_US, kBroken, sizeof kBroken}};
const KvModuleResources kRegistration(kResources);
#endif

}  // namespace

#ifndef KV_TEST_WITHOUT_ENTRY
KV_PS_PLUGIN_ENTRY(theApp)
#endif
