// The run's transform, its measuring into the advance table, and the two horizontal questions
// lines ask of it: which half-character lies under an x, and how many characters fit a width.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "KvText/KvFontEngine.h"
#include "KvText/KvTextItem2.h"

namespace {

// Runs in sub- and superscript are drawn at two thirds of their size.
const float kScriptSizeFactor = 0.66f;
// The engine's glyph matrix maps design units with y up, so a slant that leans the tops of the
// glyphs forward is positive here (a y-down engine writes the same italic as -0.23).
const float kItalicSlant = 0.23f;
// The transform manager takes the run's transform parameter as the output resolution; a run
// that sets none (the default 0) is laid out for the screen, not at zero pixels per point.
const SHORT kScreenDpi = 96;

// A transform reached through the manager's object list, or null.
IKvTextTransform* AsTransform(IKvUnknown* object)
{
    IKvTextTransform* t = nullptr;
    if (object && !object->QueryInterface(IID_IKvTextTransform, reinterpret_cast<void**>(&t)))
        t = nullptr;
    return t;
}

// The glyph metrics of one pass over a run's text: a character code below 256 is asked of the
// transform once, the rest each time they come. The metrics do not change within a pass.
class GlyphMetricsMemo {
public:
    explicit GlyphMetricsMemo(IKvTextTransform* t) : m_transform(t) {}
    // The character's advance in font units; *record its metrics, null when it has no glyph.
    SHORT Advance(char16_t c, const KvDrawGlyphMetrics** record)
    {
        if (c >= 256) {
            KvDrawGlyphMetrics* r = nullptr;
            const SHORT advance = m_transform->GetCharAdvance((SHORT)c, &r);
            *record = r;
            return advance;
        }
        Entry& e = m_entries[c];
        if (!m_known[c]) {
            KvDrawGlyphMetrics* r = nullptr;
            e.advance = m_transform->GetCharAdvance((SHORT)c, &r);
            e.found = r != nullptr;
            if (r)
                e.metrics = *r;
            m_known[c] = true;
        }
        *record = e.found ? &e.metrics : nullptr;
        return e.advance;
    }

private:
    struct Entry {
        SHORT advance;
        bool found;
        KvDrawGlyphMetrics metrics;
    };
    IKvTextTransform* m_transform;
    bool m_known[256] = {};
    Entry m_entries[256];
};

}  // namespace

bool KvTextItem2::UpdateTransform(bool force)
{
    if (!m_font)
        return false;
    KvInterfacePtr<IKvTextTransformMan> man(m_font->GetTransformMan());
    if (!man)
        return false;
    bool changed = false;
    const float size = m_scriptPosition == 1 || m_scriptPosition == 2 ? m_size * kScriptSizeFactor : m_size;
    if (!m_transform) {
        KvPosition pos = nullptr;
        KvInterfacePtr<IKvUnknown> first(man->GetFirst(pos));
        if (!first) {
            const SHORT zero = 0, parameter = m_transformParameter > 0 ? (SHORT)m_transformParameter : kScreenDpi;
            m_transform.Attach(man->CreateTransform(size, zero, parameter));
            force = true;
        } else {
            m_transform.Attach(AsTransform(first));
        }
        if (!m_transform)
            return false;
        changed = true;
    }
    IKvTextTransform* t = m_transform.Get();
    if (t->GetWidthFactor() != m_horizontalScale) {
        t->SetWidthFactor(m_horizontalScale);
        changed = true;
    }
    if (m_italic != t->HasSlant()) {
        if (m_italic)
            t->SetSlant(kItalicSlant);
        else
            t->ClearSlant();
        changed = true;
    }
    // The transform keeps its size as a product with the resolution: reading it back may differ
    // in the last bit, which is no change of size. The size is handed over as the run has it: the
    // thousandths scaled back in float (11000 x 0.001f is 11.000001) would give the shared
    // transform a size that depends on which run set it last, the one that created it giving the
    // exact size and any later one the rounded size.
    const float s = size * 1000.0f;
    bool resized = false;
    if (std::fabs(t->GetSize() * 1000.0f - s) > std::fabs(s) * 1e-6f) {
        t->SetSize(size);
        changed = resized = true;
    }
    // The emboldening is worked out from the size, so it follows the size: worked out before it,
    // a bold run would take the weight of whichever run set the transform last, and a bold run
    // after a bold run of another size would keep that run's weight.
    if (m_bold) {
        if (resized || !t->HasNegativeTypeValue()) {
            t->SetTypeValueFromSize();
            changed = true;
        }
    } else if (t->HasNegativeTypeValue()) {
        t->ClearNegativeTypeValue();
        changed = true;
    }
    if (!m_font->IsLoaded()) {
        force = true;
        changed = true;
    }
    if (m_outline) {
        LONG v = (LONG)(s / 240.0f);
        if (m_bold)
            v += std::abs((int)t->GetTypeValue());
        if (v < 50)
            v = 50;
        if (t->GetTypeValue() != v) {
            const SHORT value = (SHORT)v;
            t->SetTypeValue(value);
            changed = true;
        }
    } else if (t->GetTypeValue() > 0) {
        const SHORT zero = 0;
        t->SetTypeValue(zero);
        changed = true;
    }
    if (force) {
        bool select = changed;
        IKvUnknown* current = man->GetSelected();
        if (current) {
            if (man->GetSelectedId() != t->GetId())
                select = true;
            current->Release();
        } else {
            select = true;
        }
        if (select)
            man->SelectObject(t);
    } else if (changed) {
        t->UpdateMatrix();
    }
    return changed;
}

