/*
 * Maps a texture or gradient onto an area by walking triangles down the page together with the
 * scan lines of a polygon or coverage plane. Render prepares the context and starts the polygon
 * renderer, which calls OnScanLine for the rows. NextSegment supplies the left and right edges,
 * and DrawScanLine turns them into starting coordinates and per-pixel steps for the span renderer.
 * The line state carries edges and gradients from row to row, so rows must arrive from top to
 * bottom.
 */
#include "KvGfxLib2/KvGfxMapBase.h"

#include <cmath>

#include "KvApp/KvApp.h"
#include "KvGfxLib2/KvGfxBrushRender.h"
#include "KvGfxLib2/KvGfxPolygonRenderer.h"

// Shared by all perspective drawing: the runs of one piece last only until the next piece is
// collected, so a renderer must not keep the pointer.
KvGfxSpan KvGfxPerspectiveSpanBuffer[KvGfxPerspectiveSpanCapacity];

// Works with 1/z, u/z and v/z because these change linearly across the screen under perspective,
// while u and v do not. Each z must be nonzero.
KvGfxMapGradients::KvGfxMapGradients(const KvFloatPoint tex[3], const KvVector3 pos[3])
{
    // Twice the signed area of the triangle. For (0,0), (4,0), (0,4) it is 4 * -4 - 0 = -16, and a
    // value equal to x at the corners then gives ddx = -16 / -16 = 1.
    const float d = (pos[1].x - pos[2].x) * (pos[0].y - pos[2].y) - (pos[0].x - pos[2].x) * (pos[1].y - pos[2].y);
    for (int i = 0; i < 3; ++i) {
        q[i] = 1.0f / pos[i].z;
        uq[i] = tex[i].x * q[i];
        vq[i] = tex[i].y * q[i];
    }
    // Three positions on one line span no area: the coordinates are taken as constant on it.
    auto ddx = [&](const float f[3]) {
        return d == 0.0f ? 0.0f : ((f[1] - f[2]) * (pos[0].y - pos[2].y) - (f[0] - f[2]) * (pos[1].y - pos[2].y)) / d;
    };
    auto ddy = [&](const float f[3]) {
        return d == 0.0f ? 0.0f : -((f[1] - f[2]) * (pos[0].x - pos[2].x) - (f[0] - f[2]) * (pos[1].x - pos[2].x)) / d;
    };
    dqdx = ddx(q), dqdy = ddy(q);
    duqdx = ddx(uq), duqdy = ddy(uq);
    dvqdx = ddx(vq), dvqdy = ddy(vq);
}

KvGfxMapEdge::KvGfxMapEdge(const KvGfxMapGradients& g, const KvVector3 pos[3], int top, int bottom)
{
    const KvVector3& t = pos[top];
    const KvVector3& b = pos[bottom];
    // Rows run from the floor of the top to the ceiling of the bottom: 2.25 to 5.5 starts at row 2
    // with height 4.
    y = LONG(std::floor(t.y));
    height = LONG(std::ceil(b.y)) - y;
    x = t.x;
    w = t.z;
    q = g.q[top];
    uq = g.uq[top];
    vq = g.vq[top];
    const float dy = b.y - t.y;
    // Avoids dividing by a tiny height. NextSegment reads height 0 as a part with no rows.
    if (dy <= 0.001f) {
        height = 0;
        return;
    }
    xStep = (b.x - t.x) / dy;
    wStep = (b.z - t.z) / dy;
    // Zero or negative: for a top at 2.25 it is -0.25. x stays at the top corner, so q, uq and vq
    // are moved back to the row start with their y gradients alone.
    const float pre = float(y) - t.y;
    w = t.z + pre * wStep;
    q = g.q[top] + pre * g.dqdy;
    uq = double(g.uq[top]) + double(pre) * double(g.duqdy);
    vq = double(g.vq[top]) + double(pre) * double(g.dvqdy);
    // One row down also moves the edge sideways by xStep, so the change combines both gradients.
    qStep = xStep * g.dqdx + g.dqdy;
    uqStep = double(xStep) * double(g.duqdx) + double(g.duqdy);
    vqStep = double(xStep) * double(g.dvqdx) + double(g.dvqdy);
}

