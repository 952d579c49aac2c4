#include "KvPSHeadlineHost.h"

namespace {

// The answers of a plug-in with default settings: tile, no inversion, only the solid style, no
// selection, no progress to report, and no custom image of a user's.
class KvPSDefaultHeadlineHost : public KvPSHeadlineHost {
public:
    bool GetCustomStretch() override { return false; }
    bool GetCustomInvert() override { return false; }
    KvPSPenStylePtr FindStyle(const char*) override { return nullptr; }
    KvPSPenStylePtr GetStyle(const LONG& index) override
    {
        if (index != 0)
            return nullptr;
        static KvPSPenStylePtr solid = std::make_shared<KvVectorPenStyle>();
        return solid;
    }
    KvRect GetSelectionBounds() override { return KvRect(0, 0, 0, 0); }
    bool IsRenderingForHost() override { return false; }
    void UpdateProgress(LONG, LONG) override {}
    void SetProgressRange(LONG, LONG) override {}
    void SetProgressPos(LONG) override {}
    KvString GetCustomImageFolder() override { return KvString(); }
};

KvPSHeadlineHost* g_host = nullptr;

}  // namespace

void KvPSSetHeadlineHost(KvPSHeadlineHost* host)
{
    g_host = host;
}

KvPSHeadlineHost* KvPSGetHeadlineHost()
{
    static KvPSDefaultHeadlineHost fallback;
    return g_host ? g_host : &fallback;
}

bool KvPSHasHeadlineHost()
{
    return g_host != nullptr;
}
