// Drawing text through the glyph mask cache: a glyph's outline and its placed terms kept, its
// points placed straight into the box it is rendered in, and its coverage kept as a mask where
// placements repeat (KvGlyphMaskCache.cpp), painted into the output; text and single glyphs.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>
#include <cstring>

#include "KvText/KvFontEngineShared.h"
#include "platform/win32/KvThreadSlot.h"

using namespace KvFontEngineShared;

double KvFontEngine::TextDraw(double x, double y, SHORT typeId, const char16_t* text, size_t n, LONG extra)
{
    if (typeId != -1)
        TypeSelect(typeId);
    const Type* t = FindType(m_currentType);
    Font* f = t ? FindFont(t->font) : nullptr;
    if (!f)
        return 0;
    double pen = 0;
    const bool cached = m_maskCache && t->value <= 0 && m_surface.bits && m_surface.width > 0 && m_surface.height > 0;
    for (size_t i = 0; i < n && text[i]; ++i) {
        unsigned glyph = GlyphIndex(*f, text[i]);
        if (!glyph)
            continue;
        if (cached) {
            long advance = 0;
            if (DrawCached(*f, *t, glyph, pen, x, y, &advance))
                pen += (double)advance + extra;
            continue;
        }
        if (!LoadDesign(*f, glyph))
            continue;
        if (m_surface.bits && m_surface.width > 0 && m_surface.height > 0) {
            FT_Outline& o = f->face->glyph->outline;
            PlaceOutline(&o, *t, pen, x, y, m_surface.height);
            RasterOutline(&o, *t, &m_surface, m_surfaceInked, Clip());
        }
        pen += (double)f->face->glyph->advance.x + extra;
    }
    return pen * t->m[0] * m_horizontalScale;
}

int KvFontEngine::GlyphDraw(USHORT code, double x, double y, BYTE mode)
{
    if (!(mode & kGlyphAtFraction)) {
        x = std::floor(x + 0.5);
        y = std::floor(y + 0.5);
    }
    // Text runs draw their glyphs one by one: the cached path without the text loop around it.
    if (m_current.id != m_currentType || m_currentType == -1) {
        m_current = Current{};
        if (const Type* t = FindType(m_currentType))
            if (Font* f = FindFont(t->font))
                m_current = Current{m_currentType, t, f};
    }
    const Type* t = m_current.type;
    if (t && m_maskCache && t->value <= 0 && m_surface.bits && m_surface.width > 0 && m_surface.height > 0) {
        if (const unsigned glyph = GlyphIndex(*m_current.font, code)) {
            long advance = 0;
            DrawCached(*m_current.font, *t, glyph, 0.0, x, y, &advance);
        }
        return 1;
    }
    char16_t text[1] = {(char16_t)code};
    TextDraw(x, y, -1, text, 1);
    return 1;
}

void KvFontEngine::SetCacheMode(BYTE mode)
{
    m_maskCache = mode != 0;
    if (!m_maskCache)
        for (auto& [id, f] : m_fonts)
            f->masks.ClearMasks();
}

size_t KvFontEngine::GetMaskCount(SHORT fontId) const
{
    Font* f = FindFont(fontId);
    return f ? f->masks.GetMaskCount() : 0;
}

size_t KvFontEngine::GetMaskBytes(SHORT fontId) const
{
    Font* f = FindFont(fontId);
    return f ? f->masks.GetMaskBytes() : 0;
}