void KvGfxMapEdge::Step()
{
    x += xStep;
    w += wStep;
    q += qStep;
    uq += uqStep;
    vq += vqStep;
    ++y;
    --height;
}

// Covers a gap of n rows in one move, for scan lines that do not follow directly on the last.
void KvGfxMapEdge::StepBy(LONG n)
{
    x += float(n) * xStep;
    q += float(n) * qStep;
    uq += double(n) * uqStep;
    vq += double(n) * vqStep;
    y += n;
    height -= n;
}

KvGfxMapBase::KvGfxMapBase()
{
    if (KvApp* app = KvGetApp())
        app->GetSingleton(CLSID_KvPolygonRenderer, IID_IKvPolygonRenderer, &m_renderer, 0, true);
}

KvGfxMapBase::~KvGfxMapBase() { m_renderer = nullptr; }

bool KvGfxMapBase::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvGfxMapBase>(this, iid, IID_IKvGfxMapBase, out))
        return true;
    return KvUnknown::QueryInterface(iid, out);
}

// Fills in the context in place, then lets the polygon renderer call back with scan lines. The
// line state lives on this stack frame, so the callbacks have to finish before Render returns.
void KvGfxMapBase::Render(KvGfxMapRenderContext* context, KvGfxMapSpanRenderer renderer, bool)
{
    if (!context || !context->points)
        return;
    KvGfxMapPointData& points = *context->points;
    context->mapKind = points.Classify();
    if (context->texture) {
        context->texBits = context->texture->GetPixelAddress(0, 0);
        context->texPitch = context->texture->GetPitch();
    }
    if (context->textureAlpha) {
        context->texAlphaBits = context->textureAlpha->GetPixelAddress(0, 0);
        context->texAlphaPitch = context->textureAlpha->GetPitch();
    }
    KvGfxMapLineState state;
    state.renderer = renderer;
    state.context = context;
    // Neighbouring triangles share an edge, so n points make n - 2 triangles: 5 points make 3.
    state.triangleCount = points.GetCount() - 2;
    // Changes the caller's context, even if no renderer was given; set both limits afresh before
    // using the context for another Render.
    --context->uMax;
    --context->vMax;
    if (!renderer)
        return;
    if (context->sourceKind == KvGfxMapSourcePolygon && context->polygon) {
        points.SortByY();
        KvGfxRenderPolygon(
            m_renderer,
            {.polygon = context->polygon, .params = context->drawParams, .nonZeroWinding = context->renderFlag != 0},
            &KvGfxMapBase::OnScanLine, &state);
    } else if (context->sourceKind == KvGfxMapSourceCoverage) {
        points.SortByY();
        const KvPoint origin(0, 0);
        KvGfxRenderSections(m_renderer, &KvGfxMapBase::OnScanLine, &state, context->coverage, &origin,
                            context->drawParams, context->fillRule);
    }
}

// The opaque pointer is the KvGfxMapLineState that Render passed along with this callback.
void KvGfxMapBase::OnScanLine(void* opaque, KvGfxScanLine* line)
{
    auto* state = static_cast<KvGfxMapLineState*>(opaque);
    const LONG y = line->y;
    if (!state->left && !NextSegment(state))
        return;
    // Rows above the mapped area's first row are left unpainted.
    if (y < state->left->y)
        return;
    if (y != state->left->y) {
        while (y > state->segmentEnd)
            if (!NextSegment(state))
                return;
        // A newly loaded edge starts at its own top, so each edge is brought to this row
        // separately; one already there is left alone.
        for (KvGfxMapEdge* e : {state->left, state->right})
            if (e->y < y)
                e->StepBy(y - e->y);
    }
    KvGfxMapRenderContext* ctx = state->context;
    if (ctx->dest)
        ctx->destRow = ctx->dest->GetPixelAddress(0, y);
    if (ctx->destAlpha)
        ctx->destAlphaRow = ctx->destAlpha->GetPixelAddress(0, y);
    DrawScanLine(ctx, line, state->gradients.get(), state->left, state->right, state->renderer);
    // Leaves both edges on row y + 1, so a directly following scan line needs no catching up.
    state->left->Step();
    state->right->Step();
}