void KvTextItem2::Measure()
{
    if (m_measured && m_spaceWidth != 0.0f)
        return;
    UpdateTransform(true);
    m_renderInfo.Reset();
    m_maskCurrent = false;
    m_spacingTotal = 0.0f;
    IKvTextTransform* t = m_transform.Get();
    if (!m_font || !t)
        return;
    m_spaceWidth = (float)((USHORT)m_font->GetSpaceAdvance(nullptr) + t->GetStepValue());
    m_nominalSpaceWidth = m_spaceWidth;
    t->MultiplyByXSize(m_spaceWidth);
    t->MultiplyBySizeScale(m_nominalSpaceWidth);
    m_spaceSpacing = (float)(m_letterSpacing + m_wordSpacing);
    t->MultiplyByXSize(m_spaceSpacing);
    if (m_text && m_length > 0) {
        KvFloatRect box;
        const float advance = MeasureGlyphs(box);
        float left = box.left, top = box.top, width = box.right, height = box.bottom;
        m_textWidth = advance;
        m_nominalTextWidth = m_nominalAdvance = advance;
        t->MultiplyByXSize(m_textWidth);
        t->MultiplyBySizeScale(m_nominalTextWidth);
        t->MultiplyBySizeScale(m_nominalAdvance);
        t->MultiplyByXSize(left);
        t->MultiplyByXSize(width);
        t->MultiplyByYSize(top);
        t->MultiplyByYSize(height);
        m_inkLeft = left;
        m_inkAscent = top;
        m_inkWidth = width;
        t->MultiplyByXSize(m_spacingTotal);
        m_boxWidth = (LONG)std::ceil(left + width + m_spacingTotal);
        m_boxHeight = (LONG)std::ceil(height);
        if (m_scriptPosition == 2)
            m_offset.y = -(GetAscent() * 0.5f);
        else if (m_scriptPosition == 1)
            m_offset.y = -(GetDescent() * 0.5f);
        else
            m_offset.y = 0.0f;
    } else {
        m_inkLeft = m_inkWidth = m_inkAscent = m_textWidth = 0.0f;
        m_boxWidth = m_boxHeight = 0;
        m_nominalTextWidth = m_nominalAdvance = 0.0f;
    }
    m_measured = true;
    m_rendered = false;
}

bool KvTextItem2::s_keepMeasures = true;

const KvTextItem2::KeptMeasure* KvTextItem2::KeptFor(IKvTextTransform* t, float extra, float slant, float space,
                                                     char16_t spaceChar) const
{
    const KeptMeasure* kept = m_kept.get();
    if (kept && kept->transform == t && kept->font == m_font.Get() && kept->extra == extra && kept->slant == slant &&
        kept->space == space && kept->letterSpacing == m_letterSpacing && kept->wordSpacing == m_wordSpacing &&
        kept->spaceChar == spaceChar && m_text && m_length > 0 && m_keptOffset + (size_t)m_length <= kept->text.size() &&
        std::memcmp(kept->text.data() + m_keptOffset, m_text, sizeof(char16_t) * (size_t)m_length) == 0)
        return kept;
    return nullptr;
}

