/*
 * Stamps whole polygons along a path, taking its shapes in turn, and stores them as a record of
 * exported polygon blocks. For each stamp AddPoint builds one placement from the pen's scale, the
 * angle and the position, then copies the next shape's contours into the target polygon and
 * transforms them there. SetTarget must have supplied that polygon, or stamping does nothing.
 * Saving takes two steps that share state: GetSize exports the shapes and keeps the blocks, and
 * Write copies those blocks out and lets them go.
 */
#include "KvVector/KvVectorPenItemPolygon.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "KvVector/KvPolygonRecord.h"
#include "KvVector/KvVectorPenStyle.h"

using namespace KvRecordBytes;

namespace {

constexpr DWORD kHeaderSize = 23;  // size, kind, version, base record, block count
constexpr float kPi = 3.14159274f;

// Copied bytewise because a block inside a record need not be aligned for a DWORD.
DWORD LengthWord(const BYTE* block)
{
    DWORD n;
    std::memcpy(&n, block, 4);
    return n;
}

}  // namespace

KvVectorPenItemPolygon::KvVectorPenItemPolygon()
{
    m_exporter.Attach(new KvPolygonExporter);
    m_importer.Attach(new KvPolygonImporter);
}

bool KvVectorPenItemPolygon::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvVectorPenItemPolygon>(this, iid, IID_IKvVectorPenItemPolygon, out))
        return true;
    return KvVectorPenItem::QueryInterface(iid, out);
}

void KvVectorPenItemPolygon::Assign(IKvVectorPenItem* other)
{
    KvInterfacePtr<IKvVectorPenItemPolygon> query;
    if (!other || !other->QueryInterface(IID_IKvVectorPenItemPolygon, &query))
        return;
    auto* o = dynamic_cast<KvVectorPenItemPolygon*>(other);
    if (!o || o == this)
        return;
    // The clones go behind the shapes already held, which for the new item made by Clone are none.
    // They bypass AddShape, since CopyFrom below brings the finished extent along.
    for (const KvInterfacePtr<IKvPolygon>& shape : o->m_shapes) {
        m_shapes.push_back(shape->Clone(true));
        ++m_shapeCount;
    }
    CopyFrom(other);
}

KvInterfacePtr<IKvVectorPenItem> KvVectorPenItemPolygon::Clone()
{
    // The copy has no target of its own yet, so it stamps nothing until SetTarget is called on it.
    KvInterfacePtr<IKvVectorPenItem> copy(static_cast<IKvVectorPenItem*>(new KvVectorPenItemPolygon));
    copy->Assign(this);
    return copy;
}

void KvVectorPenItemPolygon::AddShape(const KvInterfacePtr<IKvPolygon>& shape)
{
    if (!shape)
        return;
    KvFloatRect b;
    shape->GetBounds(b);
    // The extent is the diameter of a circle around the origin, not around the shape's centre,
    // that holds the bounds at any rotation. Bounds of -3 to 1 across and -4 to 2 down give 3 and
    // 4, so a diameter of 10. It only grows here, so the largest shape sets the scale for the
    // others.
    const float ex = std::max(std::fabs(b.left), std::fabs(b.right));
    const float ey = std::max(std::fabs(b.top), std::fabs(b.bottom));
    const float d = static_cast<float>(2.0 * std::sqrt(static_cast<double>(ex * ex + ey * ey)));
    if (d > m_extent)
        m_extent = d;
    m_shapes.push_back(shape);
    ++m_shapeCount;
}

void KvVectorPenItemPolygon::AddPoint(const float& x, const float& y, const float& angle)
{
    if (m_shapes.empty() || !m_target)
        return;
    KvTransform t;
    const float one = 1.0f;
    t.Scale(m_scaleX, m_scaleY, one);
    float a = angle;
    if (m_rotate) {
        // The angle advances before it is used, so the first stamp after Reset is already turned
        // by the start angle plus one increment: start 0 and increment 0.1 give 0.1, then 0.2.
        m_angle += m_increment;
        a += m_angle;
    }
    const float turn = a + kPi, zero = 0.0f;
    t.Rotate(zero, zero, turn);
    t.Translate(x, y, zero);
    // Used as an index without a further check, which holds because empty lists were turned away
    // above and m_shapeCount moves with every insertion and removal.
    const LONG i = NextShapeIndex();
    t.FillMatrixList(m_placement);
    // The stamp's points are written straight into the target's new contours and placed there.
    // They equal those of a placed copy appended afterwards: the same matrices on the same
    // points, and since the placement always scales, a copy's bounds would be found afresh from
    // its points too.
    IKvPolygon* shape = m_shapes[(size_t)i].Get();
    for (KvContourPosition pos = shape->GetHeadPosition(); pos;) {
        const KvInterfacePtr<IKvContour> c = shape->GetNext(pos);
        const DWORD n = c->GetPointCount();
        float *px, *py;
        BYTE* types;
        m_target->AddContour(&px, &py, &types, n, false, true);
        if (n == 0)
            continue;
        std::memcpy(px, c->GetXArray(), n * sizeof(float));
        std::memcpy(py, c->GetYArray(), n * sizeof(float));
        std::memcpy(types, c->GetTypeArray(), n);
        // Transforming the target's copy in place leaves the shape's own points untouched for its
        // next turn.
        m_placement.TransformArrays(px, py, n);
    }
}

