/*
 * Loads vector pictures from archives into an indexed list and renders them to thumbnails on
 * request. A folder load passes each file through LoadFile, ImportBlock and Add, so list positions
 * follow the sorted names of the files that loaded. GetThumbnail renders a picture when its slot
 * in one of two caches, plain or on the background colour, is empty; SetPalette empties both. The
 * size starts at 0 x 0, so SetThumbnailSize has to come before the first useful GetThumbnail.
 * Colours and pen widths are adapted on copies of the entries, so the pictures keep their own.
 */
#include "KvGfxLib2/KvTemplateVectorManager.h"

#include <algorithm>
#include <dirent.h>

#include <cmath>

#include "KvApp/KvApp.h"
#include "KvFile2/KvCompiledFile.h"
#include "KvGfxLib2/KvDIBSurface.h"
#include "KvGfxLib2/KvGfxRegion.h"
#include "KvUtil2/KvTransform.h"
#include "KvFile2/KvFileException.h"
#include "KvFile2/KvWin32File.h"
#include "KvUtil2/KvTrace.h"
#include "platform/win32/KvWinPath.h"

std::shared_ptr<KvTemplateVector> KvTemplateVectorManager::LoadFile(const std::string& path, DWORD mode)
{
    KvInterfacePtr<KvWin32File> file(new KvWin32File(path.c_str()));
    KvInterfacePtr<KvCompiledFile> archive(new KvCompiledFile(file, mode, kKvTypeTagTemplateVector));
    std::vector<BYTE> block;
    try {
        if (!archive->Open(false, false))
            return nullptr;
        const DWORD key = 0;
        archive->OpenMember(&key, 4, false, true, true);
        DWORD size = 0;
        archive->GetBodySize(&size);
        // Checked before the buffer is allocated, so a wrong size in the file cannot ask for a
        // huge block. A body of exactly the limit, 67108864 bytes, still passes.
        if (size > kMaxBlockSize) {
            archive->Close();
            return nullptr;
        }
        block.resize(size);
        if (size)
            archive->ReadExact(block.data(), size);
        archive->CloseMember();
        archive->Close();
    } catch (const KvFileException&) {
        return nullptr;
    }
    std::shared_ptr<KvTemplateVector> picture = ImportBlock(block.data(), block.size());
    // ImportBlock returns an object even when the bytes are no block, so there is no null to test.
    // FindByName compares against this exact text.
    picture->SetName(path);
    return picture;
}

std::shared_ptr<KvTemplateVector> KvTemplateVectorManager::ImportBlock(const void* block, size_t size) const
{
    auto picture = std::make_shared<KvTemplateVector>();
    // The order of the tests matters: centring is reached only after a successful build, and a
    // failed one returns the empty picture.
    if (block && KvBuildTemplateVector(block, size, *picture) && m_centreOnLoad)
        picture->CentreOnOrigin();
    return picture;
}

void KvTemplateVectorManager::SetPalette(const COLORREF* colours, LONG count)
{
    if (colours && count > 0)
        m_palette.assign(colours, colours + count);
    else
        m_palette.clear();
    // The slots stay and only their surfaces go; GetThumbnail takes an empty slot as one to
    // render.
    for (auto& s : m_plain)
        s.Release();
    for (auto& s : m_onBackground)
        s.Release();
}

void KvTemplateVectorManager::RecolourFill(KvInterfacePtr<IKvGfxFill>& fill) const
{
    // Without a palette the count is 0, which leaves the fill's colours as they are.
    KvTemplateVector::Recolour(fill, m_palette.data(), static_cast<LONG>(m_palette.size()));
}

void KvTemplateVectorManager::LoadFolder(const std::string& folder, DWORD mode)
{
    const std::string native = KvToNativePath(folder.c_str());
    DIR* dir = opendir(native.empty() ? "." : native.c_str());
    if (!dir)
        return;
    std::vector<std::string> names;
    while (dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        // The length test keeps out a file named just ".qzv"; the ending matches in either case.
        if (name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".qzv") == 0)
            names.push_back(name);
    }
    closedir(dir);
    // readdir gives no fixed order, so sorting makes the indexes repeatable. The comparison is by
    // bytes: "B.qzv" comes before "a.qzv".
    std::sort(names.begin(), names.end());
    // Add drops null, so a file that fails to load leaves no gap: if the second of three fails,
    // the third gets the second's index.
    for (const std::string& name : names)
        Add(LoadFile(folder + name, mode));
}

void KvTemplateVectorManager::Add(const std::shared_ptr<KvTemplateVector>& picture)
{
    if (picture)
        m_pictures.push_back(picture);
}

std::shared_ptr<KvTemplateVector> KvTemplateVectorManager::GetAt(LONG index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return m_pictures[(size_t)index];
}