float KvTextItem2::MeasureGlyphs(KvFloatRect& inkBox)
{
    FreeTables();
    m_advances = new LONG[m_length];
    m_glyphPositions = new float[2 * m_length]();
    IKvTextTransform* t = m_transform.Get();
    KvInterfacePtr<IKvDrawText> engine(t->GetDrawText());
    const float extra = (float)t->GetStepValue();
    const float slant = t->GetSlant();
    const float space = (float)(USHORT)m_font->GetSpaceAdvance(nullptr) + extra;
    const char16_t spaceChar = m_spaceString ? m_spaceString[0] : u' ';
    GlyphMetricsMemo metrics(t);
    // Characters of a run measured before: every sum below is of whole font units, exact in a
    // float while it stays under 2^24, so the sums of a stretch of the characters are the kept
    // sums less those before it, and the ink's extremes are kept per character.
    const KeptMeasure* kept = m_spacingTotal == 0.0f ? KeptFor(t, extra, slant, space, spaceChar) : nullptr;
    if (kept) {
        const size_t o = m_keptOffset, last = o + (size_t)m_length - 1;
        const float totalBefore = o ? kept->total[o - 1] : 0.0f;
        const LONG sumBefore = o ? kept->sum[o - 1] : 0;
        for (LONG i = 0; i < m_length; ++i)
            m_advances[i] = kept->sum[o + (size_t)i] - sumBefore;
        const float total = kept->total[last] - totalBefore;
        m_spacingTotal = (float)(kept->sum[last] - sumBefore) - total;
        const KvDrawGlyphMetrics* first = nullptr;
        const KvDrawGlyphMetrics* end = nullptr;
        const char16_t c0 = m_text[0], cn = m_text[m_length - 1];
        if (c0 != spaceChar)
            metrics.Advance(c0, &first);
        if (cn != spaceChar)
            metrics.Advance(cn, &end);
        float left = 0, lowest, highest;
        if (last + 1 == kept->text.size()) {
            lowest = kept->lowest[o], highest = kept->highest[o];
        } else {
            lowest = kept->top[o], highest = kept->bottom[o];
            for (size_t i = o + 1; i <= last; ++i)
                lowest = std::min(lowest, kept->top[i]), highest = std::max(highest, kept->bottom[i]);
        }
        // A run that starts with a space starts its ink's extremes at the baseline.
        if (first)
            left = first->left;
        else
            lowest = std::min(lowest, 0.0f), highest = std::max(highest, 0.0f);
        // Every character but the last adds to the right edge what it adds to the advance.
        float right = m_length > 1 ? kept->total[last - 1] - totalBefore : 0.0f;
        if (end) {
            right += end->right;
            if (slant != 0) {
                right += slant * highest;
                left += slant * lowest;
            }
        } else {
            right += space;
        }
        inkBox = KvFloatRect(left, highest, right - left, highest - lowest);
        // A short run lets the sums go once measured (its breaks are quick to find anyway): a
        // laid-out paragraph, all of it in lines of short runs, then keeps none.
        if (m_length < kKeptMeasureLength) {
            m_kept.reset();
            m_keptOffset = 0;
        }
        return total;
    }
    m_kept.reset();
    m_keptOffset = 0;
    // A long run keeps its sums, for stretches of it that lines take later.
    const bool keep = s_keepMeasures && m_length >= kKeptMeasureLength && m_spacingTotal == 0.0f;
    std::shared_ptr<KeptMeasure> made;
    if (keep) {
        made = std::make_shared<KeptMeasure>();
        made->transform = t;
        made->font = m_font.Get();
        made->extra = extra, made->slant = slant, made->space = space;
        made->letterSpacing = m_letterSpacing, made->wordSpacing = m_wordSpacing;
        made->spaceChar = spaceChar;
        made->text.assign(m_text, (size_t)m_length);
        for (std::vector<float>* v : {&made->total, &made->top, &made->bottom, &made->lowest, &made->highest})
            v->resize((size_t)m_length);
        made->sum.resize((size_t)m_length);
    }
    const float inf = std::numeric_limits<float>::infinity();
    float largest = 0;  // the largest magnitude of the sums
    float left = 0, lowest = 0, right = 0, highest = 0;
    float total = 0;
    for (LONG i = 0; i < m_length; ++i) {
        const char16_t c = m_text[i];
        const KvDrawGlyphMetrics* record = nullptr;
        const float advance = c == spaceChar ? 0.0f : (float)(USHORT)metrics.Advance(c, &record) + extra;
        if (c == spaceChar || !record) {
            right += space;
            total += space;
            m_spacingTotal += m_letterSpacing + (c == spaceChar ? m_wordSpacing : 0);
            if (i == 0)
                left = 0;
            if (keep) {
                made->top[(size_t)i] = inf, made->bottom[(size_t)i] = -inf;
                if (c != spaceChar)
                    made->complete = false;
            }
        } else {
            if (i == 0) {
                left = record->left;
                lowest = record->top;
                highest = record->bottom;
            } else {
                lowest = std::min(lowest, (float)record->top);
                highest = std::max(highest, (float)record->bottom);
            }
            if (i == m_length - 1) {
                right += record->right;
                // Leaning forward, the top of the text reaches further right and its bottom
                // (below the baseline) further left.
                if (slant != 0) {
                    right += slant * highest;
                    left += slant * lowest;
                }
            } else {
                right += advance;
            }
            total += advance;
            m_spacingTotal += m_letterSpacing;
            if (keep)
                made->top[(size_t)i] = record->top, made->bottom[(size_t)i] = record->bottom;
        }
        m_advances[i] = (LONG)(total + m_spacingTotal);
        if (keep) {
            made->total[(size_t)i] = total;
            made->sum[(size_t)i] = m_advances[i];
            largest = std::max({largest, std::fabs(total), std::fabs(m_spacingTotal), std::fabs(total + m_spacingTotal)});
        }
    }
    inkBox = KvFloatRect(left, highest, right - left, highest - lowest);
    // Differences of sums under 2^23 stay under 2^24: exact.
    if (keep && largest < 8388608.0f) {
        const size_t n = (size_t)m_length;
        made->lowest[n - 1] = made->top[n - 1], made->highest[n - 1] = made->bottom[n - 1];
        for (size_t i = n - 1; i-- > 0;) {
            made->lowest[i] = std::min(made->top[i], made->lowest[i + 1]);
            made->highest[i] = std::max(made->bottom[i], made->highest[i + 1]);
        }
        m_kept = std::move(made);
    }
    return total;
}

