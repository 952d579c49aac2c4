/*
 * Turns a polygon record, or arrays already decoded from one, into contours of a polygon. A record
 * without sub-path ranges becomes one contour whose arrays are filled in place; one with ranges is
 * first planned as a list of steps, which RunPlan then carries out through the hooks. Decoding and
 * planning both finish before the polygon is touched, so a rejected record leaves no partial
 * outline.
 */
#include "KvVector/KvPolygonRecordReader.h"

#include <memory>

#include "KvApp/KvApp.h"

void KvPolygonRecordReader::FillSingleContour(const KvDecodedPolygonRecord& d, float* x, float* y, BYTE* types)
{
    DWORD n = d.header.pointCount;
    for (DWORD i = 0; i < n; ++i) {
        x[i] = d.xs[i];
        y[i] = d.ys[i];
        // Any code but the control code counts as a line point, so an unknown value still gives a
        // drawable type.
        types[i] = d.codes[i] == kRecordCodeControl ? kPointCubic : kPointLine;
    }
    // Must follow the loop, which gives point 0 a line or cubic type like the rest; the closed
    // flag survives only in this first type.
    if (n > 0)
        types[0] = d.header.closed ? kPointMoveClosed : kPointMoveOpen;
}

KvInterfacePtr<IKvPolygon> KvPolygonRecordReader::NewPolygon()
{
    // By class ID through the registry when the thread has one, so a registered polygon class
    // serves; the polygon's own creator otherwise (tools and tests without a registry).
    KvInterfacePtr<IKvPolygon> polygon;
    // A registry that cannot create the class is no failure: control falls through to the direct
    // creator below.
    if (KvApp* app = KvGetApp())
        if (app->CreateInstance(CLSID_KvPolygon, IID_IKvPolygon, &polygon, 0))
            return polygon;
    KvInterfacePtr<IKvUnknown> object(KvCreatePolygon(0));
    if (object.IsValid())
        object->QueryInterface(IID_IKvPolygon, &polygon);
    return polygon;
}

void KvPolygonRecordReader::AddContourArrays(KvInterfacePtr<IKvPolygon> polygon, float** xs, float** ys,
                                             BYTE** types, LONG count, bool flag)
{
    polygon->AddContour(xs, ys, types, (DWORD)count, flag, m_editableContours);
}

KvInterfacePtr<IKvContour>* KvPolygonRecordReader::NewContour(KvInterfacePtr<IKvContour>* out,
                                                              KvInterfacePtr<IKvPolygon> polygon)
{
    *out = polygon->NewContourEx(m_editableContours);
    return out;
}

void KvPolygonRecordReader::RunPlan(const KvInterfacePtr<IKvPolygon>& polygon, const float* xs, const float* ys,
                                    const std::vector<KvContourPlanStep>& steps)
{
    std::vector<KvInterfacePtr<IKvContour>> contours;
    std::vector<LONG> serials;
    for (const KvContourPlanStep& s : steps) {
        // Contours and serials grow together, so one index serves both. A contour that could not
        // be made keeps its slot with serial 0, and later steps still find their own contour.
        if (s.kind == KvContourPlanStep::NewContour) {
            contours.emplace_back();
            NewContour(std::addressof(contours.back()), polygon);
            serials.push_back(contours.back().IsValid() ? (LONG)contours.back()->GetSerial() : 0);
            continue;
        }
        // Points of a contour that could not be made are dropped while the other contours are
        // still filled.
        if (s.contour >= contours.size() || !contours[s.contour].IsValid())
            continue;
        DWORD id = contours[s.contour]->AddPoint(xs[s.index], ys[s.index], s.type);
        if (s.notify)
            OnPointAdded((LONG)s.index, serials[s.contour], (LONG)id);
    }
}

bool KvPolygonRecordReader::BuildContours(const KvInterfacePtr<IKvPolygon>& polygon, const float* xs,
                                          const float* ys, const BYTE* codes, DWORD n, DWORD start, DWORD end,
                                          const std::vector<KvSubPathRange>& ranges)
{
    std::vector<KvContourPlanStep> steps;
    if (!polygon.IsValid() || !KvPlanContours(codes, n, start, end, ranges, steps))
        return false;
    RunPlan(polygon, xs, ys, steps);
    return true;
}

bool KvPolygonRecordReader::DecodeRecordGeometry(const KvInterfacePtr<IKvPolygon>& polygon, const BYTE* record,
                                                 size_t available)
{
    KvDecodedPolygonRecord d;
    if (!polygon.IsValid() || !KvDecodePolygonRecord(record, available, d))
        return false;
    DWORD n = d.header.pointCount;
    // This path fills the arrays directly and never reaches OnPointAdded; only planned steps with
    // notify set do.
    if (n > 0 && d.header.rangeCount == 0) {
        float* x = nullptr;
        float* y = nullptr;
        BYTE* types = nullptr;
        AddContourArrays(polygon, &x, &y, &types, (LONG)n, true);
        // The pointers stay null if the hook supplies no arrays; the points are then skipped, but
        // the tail is still read.
        if (x && y && types)
            FillSingleContour(d, x, y, types);
    } else if (n > 0) {
        std::vector<KvContourPlanStep> steps;
        if (!KvPlanContours(d.codes.data(), n, 0, n, d.ranges, steps))
            return false;
        RunPlan(polygon, d.xs.data(), d.ys.data(), steps);
    }
    // Runs for a record of no points too. The hook gets what is left of the record's own length,
    // not of the caller's buffer: length 100 with the tail at 80 leaves 20 bytes.
    ReadRecordTail(record + d.tailOffset, (LONG)n, d.header.length - d.tailOffset);
    return true;
}
