#include "tools/penstyles/KvPenStyleArt.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <algorithm>
#include <sys/stat.h>

#include "KvVector/KvPolylineBlockWriter.h"

namespace {

constexpr float kPi = 3.14159265f;

using Points = std::vector<std::pair<float, float>>;

KvInterfacePtr<IKvPolygon> NewPolygon()
{
    return KvInterfacePtr<IKvPolygon>(static_cast<IKvPolygon*>(new KvPolygon));
}

// One closed contour of straight segments.
void AddOutline(const KvInterfacePtr<IKvPolygon>& p, const Points& pts)
{
    float *x, *y;
    BYTE* t;
    p->AddContour(&x, &y, &t, static_cast<DWORD>(pts.size()), false, false);
    for (size_t i = 0; i < pts.size(); ++i)
        x[i] = pts[i].first, y[i] = pts[i].second, t[i] = i ? KV_PT_LINETO : KV_PT_MOVETO_CLOSED;
}

Points Circle(float cx, float cy, float r, int n = 24)
{
    Points p;
    for (int i = 0; i < n; ++i) {
        const float a = 2 * kPi * i / n;
        p.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return p;
}

Points Rect(float x0, float y0, float x1, float y1)
{
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

Points Star(float outer, float inner, int points)
{
    Points p;
    for (int i = 0; i < 2 * points; ++i) {
        const float r = (i % 2) ? inner : outer;
        const float a = -kPi / 2 + kPi * i / points;
        p.push_back({r * std::cos(a), r * std::sin(a)});
    }
    return p;
}

// Turns points about the origin by a (radians, y down on screen: clockwise).
Points Turned(Points p, float a)
{
    const float c = std::cos(a), s = std::sin(a);
    for (auto& [x, y] : p) {
        const float nx = x * c - y * s, ny = x * s + y * c;
        x = nx, y = ny;
    }
    return p;
}

Points Moved(Points p, float dx, float dy)
{
    for (auto& [x, y] : p)
        x += dx, y += dy;
    return p;
}

KvInterfacePtr<IKvPolygon> Shape(std::initializer_list<Points> outlines)
{
    KvInterfacePtr<IKvPolygon> p = NewPolygon();
    for (const Points& o : outlines)
        AddOutline(p, o);
    return p;
}

// Forward is -y. An arrow: a shaft with a head at its forward end.
KvInterfacePtr<IKvPolygon> Arrow()
{
    return Shape({{{-1.2f, 10}, {1.2f, 10}, {1.2f, -2}, {5, -2}, {0, -10}, {-5, -2}, {-1.2f, -2}}});
}

KvInterfacePtr<IKvPolygon> ArrowHead()
{
    return Shape({{{0, -8}, {7, 6}, {0, 2}, {-7, 6}}});
}

KvInterfacePtr<IKvPolygon> Heart()
{
    Points p;
    for (int i = 0; i < 48; ++i) {
        const float t = 2 * kPi * i / 48;
        const float x = 16 * std::pow(std::sin(t), 3.0f);
        const float y = 13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t);
        p.push_back({x * 0.5f, -y * 0.5f - 1.0f});
    }
    // Points up the page whatever the path does: the lobes toward +y of the stamp, the tip forward.
    return Shape({Turned(p, kPi / 2)});
}

// A stadium from (x0, y0) to (x1, y1) of radius r: a thread, a bar with round ends.
Points Capsule(float x0, float y0, float x1, float y1, float r, int n = 8)
{
    const float a = std::atan2(y1 - y0, x1 - x0);
    Points p;
    for (int i = 0; i <= n; ++i) {
        const float t = a - kPi / 2 + kPi * i / n;
        p.push_back({x1 + r * std::cos(t), y1 + r * std::sin(t)});
    }
    for (int i = 0; i <= n; ++i) {
        const float t = a + kPi / 2 + kPi * i / n;
        p.push_back({x0 + r * std::cos(t), y0 + r * std::sin(t)});
    }
    return p;
}

Points Ellipse(float cx, float cy, float rx, float ry, int n = 20)
{
    Points p;
    for (int i = 0; i < n; ++i) {
        const float a = 2 * kPi * i / n;
        p.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
    }
    return p;
}

Points Mirrored(Points p)
{
    for (auto& [x, y] : p)
        x = -x;
    std::reverse(p.begin(), p.end());  // keeps the winding of the other contours
    return p;
}

// A bare footprint, toes forward: the ball, the heel and the outer edge that joins them (the
// arch stays open on the inner side), and five toes, the big one inside. side -1 is the left
// foot, drawn left of the path; +1 the right foot, its mirror image. Toes turn out a little, the
// way people walk. The prints sit close to the path and are centred along it, so that the most
// of the stamp's circle (the pen width) is footprint.
KvInterfacePtr<IKvPolygon> Foot(float side)
{
    std::vector<Points> left = {
        Ellipse(0.2f, -1.6f, 2.4f, 2.7f),  Ellipse(-0.15f, 3.4f, 1.7f, 2.2f), Ellipse(-1.1f, 1.0f, 1.1f, 2.8f),
        Circle(1.35f, -5.75f, 1.2f, 14),   Circle(-0.2f, -6.0f, 0.85f, 12),   Circle(-1.3f, -5.55f, 0.72f, 12),
        Circle(-2.1f, -4.8f, 0.62f, 12),
    };
    KvInterfacePtr<IKvPolygon> p = NewPolygon();
    for (Points& o : left) {
        o = Moved(Turned(o, -0.1f), -2.75f, 0.35f);  // toes out, beside the path
        AddOutline(p, side < 0 ? o : Mirrored(o));
    }
    return p;
}

// A stitch: a thin thread slanted across the path, its ends where it goes through the cloth.
KvInterfacePtr<IKvPolygon> Stitch(float x0, float y0, float x1, float y1, float r)
{
    return Shape({Capsule(x0, y0, x1, y1, r)});
}

// A hair: a thin wedge leaning out of the path.
KvInterfacePtr<IKvPolygon> Hair(float lean, float length)
{
    Points p = {{-0.9f, 0}, {0.9f, 0}, {0.15f, -length}, {-0.15f, -length}};
    return Shape({Moved(Turned(p, lean), 0, 0)});
}

// n bars parallel to the path, each of the given length, spread across the width.
KvInterfacePtr<IKvPolygon> Bars(int n, float length, float thickness, float spread)
{
    KvInterfacePtr<IKvPolygon> p = NewPolygon();
    for (int i = 0; i < n; ++i) {
        const float x = n == 1 ? 0 : -spread + 2 * spread * i / (n - 1);
        AddOutline(p, Rect(x - thickness, -length / 2, x + thickness, length / 2));
    }
    return p;
}

// One period of a wave across the path, as a ribbon.
KvInterfacePtr<IKvPolygon> Wave()
{
    Points left, right;
    const int n = 24;
    for (int i = 0; i <= n; ++i) {
        const float y = -6 + 12.0f * i / n;
        const float x = 4.5f * std::sin(2 * kPi * i / n);
        left.push_back({x - 1.1f, y});
        right.push_back({x + 1.1f, y});
    }
    Points p = left;
    p.insert(p.end(), right.rbegin(), right.rend());
    return Shape({p});
}

// A bead on a string.
KvInterfacePtr<IKvPolygon> Nodule()
{
    return Shape({Rect(-0.8f, -5, 0.8f, 5), Circle(0, 0, 3.2f)});
}

std::string Num(float v)
{
    char b[32];
    snprintf(b, sizeof b, "%.4g", v);
    return b;
}

// The spacing (in multiples of the width) at which copies of a shape of the given length along
// the path just touch: stamps are sized so that the shape's extent equals the width.
float Touching(const KvInterfacePtr<IKvPolygon>& shape, float overlap)
{
    KvFloatRect b;
    shape->GetBounds(b);
    const float ex = std::max(std::fabs(b.left), std::fabs(b.right));
    const float ey = std::max(std::fabs(b.top), std::fabs(b.bottom));
    const float extent = 2 * std::sqrt(ex * ex + ey * ey);
    return (b.bottom - b.top) * overlap / extent;
}

}  // namespace

// Arrow cap shapes: the end shape is a head whose base sits on the path's end and whose tip
// reaches on in the path's direction; the start shape a fletching behind the path's start.
KvInterfacePtr<IKvPolygon> KvArrowCapHead()
{
    return Shape({{{0, -10}, {6.5f, 1.5f}, {0, -0.5f}, {-6.5f, 1.5f}}});
}

KvInterfacePtr<IKvPolygon> KvArrowCapTail()
{
    return Shape({{{0, -2}, {7, 3}, {7, 8.5f}, {0, 4}, {-7, 8.5f}, {-7, 3}}});
}

std::vector<KvPenShapeArt> KvPenShapes()
{
    return {
        {"Arrow.qzv", Arrow()},
        {"ArrowHead.qzv", ArrowHead()},
        {"Stitch.qzv", Stitch(-2.5f, 3.0f, 2.5f, -3.0f, 0.75f)},
        {"StitchBadA.qzv", Stitch(-2.4f, 2.9f, 1.9f, -3.6f, 0.8f)},
        {"StitchBadB.qzv", Stitch(-1.0f, 2.6f, 1.3f, -2.2f, 0.62f)},
        {"StitchBadC.qzv", Stitch(-2.9f, 2.0f, 2.6f, -2.6f, 0.85f)},
        {"StitchBadD.qzv", Stitch(-1.2f, 3.5f, 2.2f, -3.0f, 0.7f)},
        {"Diamond.qzv", Shape({{{0, -9}, {6, 0}, {0, 9}, {-6, 0}}})},
        {"Double.qzv", Bars(2, 10, 1.0f, 4.5f)},
        {"DotBig.qzv", Shape({Circle(0, 0, 5)})},
        {"DotSmall.qzv", Shape({Circle(0, 0, 2.2f)})},
        {"FootLeft.qzv", Foot(-1)},
        {"FootRight.qzv", Foot(1)},
        {"HairA.qzv", Hair(0.5f, 9)},
        {"HairB.qzv", Hair(-0.4f, 7)},
        {"HairC.qzv", Hair(0.15f, 10)},
        {"Heart.qzv", Heart()},
        {"Nodule.qzv", Nodule()},
        {"Rhombus.qzv", Shape({{{0, -10}, {3.5f, 0}, {0, 10}, {-3.5f, 0}}})},
        {"Star5.qzv", Shape({Star(10, 4, 5)})},
        {"Star5Small.qzv", Shape({Star(5, 2, 5)})},
        {"ThreeLines.qzv", Bars(3, 10, 0.8f, 4.5f)},
        {"Triangle.qzv", Shape({{{0, -8}, {7, 5}, {-7, 5}}})},
        {"Wave.qzv", Wave()},
    };
}

std::vector<KvPenStyleArt> KvPenStyles()
{
    const auto stamp = [](const char* spacing, std::initializer_list<const char*> shapes, const char* extra = "") {
        std::string s = "Style=8\nItemType=1\nSpace0=" + std::string(spacing) + "\n";
        int i = 0;
        for (const char* shape : shapes)
            s += "Shape" + std::to_string(i++) + "=" + shape + "\n";
        return s + extra;
    };
    const std::string doubleSpace = Num(Touching(Bars(2, 10, 1.0f, 4.5f), 0.9f));
    const std::string threeSpace = Num(Touching(Bars(3, 10, 0.8f, 4.5f), 0.9f));
    const std::string waveSpace = Num(Touching(Wave(), 0.96f));
    const std::string noduleSpace = Num(Touching(Nodule(), 0.98f));
    return {
        {"Arrow01", stamp("1.1", {"Arrow.qzv"})},
        {"Arrow02", stamp("0.8", {"ArrowHead.qzv"})},
        // Hand-sewn badly: stitches of four slants and lengths, unevenly spaced, off the line.
        {"BadStitches", "Style=64\nItemType=1\nSpace0=0.95\nSpace1=1.3\nSpace2=0.8\nSpace3=1.15\nSpace4=1.05\n"
                        "Shape0=StitchBadA.qzv\nShape1=StitchBadB.qzv\nShape2=StitchBadC.qzv\nShape3=StitchBadD.qzv\n"},
        {"Diamond", stamp("1.0", {"Diamond.qzv"})},
        {"DottedAlt1", "Style=2\nSpace0=1.6\n"},
        {"DottedAlt2", stamp("0.75", {"DotBig.qzv", "DotSmall.qzv"})},
        {"Double", stamp(doubleSpace.c_str(), {"Double.qzv"})},
        {"Footprints", stamp("0.78", {"FootLeft.qzv", "FootRight.qzv"})},
        {"Furry1", "Style=64\nItemType=1\nSpace0=0.09\nShape0=HairA.qzv\nShape1=HairB.qzv\nShape2=HairC.qzv\n"},
        {"Furry2", stamp("0.12", {"HairA.qzv", "HairC.qzv", "HairB.qzv"},
                         "PenStyleStartAngle=0\nPenStyleIncrementAngle=0.37\n")},
        {"Galaxy", "Style=32\n"},
        {"Heart", stamp("1.05", {"Heart.qzv"})},
        {"Nodule", stamp(noduleSpace.c_str(), {"Nodule.qzv"})},
        {"Rhombus", stamp("1.0", {"Rhombus.qzv"})},
        {"Star5", stamp("1.05", {"Star5.qzv"})},
        {"Star5Alt1", stamp("1.05", {"Star5.qzv"}, "PenStyleStartAngle=0\nPenStyleIncrementAngle=0.6\n")},
        {"Star5Alt2", "Style=64\nItemType=1\nSpace0=0.7\nSpace1=0.45\nShape0=Star5.qzv\nShape1=Star5Small.qzv\n"
                      "PenStyleStartAngle=0\nPenStyleIncrementAngle=1.1\n"},
        // Even slanted stitches with gaps between them.
        {"Stitches", stamp("1.15", {"Stitch.qzv"})},
        {"ThreeLines", stamp(threeSpace.c_str(), {"ThreeLines.qzv"})},
        {"Triangle", stamp("1.0", {"Triangle.qzv"})},
        {"Waved", stamp(waveSpace.c_str(), {"Wave.qzv"})},
    };
}

std::string KvPenStylesProfile()
{
    std::string text = "; Pen styles of the text effects, written by KvPenStylesGen; do not edit.\n";
    for (const KvPenStyleArt& s : KvPenStyles())
        text += "\n[" + s.name + "]\nVersion=1\n" + s.keys;
    return text;
}

namespace {

bool WriteText(const std::string& path, const std::string& text)
{
    const std::string temp = path + ".tmp";
    FILE* f = fopen(temp.c_str(), "wb");
    if (!f || fwrite(text.data(), 1, text.size(), f) != text.size() || fclose(f) != 0 ||
        rename(temp.c_str(), path.c_str()) != 0) {
        perror(path.c_str());
        return false;
    }
    return true;
}

bool WriteArchive(const std::string& path, const KvInterfacePtr<IKvPolygon>& shape)
{
    const std::vector<BYTE> block = KvShapeBlock(shape);
    if (block.empty()) {
        fprintf(stderr, "%s: the shape cannot be recorded\n", path.c_str());
        return false;
    }
    if (!KvSavePolylineArchive(path, block)) {
        fprintf(stderr, "%s: cannot be written\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

bool KvWritePenStyles(const std::string& folder)
{
    mkdir(folder.c_str(), 0755);
    mkdir((folder + "Shapes").c_str(), 0755);
    for (const KvPenShapeArt& s : KvPenShapes())
        if (!WriteArchive(folder + "Shapes/" + s.file, s.shape))
            return false;
    return WriteText(folder + "Pens.ini", KvPenStylesProfile());
}