float KvTextItem2::GetBounds(KvRect& out)
{
    out.left = (LONG)m_offset.x;
    out.top = (LONG)m_offset.y;
    out.right = out.left + m_boxWidth;
    out.bottom = out.top + m_boxHeight;
    return m_offset.x + m_textWidth;
}

bool KvTextItem2::SetSpacing(SHORT& field, float pixels)
{
    UpdateTransform(false);
    if (m_transform)
        m_transform->DivideByXSize(pixels);
    if ((float)field == pixels)
        return false;
    InvalidateFrom(0);
    Invalidate();
    field = (SHORT)pixels;
    return true;
}

bool KvTextItem2::SetLetterSpacing(float pixels)
{
    return SetSpacing(m_letterSpacing, pixels);
}

bool KvTextItem2::SetWordSpacing(float pixels)
{
    return SetSpacing(m_wordSpacing, pixels);
}

bool KvTextItem2::SetHorizontalScale(const float& scale)
{
    if (scale == m_horizontalScale)
        return false;
    InvalidateFrom(0);
    Invalidate();
    m_horizontalScale = scale;
    return true;
}

IKvTextItem2* KvTextItem2::HitTest(const float& x, int& position, int& offset, float& runX)
{
    UpdateTransform(false);
    Measure();
    const float width = GetWidth();
    if (!(runX + width > x)) {
        position += 2 * GetLength();
        runX += width;
        return nullptr;
    }
    IKvTextTransform* t = m_transform.Get();
    float px = x, start = runX - 1.0f;
    if (t) {
        t->DivideByXSize(px);
        t->DivideByXSize(start);
    }
    float previous = start;
    if (m_text && m_length > 0 && m_advances) {
        for (LONG i = 0; i < m_length; ++i) {
            const float edge = (float)m_advances[i] + start;
            if (!(px > edge)) {
                offset = px <= (previous + edge) * 0.5f ? 2 * i + 1 : 2 * i + 2;
                position += offset;
                return this;
            }
            previous = edge;
        }
        offset = 2 * m_length;
        position += offset;
    }
    for (LONG j = 1; j <= m_trailingSpaces; ++j) {
        float step = (float)(LONG)(m_spaceWidth + m_spaceSpacing);
        if (t)
            t->DivideByXSize(step);
        const float edge = previous + step;
        if (!(px > edge)) {
            const int grow = px <= (previous + edge) * 0.5f ? 2 * j - 1 : 2 * j;
            offset += grow;
            position += grow;
            return this;
        }
        previous = edge;
    }
    offset += 2 * m_trailingSpaces;
    position += 2 * m_trailingSpaces;
    if (m_endTab) {
        float half = m_tabWidth * 0.5f;
        if (t)
            t->DivideByXSize(half);
        if (px > previous + half) {
            offset += 2;
            position += 2;
        }
    }
    return this;
}