// Each call takes the upper part of the next triangle. After the last triangle, one more call
// takes its lower part, and later calls return false.
bool KvGfxMapBase::NextSegment(KvGfxMapLineState* s)
{
    enum { TB = 0, TM = 1, MB = 2 };
    if (s->triangle < s->triangleCount) {
        KvVector3 pos[3];
        KvFloatPoint tex[3];
        if (!s->context->points->GetTriangle(s->triangle, pos, tex))
            return false;
        // Remembered so that the code below can tell which side the previous triangle's upper edge
        // was on.
        for (int i = 0; i < 3; ++i)
            s->previous[i] = s->edges[i];
        const float y0 = pos[0].y, y1 = pos[1].y, y2 = pos[2].y;
        int top, mid, bot;
        // Orders the corners by y. For y values 5, 1, 3 the top is 1, the middle 2 and the bottom
        // 0.
        if (y1 <= y0 && y1 <= y2) {
            top = 1;
            if (y2 <= y0)
                mid = 2, bot = 0;
            else
                mid = 0, bot = 2;
        } else if (y1 <= y0) {
            top = 2, mid = 1, bot = 0;
        } else if (y0 <= y2) {
            top = 0;
            if (y2 <= y1)
                mid = 2, bot = 1;
            else
                mid = 1, bot = 2;
        } else {
            top = 2, mid = 0, bot = 1;
        }
        // Read from the corner order alone, which holds for triangles wound clockwise on a screen
        // with y going down: top 0 and middle 1 put the middle corner on the right.
        s->middleOnLeft = !((top == 0 && mid == 1) || (top == 1 && mid == 2) || (top == 2 && mid == 0));
        s->gradients = std::make_unique<KvGfxMapGradients>(tex, pos);
        const int ends[3][2] = {{top, bot}, {top, mid}, {mid, bot}};
        for (int i = 0; i < 3; ++i) {
            // Edges stay owned for the whole walk because left, right and previous are plain
            // pointers to them, and one side can carry on from an earlier triangle. Separate
            // allocations keep those addresses valid as the vector grows.
            s->ownedEdges.push_back(std::make_unique<KvGfxMapEdge>(*s->gradients, pos, ends[i][0], ends[i][1]));
            s->edges[i] = s->ownedEdges.back().get();
        }
        if (s->triangle == 0 || !s->left) {
            s->left = s->middleOnLeft ? s->edges[TM] : s->edges[TB];
            // Replaces only the side whose edge has ended; the other side keeps its long edge and
            // its stepped values.
            s->right = s->middleOnLeft ? s->edges[TB] : s->edges[TM];
        } else if (s->left == s->previous[TM]) {
            s->left = s->middleOnLeft ? s->edges[TM] : s->edges[TB];
        } else {
            s->right = s->middleOnLeft ? s->edges[TB] : s->edges[TM];
        }
        s->segmentEnd = s->edges[TM]->y + s->edges[TM]->height;
        ++s->triangle;
        // A flat top has no upper rows, so go straight on. The triangle count has already risen,
        // so the recursion ends.
        if (s->edges[TM]->height == 0)
            return NextSegment(s);
        return true;
    }
    if (s->triangle == s->triangleCount && s->edges[TB]) {
        s->left = s->middleOnLeft ? s->edges[MB] : s->edges[TB];
        s->right = s->middleOnLeft ? s->edges[TB] : s->edges[MB];
        s->segmentEnd = s->edges[MB]->y + s->edges[MB]->height;
        // Moves the count past triangleCount, so the last lower part is handed out once.
        ++s->triangle;
        return s->edges[TB]->height != 0;
    }
    return false;
}

namespace {

// The runs of one 16-pixel piece of a perspective line, continuing where the last piece ended.
LONG CollectPiece(const KvGfxScanLine* line, LONG& run, LONG& start, LONG pieceX, LONG pieceEnd)
{
    LONG n = 0;
    while (run < line->spanCount && n < KvGfxPerspectiveSpanCapacity) {
        const KvGfxSpan& r = line->spans[run];
        // A run ending in this piece is used up; a longer one is cut at the piece border and
        // resumed. A run 0 to 40 becomes 0-16, 16-32 and 32-40 over three calls.
        if (r.x1 <= pieceEnd) {
            KvGfxPerspectiveSpanBuffer[n++] = KvGfxSpan{start, r.x1, r.kind};
            ++run;
            if (run < line->spanCount)
                start = line->spans[run].x0;
            if (r.x1 == pieceEnd)
                break;
        } else if (start < pieceEnd) {
            KvGfxPerspectiveSpanBuffer[n++] = KvGfxSpan{start, pieceX + 16, r.kind};
            start = pieceX + 16;
            break;
        } else {
            // The next run begins beyond this piece, so it is kept for a later call.
            break;
        }
    }
    return n;
}

}  // namespace