bool KvFontEngine::DrawCached(Font& f, const Type& t, unsigned glyph, double pen, double x, double y, long* advance)
{
    KvPlacedTerms* found = f.recent[glyph & (Font::kRecent - 1)].glyph == glyph ? f.recent[glyph & (Font::kRecent - 1)].terms
                                                                              : nullptr;
    if (!found) {
        if (f.placed.size() >= KvGlyphMaskCache::kOutlineLimit && !f.placed.count(glyph)) {
            f.placed.clear();
            f.ForgetRecent();
        }
        found = &f.placed[glyph];
        f.recent[glyph & (Font::kRecent - 1)] = {glyph, found};
    }
    KvPlacedTerms& terms = *found;
    if (!terms.design) {
        terms.design = f.masks.FindOutline(glyph);
        if (!terms.design) {
            auto read = std::make_shared<KvGlyphOutline>();
            if (LoadDesign(f, glyph)) {
                const FT_GlyphSlot slot = f.face->glyph;
                const FT_Outline& o = slot->outline;
                read->ok = true;
                read->advance = slot->advance.x;
                read->flags = o.flags;
                read->x.resize((size_t)o.n_points);
                read->y.resize((size_t)o.n_points);
                for (int k = 0; k < o.n_points; ++k)
                    read->x[(size_t)k] = o.points[k].x, read->y[(size_t)k] = o.points[k].y;
                read->tags.assign(o.tags, o.tags + o.n_points);
                read->contours.assign(o.contours, o.contours + o.n_contours);
            }
            terms.design = read;
            f.masks.KeepOutline(glyph, terms.design);
        }
    }
    const KvGlyphOutline* design = terms.design.get();
    if (!design->ok)
        return false;
    *advance = design->advance;
    const size_t n = design->x.size();
    if (n == 0)
        return true;
    // The outline placed exactly as a glyph loaded afresh would be.
    // Scratch kept from glyph to glyph: grown, never shrunk (a shrink and regrowth would clear
    // the points again for each glyph).
    struct Scratch {
        std::vector<FT_Vector> points;
        std::vector<long> relative;
    };
    static constinit KvThreadObject<Scratch> t_scratch;
    Scratch& kept = t_scratch.Get();
    std::vector<FT_Vector>& points = kept.points;
    std::vector<long>& relative = kept.relative;
    if (points.size() < n)
        points.resize(n);
    FT_Outline o{};
    o.n_points = (short)n;
    o.n_contours = (short)design->contours.size();
    o.points = points.data();
    o.tags = const_cast<char*>(design->tags.data());
    o.contours = const_cast<short*>(design->contours.data());
    o.flags = design->flags;
    const double hs = m_horizontalScale, height = (double)m_surface.height;
    FT_Pos extent[4];
    // Placed from its terms, a plain glyph's extent comes first, and its points are placed once
    // they are known to need no clamp, straight at the corner of the box they are rendered in.
    bool deferred = false;
    if (pen == 0.0) {
        // PlaceOutline's arithmetic with the terms that do not depend on the position kept.
        if (!terms.valid || terms.hs != hs || std::memcmp(terms.m, t.m, sizeof terms.m) != 0) {
            terms.xy.resize(2 * n);
            bool finite = true;
            for (size_t k = 0; k < n; ++k) {
                const double X = (double)design->x[k], Y = (double)design->y[k];
                const double tx = -(hs * (t.m[0] * X + t.m[1] * Y)), ty = t.m[2] * X + t.m[3] * Y;
                terms.xy[2 * k] = tx;
                terms.xy[2 * k + 1] = ty;
                finite = finite && std::isfinite(tx) && std::isfinite(ty);
                terms.low[0] = k ? std::min(terms.low[0], tx) : tx, terms.high[0] = k ? std::max(terms.high[0], tx) : tx;
                terms.low[1] = k ? std::min(terms.low[1], ty) : ty, terms.high[1] = k ? std::max(terms.high[1], ty) : ty;
            }
            terms.finite = finite;
            std::memcpy(terms.m, t.m, sizeof terms.m);
            terms.hs = hs;
            terms.valid = true;
        }
        deferred = t.value == 0 && TermsExtent(terms, x, y, height, extent);
        if (!deferred) {
            PlaceTerms(terms.xy.data(), n, x, y, height, points.data(), extent);
            if (t.value < 0) {
                FT_Outline_Embolden(&o, (FT_Pos)std::lround(-t.value * 64 / 100.0));
                OutlineExtent(points.data(), n, extent);
            }
        }
    } else {
        for (size_t k = 0; k < n; ++k)
            points[k] = FT_Vector{design->x[k], design->y[k]};
        PlaceOutline(&o, t, pen, x, y, m_surface.height);
        OutlineExtent(points.data(), n, extent);
    }
    // The points with (ox, oy) whole pixels taken off.
    auto place = [&](long ox, long oy) {
        if (deferred) {
            PlaceTermsFrom(terms.xy.data(), n, x, y, height, ox * 64, oy * 64, points.data());
        } else if (ox || oy) {
            for (size_t k = 0; k < n; ++k)
                points[k].x -= ox * 64, points[k].y -= oy * 64;
        }
    };
    const LONG* clip = Clip();
    // The pixels the glyph can touch: the rasteriser's cells are the pixels its points and the
    // segments between them pass through, from the one holding the lowest point to the one holding
    // the highest (a point on a pixel's edge lies in the pixel beyond it, a cell that holds no
    // area but may end a span).
    const FT_Pos minX = extent[0], minY = extent[1], maxX = extent[2], maxY = extent[3];
    const long left = (long)(minX >> 6), right = (long)(maxX >> 6) + 1;
    const long bottom = (long)(minY >> 6), top = (long)(maxY >> 6) + 1;
    // FreeType folds what lies beyond the output's edge into its edge pixels: a glyph that
    // crosses an edge is rendered in place, as are glyphs too large to keep and those of a
    // font whose glyphs seldom meet at the same place within whole pixels.
    if (left < 0 || bottom < 0 || right > m_surface.width || top > m_surface.height || right - left > 1024 ||
        top - bottom > 1024) {
        place(0, 0);
        const long box[4] = {left, bottom, right, top};
        RasterOutline(&o, t, &m_surface, m_surfaceInked, clip, box);
        return true;
    }
    if (!f.masks.ShouldProbe()) {
        // Rendered into coverage of the glyph's own box and painted from there, as a mask the
        // cache keeps is: the outline moved by whole pixels has the same coverage, moved.
        static constinit KvThreadObject<KvGlyphMask> t_mask;
        KvGlyphMask& scratch = t_mask.Get();
        scratch.left = left, scratch.bottom = bottom, scratch.width = right - left, scratch.height = top - bottom;
        scratch.pitch = scratch.width <= 16 ? 16 : scratch.width;
        const size_t bytes = (size_t)scratch.pitch * (size_t)scratch.height;
        if (scratch.coverage.size() < bytes)
            scratch.coverage.resize(bytes);
        std::memset(scratch.coverage.data(), 0, bytes);
        place(left, bottom);
        RasterCoverage(&o, scratch);
        KvGlyphMaskCache::Paint(scratch, 0, 0, m_surface, m_surfaceInked, clip, m_rasterMode == 0, Curve());
        return true;
    }
    place(0, 0);
    // The points from the whole pixel below and left of the first one.
    const FT_Pos ax = points[0].x >> 6, ay = points[0].y >> 6;
    if (relative.size() < 2 * n)
        relative.resize(2 * n);
    long* rx = relative.data();
    long* ry = rx + n;
    for (size_t k = 0; k < n; ++k)
        rx[k] = points[k].x - ax * 64, ry[k] = points[k].y - ay * 64;
    std::shared_ptr<const KvGlyphMask> mask = f.masks.FindMask(glyph, t.value, rx, ry, n);
    if (!mask) {
        auto made = std::make_shared<KvGlyphMask>();
        made->left = left - ax, made->bottom = bottom - ay, made->width = right - left, made->height = top - bottom;
        made->coverage.assign((size_t)made->width * (size_t)made->height, 0);
        for (size_t k = 0; k < n; ++k)
            points[k] = FT_Vector{rx[k] - made->left * 64, ry[k] - made->bottom * 64};
        // The mask holds the coverage itself: the raster mode applies when it is painted.
        RasterCoverage(&o, *made);
        mask = made;
        f.masks.KeepMask(glyph, t.value, rx, ry, n, mask);
    }
    KvGlyphMaskCache::Paint(*mask, ax, ay, m_surface, m_surfaceInked, clip, m_rasterMode == 0, Curve());
    return true;
}