std::shared_ptr<KvTemplateVector> KvTemplateVectorManager::FindByName(const std::string& name) const
{
    for (const auto& p : m_pictures)
        if (p->GetName() == name)
            return p;
    return nullptr;
}

void KvTemplateVectorManager::SetThumbnailSize(LONG width, LONG height)
{
    // A thumbnail is a preview: a size no screen shows is refused rather than allocated.
    constexpr LONG kMaxSide = 4096;
    // A negative side becomes 0, for which no thumbnail is rendered.
    m_thumbWidth = std::clamp<LONG>(width, 0, kMaxSide);
    m_thumbHeight = std::clamp<LONG>(height, 0, kMaxSide);
}

KvInterfacePtr<IKvGfxSurface> KvTemplateVectorManager::GetThumbnail(LONG index, bool onBackground)
{
    if (index < 0 || index >= GetCount())
        return KvInterfacePtr<IKvGfxSurface>();
    auto& cache = onBackground ? m_onBackground : m_plain;
    if (cache.size() <= static_cast<size_t>(index))
        cache.resize(static_cast<size_t>(index) + 1);
    // A failed render leaves the slot null, so the next call tries again instead of remembering
    // the failure.
    if (!cache[(size_t)index])
        cache[(size_t)index] = RenderThumbnail(*m_pictures[(size_t)index], onBackground);
    return cache[(size_t)index];
}

KvInterfacePtr<IKvGfxSurface> KvTemplateVectorManager::RenderThumbnail(KvTemplateVector& picture, bool onBackground)
{
    KvInterfacePtr<IKvGfxSurface> none;
    const KvFloatRect b = picture.GetBounds();
    const float bw = b.right - b.left, bh = b.bottom - b.top;
    // Written as !(x > 0) so that a NaN extent is refused too; this also keeps the divisions for
    // the scale away from zero.
    if (m_thumbWidth <= 0 || m_thumbHeight <= 0 || !(bw > 0.0f) || !(bh > 0.0f) || !std::isfinite(bw) ||
        !std::isfinite(bh)) {
        KV_TRACE("No thumbnail of '%s': no size or an empty picture\n", picture.GetName().c_str());
        return none;
    }
    KvApp* app = KvGetApp();
    KvInterfacePtr<IKvDIBSurface> dib;
    KvInterfacePtr<IKvGfxSurface> surface;
    const KvRect rect(0, 0, m_thumbWidth, m_thumbHeight);
    if (!app || !app->CreateInstance(CLSID_KvDIBSurface, IID_IKvDIBSurface, &dib, 0) || !dib->Create(rect, 24) ||
        !dib->QueryInterface(IID_IKvGfxSurface, &surface))
        return none;
    surface->FillRectSolid(rect, onBackground ? m_background : 0xFFFFFF);
    KvInterfacePtr<IKvGfxDrawTarget> target;
    if (!surface->QueryInterface(IID_IKvGfxDrawTarget, &target))
        return none;
    // The smaller ratio fits both sides: a 200 x 50 picture in a 100 x 50 thumbnail has ratios 0.5
    // and 1, so it is drawn at 0.5 as 100 x 25 around (50, 25). It fits whole when its bounds are
    // centred on (0, 0), as CentreOnOrigin leaves them.
    const float sx = m_thumbWidth / bw, sy = m_thumbHeight / bh;
    const float scale = sx < sy ? sx : sy;
    const float cx = static_cast<float>(m_thumbWidth >> 1), cy = static_cast<float>(m_thumbHeight >> 1);
    KvGfxRegion clip(rect);
    const KvGfxDrawParams params(&clip);
    // Scaled about (0, 0), which lands at the centre.
    KvTransform s;
    const float zero = 0.0f, one = 1.0f;
    s.Scale(scale, scale, one);
    s.Translate(cx, cy, zero);
    const KvMatrixList fit = s.GetMatrixList();
    KvVectorDraw& draw = KvSharedVectorDraw();
    draw.SetTargetSurface(target);
    for (LONG i = 0; i < picture.GetCount(); ++i) {
        // GetEntry fills this with copies, so the pen width and colours changed below do not reach
        // the picture. At a scale of 0.5 a thin pen gets width 2, which scales back to one pixel.
        KvTemplateSubVector e;
        if (!picture.GetEntry(i, e) || !e.polygon)
            continue;
        // A thin outline of a pen-only entry stays one pixel wide at any scale.
        if (e.pen && !e.brush && e.pen->width <= 2.0f)
            e.pen->width = 1.0f / scale;
        RecolourFill(e.brush);
        if (e.pen)
            RecolourFill(e.pen->fill);
        KvDrawTemplateEntry(draw, e, e.offset.x, e.offset.y, fit, params);
    }
    // The engine is shared by the whole thread, so it must not keep this thumbnail's target after
    // the drawing.
    KvReleaseVectorDraw(draw);
    return surface;
}
