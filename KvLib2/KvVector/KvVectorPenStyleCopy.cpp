// Copying and comparing pen styles, and the cap shapes they take from each other.
#include <cstring>

#include "KvVector/KvVectorPenItemPolygon.h"
#include "KvVector/KvVectorPenStyle.h"

namespace {

KvInterfacePtr<IKvVectorPenItem> CloneOf(IKvVectorPenItem* item)
{
    return item ? item->Clone() : KvInterfacePtr<IKvVectorPenItem>();
}

}  // namespace

void KvVectorPenStyle::CopySettings(const KvVectorPenStyle& o)
{
    // Without this, copying a style onto itself could clear its own pattern below.
    if (&o == this)
        return;
    // Flags 0x40 carry the pattern over, while the default flags 1 share no bit with 0x4E and
    // leave it empty; the offset and units are copied either way.
    if ((o.m_flags & KV_PEN_STYLE_PATTERN_FLAGS) && !o.m_pattern.empty())
        m_pattern = o.m_pattern;
    else
        m_pattern.clear();
    m_flags = o.m_flags;
    m_secondItemKind = o.m_secondItemKind;
    m_patternUnits = o.m_patternUnits;
    m_path = o.m_path;
    m_name = o.m_name;
    m_version = o.m_version;
    m_tag = o.m_tag;
    m_patternOffset = o.m_patternOffset;
    m_penScale = o.m_penScale;
    m_item = CloneOf(o.m_item);
    m_secondItem = CloneOf(o.m_secondItem);
}

void KvVectorPenStyle::Assign(const KvVectorPenStyle& o)
{
    if (&o == this)
        return;
    CopySettings(o);
    m_capItem = CloneOf(o.m_capItem);
    m_capFlags = o.m_capFlags;
}

// The layout flag is not copied, so the clone of a word layout style writes the standard layout
// until told otherwise.
std::shared_ptr<KvVectorPenStyle> KvVectorPenStyle::Clone() const
{
    auto copy = std::make_shared<KvVectorPenStyle>();
    copy->Assign(*this);
    return copy;
}

bool KvVectorPenStyle::IsEqual(const KvVectorPenStyle& o) const
{
    if (m_tag != o.m_tag || m_pattern.size() != o.m_pattern.size() || m_patternOffset != o.m_patternOffset ||
        m_penScale != o.m_penScale || m_capFlags != o.m_capFlags || m_flags != o.m_flags)
        return false;
    // Compares bits, not values: 0.0 and -0.0 differ, while identical NaNs match.
    if (!m_pattern.empty() && std::memcmp(m_pattern.data(), o.m_pattern.data(), 4 * m_pattern.size()) != 0)
        return false;
    const std::pair<IKvVectorPenItem*, IKvVectorPenItem*> items[] = {
        {m_item, o.m_item}, {m_secondItem, o.m_secondItem}, {m_capItem, o.m_capItem}};
    for (const auto& [mine, theirs] : items)
        if (mine && !mine->IsEqual(theirs))
            return false;
    return true;
}

// The count is not looked at, so the caller must pick a mode whose neighbours exist: 1 not at the
// last point, 2 not at the first, 3 at neither. At the middle of (0,0), (2,0), (2,2), mode 1 takes
// the vector (0,2), mode 2 (2,0) and mode 3 (2,2).
float KvVectorPenStyle::GetCapAngle(const float* xs, const float* ys, LONG i, LONG, LONG mode) const
{
    if (m_capFlags == 0)
        return 0.0f;
    float dx, dy;
    switch (mode) {
    case 1:
        dx = xs[i + 1] - xs[i], dy = ys[i + 1] - ys[i];
        break;
    case 2:
        dx = xs[i] - xs[i - 1], dy = ys[i] - ys[i - 1];
        break;
    case 3:
        dx = xs[i + 1] - xs[i - 1], dy = ys[i + 1] - ys[i - 1];
        break;
    default:
        return 0.0f;
    }
    return DirectionAngle(dx, dy);
}

void KvVectorPenStyle::SetStartCapFrom(const KvVectorPenStyle* o)
{
    KvInterfacePtr<IKvUnknown> shape;
    if (o && o->m_capItem && (o->m_capFlags & KV_PEN_CAP_START))
        shape = o->m_capItem->GetShape(0);
    if (shape) {
        // A shape was found, so the other style has a cap item to take the base settings from.
        if (!m_capItem) {
            m_capItem = KvNewPenItem(KV_PEN_ITEM_POLYGON);
            m_capItem->CopyFrom(o->m_capItem);
        }
        // The start shape sits at index 0. If it exists it is replaced; otherwise the insert moves
        // an end shape from 0 to 1, and cap flags 2 become 3.
        if (m_capFlags & KV_PEN_CAP_START)
            m_capItem->SetShape(0, shape);
        else
            m_capItem->InsertShape(0, shape);
        m_capFlags |= KV_PEN_CAP_START;
        return;
    }
    // While an end shape remains, only the start shape is removed and the end shape falls back to
    // index 0; otherwise the whole item goes.
    if (m_capFlags & KV_PEN_CAP_END) {
        if ((m_capFlags & KV_PEN_CAP_START) && m_capItem)
            m_capItem->RemoveShape(0);
    } else {
        m_capItem.Release();
    }
    m_capFlags &= ~KV_PEN_CAP_START;
}

void KvVectorPenStyle::SetEndCapFrom(const KvVectorPenStyle* o)
{
    // The end shape's index depends on the start flag: 1 behind a start shape, 0 without one. Each
    // style's index comes from its own flags, so an end shape at 1 in the other style may land at
    // 0 here.
    const DWORD mine = (m_capFlags & KV_PEN_CAP_START) ? 1 : 0;
    KvInterfacePtr<IKvUnknown> shape;
    if (o && o->m_capItem && (o->m_capFlags & KV_PEN_CAP_END))
        shape = o->m_capItem->GetShape((o->m_capFlags & KV_PEN_CAP_START) ? 1 : 0);
    if (shape) {
        if (!m_capItem) {
            m_capItem = KvNewPenItem(KV_PEN_ITEM_POLYGON);
            m_capItem->CopyFrom(o->m_capItem);
        }
        if (m_capFlags & KV_PEN_CAP_END)
            m_capItem->SetShape(mine, shape);
        else
            m_capItem->InsertShape(mine, shape);
        m_capFlags |= KV_PEN_CAP_END;
        return;
    }
    // With cap flags 3 the shape at index 1 goes and the start shape stays; with flags 2 the item
    // held nothing else and is released.
    if (m_capFlags & KV_PEN_CAP_START) {
        if ((m_capFlags & KV_PEN_CAP_END) && m_capItem)
            m_capItem->RemoveShape(mine);
    } else {
        m_capItem.Release();
    }
    m_capFlags &= ~KV_PEN_CAP_END;
}