int KvTextItem2::FindBreak(float width, bool atSpaceOnly)
{
    if (!m_text || m_length < 2)
        return -1;
    // The width is converted with the shared transform: it must be at this run's size, which
    // a measured run does not restore by itself.
    UpdateTransform(false);
    Measure();
    IKvTextTransform* t = m_transform.Get();
    if (!t)
        return -1;
    const float extra = (float)t->GetStepValue();
    t->DivideByXSize(width);
    width += extra;
    KvInterfacePtr<IKvDrawText> engine(t->GetDrawText());
    const float space = (float)(USHORT)m_font->GetSpaceAdvance(nullptr);
    const char16_t spaceChar = m_spaceString ? m_spaceString[0] : u' ';
    float total = 0;
    int lastSpace = -1;
    GlyphMetricsMemo metrics(t);
    LONG i = 0;
    // With no step between characters and a glyph for every one, the sums below are the kept
    // advances (whole units, exact), which never fall: the first character past the width is
    // found by halving, and the last space at or before it by looking back.
    const KeptMeasure* kept = extra == 0.0f ? KeptFor(t, extra, t->GetSlant(), space, spaceChar) : nullptr;
    if (kept && kept->complete) {
        const size_t o = m_keptOffset;
        const float before = o ? kept->total[o - 1] : 0.0f;
        // Each character but the last reaches right to the advance after it.
        LONG low = 0, high = m_length - 1;
        while (low < high) {
            const LONG mid = (low + high) / 2;
            if (kept->total[o + (size_t)mid] - before > width)
                high = mid;
            else
                low = mid + 1;
        }
        i = low;
        if (i == m_length - 1) {
            const char16_t c = m_text[i];
            float right = kept->total[o + (size_t)i] - before;
            const KvDrawGlyphMetrics* record = nullptr;
            if (c != spaceChar && (metrics.Advance(c, &record), record))
                right = kept->total[o + (size_t)i - 1] - before + record->right;
            if (!(right > width))
                i = m_length;
        }
        for (LONG k = std::min(i, m_length - 1); k >= 0; --k)
            if (m_text[k] == spaceChar) {
                lastSpace = (int)k;
                break;
            }
        --i;
        return atSpaceOnly ? lastSpace : (int)i;
    }
    for (; i < m_length; ++i) {
        float right;
        if (m_text[i] == spaceChar) {
            right = total + space;
            total += space;
            lastSpace = i;
        } else {
            const KvDrawGlyphMetrics* record = nullptr;
            const float advance = (float)(USHORT)metrics.Advance(m_text[i], &record) + extra;
            if (!record)
                continue;
            right = i == m_length - 1 ? total + record->right : total + advance;
            total += advance;
        }
        if (right > width)
            break;
    }
    --i;
    return atSpaceOnly ? lastSpace : (int)i;
}
