/*
 * Turns a sweep over the polygon's edges into integer rectangles. RenderStripRects resets the
 * table and the strip state and starts the sweep; ProcessBand then places the strip for each band,
 * and EdgeSpan pairs the left and right edges of the inside stretches. A strip that spans several
 * bands is narrowed from band to band in m_table, under the chain id of its left edge, until its
 * bottom is reached and the rectangle is appended.
 */
#include "KvVector/KvPolygonRenderStrips.h"

#include <algorithm>

#include "KvVector/KvPolygon.h"

KvPolygonRenderStrips::KvPolygonRenderStrips() { m_table.resize(100); }

bool KvPolygonRenderStrips::RenderStripRects(IKvPolygon* polygon, const KvMatrixList* transform,
                                             std::vector<KvRect>& output, LONG minimumWidth, LONG stripHeight,
                                             BYTE nonZeroWinding)
{
    // With a height of 0 or less the strip loops in ProcessBand and EdgeSpan would not advance.
    // Rectangles already in the output count towards the result.
    if (!polygon || stripHeight <= 0)
        return !output.empty();
    // The clip is the whole plane, so it never cuts the polygon.
    constexpr LONG far = 1 << 29;
    const KvRect everywhere(-far, -far, far, far);
    KvPolygonClipRects infinite{&everywhere, 1};
    const PolygonRenderInput inputs[] = {{KV_INPUT_POLYGON, polygon, 0}, {KV_INPUT_REGION, &infinite, 1}};
    const DWORD edgeCount = BuildEdges(inputs, transform);
    // Every chain id of the sweep (up to the edge count) has an entry, and no entry left from an
    // earlier call can add a rectangle of another polygon.
    m_table.assign(std::max<size_t>(m_table.size(), edgeCount + 2), StripEntry{0, 0, 0, 0, 0});

    BandContext ctx{};
    ctx.fillRule = nonZeroWinding ? KV_FILL_NON_ZERO : KV_FILL_EVEN_ODD;
    ctx.output = &output;
    m_stripHeight = stripHeight;
    m_minimumWidth = minimumWidth;
    m_firstStrip = 1;
    m_stripEmitted = 0;
    const LONG mode = KV_SWEEP_STRIPS;
    const float step = 1.0f;
    Sweep(GetEdges(), edgeCount, &ctx, mode, step);
    return !output.empty();
}

bool KvPolygonRenderStrips::ProcessBand(const LONG& kind, const float& y, const float& h,
                                        KvPolygonBandContext* context)
{
    m_insidePolygon = m_insideClip = m_prevInsidePolygon = m_prevInsideClip = 0;
    const LONG H = m_stripHeight;
    if (m_firstStrip) {
        // Until a band holds an inside stretch, each band places the strips anew, a quarter strip
        // below its top: y = 10 and H = 8 give 12 to 20.
        m_stripTop = KvCeilRow(y) + (H >> 2);
        m_stripBottom = m_stripTop + H;
    } else {
        // From then on strips move by whole heights only: for a band at y = 30 the bottom goes
        // from 20 over 28 to 36, and the strip is 28 to 36.
        while (static_cast<float>(m_stripBottom) < y)
            m_stripBottom += H;
        m_stripTop = m_stripBottom - H;
    }
    m_bandY = y;
    KvPolygonRenderBase::ProcessBand(kind, y, h, context);
    // EdgeSpan sets this at the first inside stretch it closes, even if no rectangle came of it.
    if (m_stripEmitted)
        m_firstStrip = 0;
    return true;
}

KvPolygonRenderStrips::StripEntry KvPolygonRenderStrips::Range(const KvPolygonEdge* L, const KvPolygonEdge* R,
                                                               float t0, float t1) const
{
    float xl = L->x + L->slope * t0;
    float xr = R->x + R->slope * t0;
    // An edge that leans inwards is taken one row past t1, its tightest point, and rounding goes
    // inwards too. With t0 = 0 and t1 = 8, a left edge at 10 with slope 0.5 gives 14.5, so 15; a
    // right edge at 40 with slope -0.25 gives 37.75, so 37.
    const float g = t1 - t0 + 1.0f;
    if (L->slope > 0)
        xl += L->slope * g;
    if (R->slope < 0)
        xr += R->slope * g;
    return StripEntry{KvCeilRow(xl), KvFloorRow(xr), L->chainId, R->chainId, 0};
}

KvPolygonRenderStrips::StripEntry* KvPolygonRenderStrips::Merge(const StripEntry& range, bool first)
{
    if (range.leftChain < 0 || static_cast<size_t>(range.leftChain) >= m_table.size())
        return nullptr;
    StripEntry& e = m_table[range.leftChain];
    if (first) {
        if (range.x1 - range.x0 < m_minimumWidth) {
            e.active = 0;
            return nullptr;
        }
        e = range;
        e.active = 1;
        return &e;
    }
    // A strip that became too narrow, or was never opened, stays out until a call with first set.
    if (!e.active)
        return nullptr;
    // Ranges 15 to 37 and 12 to 30 leave 15 to 30, which a minimum width of 16 rejects.
    e.x0 = std::max(e.x0, range.x0);
    e.x1 = std::min(e.x1, range.x1);
    if (e.x1 - e.x0 < m_minimumWidth) {
        e.active = 0;
        return nullptr;
    }
    return &e;
}

void KvPolygonRenderStrips::EdgeSpan(KvPolygonEdge* e, const float& h, const LONG&, KvPolygonBandContext* context)
{
    BandContext* ctx = static_cast<BandContext*>(context);
    if (e->tag == 0)
        m_insidePolygon ^= 1;
    else
        m_insideClip ^= 1;
    if (m_insidePolygon && m_insideClip) {
        m_leftEdge = e;
    } else if (m_prevInsidePolygon && m_prevInsideClip && m_leftEdge) {
        m_stripEmitted = 1;
        LONG top = m_stripTop, bottom = m_stripBottom;
        bool first = m_firstStrip != 0;
        bool done = false;
        float d = 0;
        for (;;) {
            // Offsets are measured from the band's top; a strip begun in an earlier band starts at
            // 0.
            d = std::max(static_cast<float>(top) - m_bandY, 0.0f);
            if (h <= d) {
                done = true;
                break;
            }
            // With a band from 10 to 30 and strips of 8 from 12, the loop finishes 12 to 20 and 20
            // to 28, then stops at 28 to 36.
            if (static_cast<float>(bottom) > m_bandY + h)
                break;
            const float f = static_cast<float>(bottom) - m_bandY;
            if (StripEntry* entry = Merge(Range(m_leftEdge, e, d, f), first)) {
                ctx->output->push_back(KvRect(entry->x0, top, entry->x1, bottom));
                entry->active = 0;
            }
            // Opens the next strip at the shared border, because the following pass, or the next
            // band, merges with first unset and needs an active entry.
            Merge(Range(m_leftEdge, e, f, f), true);
            top = bottom;
            bottom += m_stripHeight;
            first = false;
        }
        // The strip runs on below the band, so its part here only narrows the entry.
        if (!done)
            Merge(Range(m_leftEdge, e, d, h), first);
    }
    m_prevInsidePolygon = m_insidePolygon;
    m_prevInsideClip = m_insideClip;
}