KvInterfacePtr<IKvUnknown> KvVectorPenItemPolygon::GetShape(DWORD index)
{
    KvInterfacePtr<IKvUnknown> shape;
    if (index < m_shapes.size())
        m_shapes[index]->QueryInterface(IID_IKvUnknown, &shape);
    return shape;
}

void KvVectorPenItemPolygon::SetShape(DWORD index, const KvInterfacePtr<IKvUnknown>& shape)
{
    KvInterfacePtr<IKvPolygon> polygon;
    if (index < m_shapes.size() && shape && shape->QueryInterface(IID_IKvPolygon, &polygon))
        m_shapes[index] = polygon;
}

void KvVectorPenItemPolygon::InsertShape(DWORD index, const KvInterfacePtr<IKvUnknown>& shape)
{
    KvInterfacePtr<IKvPolygon> polygon;
    // An index equal to the size is allowed and appends.
    if (index <= m_shapes.size() && shape && shape->QueryInterface(IID_IKvPolygon, &polygon)) {
        m_shapes.insert(m_shapes.begin() + index, polygon);
        ++m_shapeCount;
    }
}

void KvVectorPenItemPolygon::RemoveShape(DWORD index)
{
    if (index < m_shapes.size()) {
        m_shapes.erase(m_shapes.begin() + index);
        --m_shapeCount;
        // Removal can leave the next index behind the end: with three shapes and index 2, removing
        // one leaves two, so the turn starts again at 0.
        if (m_nextShape >= m_shapeCount)
            m_nextShape = 0;
    }
}

DWORD KvVectorPenItemPolygon::GetSize()
{
    // Starting from an empty list keeps a repeated call from adding the same shapes twice. Shapes
    // that export to nothing are missing from both the size and the block count; blocks of 40 and
    // 60 bytes give 23 + 100 = 123.
    m_blocks.clear();
    m_exporter->HoldBlocks(true);
    DWORD size = kHeaderSize;
    const KvPoint origin(0, 0);
    for (KvInterfacePtr<IKvPolygon> shape : m_shapes) {
        const BYTE* block = m_exporter->ExportPolygon(shape, 0, 0, origin);
        if (!block)
            continue;
        m_blocks.push_back(block);
        size += LengthWord(block);
    }
    m_recordSize = size;
    return size;
}

// Needs a GetSize call before each use and room for the size it returned. The blocks are dropped
// at the end while m_recordSize stays, so a second Write on its own would announce blocks that do
// not follow.
void KvVectorPenItemPolygon::Write(BYTE** cursor)
{
    PutU32(cursor, m_recordSize);
    *(*cursor)++ = KV_PEN_ITEM_POLYGON;
    *(*cursor)++ = 1;
    WriteBase(cursor);
    PutU32(cursor, static_cast<DWORD>(m_blocks.size()));
    for (const BYTE* block : m_blocks) {
        const DWORD n = LengthWord(block);
        std::memcpy(*cursor, block, n);
        *cursor += n;
    }
    m_blocks.clear();
    m_exporter->HoldBlocks(false);
    m_exporter->FreeBlocks();
}

bool KvVectorPenItemPolygon::Read(const BYTE** cursor, const BYTE* end)
{
    m_shapes.clear();
    m_shapeCount = 0;
    m_nextShape = 0;
    if (*cursor >= end) {
        *cursor = end;
        return false;
    }
    ++*cursor;  // version: any is accepted
    DWORD count;
    if (!ReadBase(cursor, end) || !GetU32(cursor, end, count))
        return false;
    // Every block holds at least a record header.
    if (count > kMaxShapes || count > static_cast<size_t>(end - *cursor) / kPolygonRecordHeaderSize) {
        *cursor = end;
        return false;
    }
    for (DWORD i = 0; i < count; ++i) {
        DWORD length;
        const BYTE* p = *cursor;
        if (!GetU32(cursor, end, length))
            return false;
        // The length counts its own four bytes, so it is measured from p, where the block starts,
        // and not from the cursor, which is already past them.
        if (length < kPolygonRecordHeaderSize || length > static_cast<size_t>(end - p)) {
            *cursor = end;
            return false;
        }
        KvFloatPoint offset;
        // A block that yields no shape is skipped by its length, so fewer shapes than count may
        // result. AddShape measures the others, as the record does not hold the extent.
        KvInterfacePtr<IKvPolygon> shape = m_importer->ImportPolygon(p, length, &offset);
        if (shape)
            AddShape(shape);
        *cursor = p + length;
    }
    return true;
}

DWORD KvVectorPenItemPolygon::GetStampPointCount()
{
    // One stamp uses one shape, so the largest counts and not the sum: 4, 9 and 6 points give 9,
    // and no shapes give 0.
    DWORD most = 0;
    for (const KvInterfacePtr<IKvPolygon>& shape : m_shapes)
        most = std::max(most, shape->GetPointCount());
    return most;
}