// Chooses the cheapest coordinate calculation that suits mapKind; only the perspective case
// divides by q along the line.
void KvGfxMapBase::DrawScanLine(KvGfxMapRenderContext* ctx, KvGfxScanLine* line, const KvGfxMapGradients* g,
                                const KvGfxMapEdge* left, const KvGfxMapEdge* right, KvGfxMapSpanRenderer renderer)
{
    if (!renderer || !line || line->spanCount <= 0)
        return;
    ctx->originX = LONG(std::nearbyint(left->x));
    auto affine = [&](double lu, double lv, double ru, double rv) {
        float dx = right->x - left->x;
        // Keeps the division finite where the two edges meet.
        if (dx == 0.0f)
            dx = 0.001f;
        const float inv = 1.0f / dx;
        float du = float((ru - lu) * double(inv));
        float dv = float((rv - lv) * double(inv));
        const float t = left->x + 0.5f;
        // Distance from the edge to the centre of its first pixel: for x = 10.2 it is 1 - 0.7 =
        // 0.3, which reaches 10.5.
        const float c = 1.0f - (t - std::floor(t));
        const float u = float(lu + double(c) * double(du));
        const float v = float(lv + double(c) * double(dv));
        renderer(ctx, line, u, v, &du, &dv);
    };
    switch (ctx->mapKind) {
    case KvGfxMapTranslate: {
        float du = 1.0f, dv = 0.0f;
        renderer(ctx, line, float(left->uq), float(left->vq), &du, &dv);
        break;
    }
    case KvGfxMapAffine:
        affine(left->uq, left->vq, right->uq, right->vq);
        break;
    case KvGfxMapConstantW:
        // Multiplying by w undoes the division by z: u = 10 at z = 2 is stored as 5, and 2 * 5 =
        // 10.
        affine(double(left->w) * left->uq, double(left->w) * left->vq, double(right->w) * right->uq,
               double(right->w) * right->vq);
        break;
    // Divides exactly at every 16th pixel and goes linearly in between. It steps from the left
    // edge with the triangle's gradients, so the right edge is not used.
    case KvGfxMapPerspective: {
        if (!g)
            return;
        const LONG xs = line->spans[0].x0;
        const LONG xe = line->spans[line->spanCount - 1].x1;
        const float d = float(xs) - left->x;
        float q = left->q + d * g->dqdx;
        double uq = left->uq + double(d) * double(g->duqdx);
        double vq = left->vq + double(d) * double(g->dvqdx);
        const float qStep = 16.0f * g->dqdx;
        const double uqStep = 16.0 * double(g->duqdx), vqStep = 16.0 * double(g->dvqdx);
        float u = float(uq * double(1.0f / q)), v = float(vq * double(1.0f / q));
        // A width that is a multiple of 16 gets a final piece without runs: 32 pixels give 3
        // pieces. Renderers must accept a span count of 0.
        const LONG pieces = ((xe - xs) >> 4) + 1;
        LONG run = 0, start = xs;
        for (LONG k = 0; k < pieces; ++k) {
            const LONG x = xs + 16 * k;
            const LONG end = std::min(x + 16, xe);
            const LONG n = CollectPiece(line, run, start, x, end);
            q += qStep;
            uq += uqStep;
            vq += vqStep;
            const float uN = float(uq * double(1.0f / q)), vN = float(vq * double(1.0f / q));
            // 0.0625 is 1/16. A short last piece still uses the full 16-pixel difference, so its
            // slope stays right.
            float du = (uN - u) * 0.0625f, dv = (vN - v) * 0.0625f;
            ctx->originX = x;
            KvGfxScanLine piece{line->coverage, line->y, KvGfxPerspectiveSpanBuffer, n};
            renderer(ctx, &piece, u, v, &du, &dv);
            u = uN;
            v = vN;
        }
        break;
    }
    default:
        break;
    }
}
