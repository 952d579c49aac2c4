#include "tools/penstyles/KvPenStyleArt.h"

#include <cmath>
#include <cstdio>
#include <functional>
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

// A sole of a foot: a long oval with toes ahead, offset to one side of the path.
KvInterfacePtr<IKvPolygon> Foot(float side)
{
    Points sole;
    for (int i = 0; i < 24; ++i) {
        const float a = 2 * kPi * i / 24;
        sole.push_back({side * 3.0f + 2.8f * std::cos(a), -0.5f + 4.5f * std::sin(a)});
    }
    Points heel = Circle(side * 3.0f, 4.5f, 2.5f, 16);
    KvInterfacePtr<IKvPolygon> p = Shape({sole, heel});
    const float toes[5][3] = {{-1.8f, -5.3f, 1.1f}, {-0.4f, -6.2f, 0.95f}, {0.9f, -6.0f, 0.85f},
                              {2.0f, -5.3f, 0.75f}, {2.8f, -4.2f, 0.65f}};
    for (const auto& t : toes)
        AddOutline(p, Circle(side * 3.0f + t[0] * -side, t[1] + 0.6f, t[2], 12));
    return p;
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

// A slanted stitch across the path.
KvInterfacePtr<IKvPolygon> Stitch()
{
    return Shape({Turned(Rect(-0.9f, -5, 0.9f, 5), 0.7f)});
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

std::vector<KvPenShapeArt> KvPenShapes()
{
    return {
        {"Arrow.qzv", Arrow()},
        {"ArrowHead.qzv", ArrowHead()},
        {"Stitch.qzv", Stitch()},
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
        {"BadStitches", "Style=64\nItemType=1\nSpace0=0.55\nSpace1=0.75\nShape0=Stitch.qzv\n"
                        "PenStyleStartAngle=0\nPenStyleIncrementAngle=0.9\n"},
        {"Diamond", stamp("1.0", {"Diamond.qzv"})},
        {"DottedAlt1", "Style=2\nSpace0=1.6\n"},
        {"DottedAlt2", stamp("0.75", {"DotBig.qzv", "DotSmall.qzv"})},
        {"Double", stamp(doubleSpace.c_str(), {"Double.qzv"})},
        {"Footprints", stamp("0.9", {"FootLeft.qzv", "FootRight.qzv"})},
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
        {"Stitches", "Style=4\nSpace0=2\nSpace1=-1.2\n"},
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
