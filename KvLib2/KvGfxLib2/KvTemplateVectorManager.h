// The pictures of ".qzv" files: folder archives of type "qzmc" whose member 0 holds one "POLD"
// block. The manager loads a file or every ".qzv" file of a folder, keeps the pictures and finds
// them by index or by the path they were loaded from.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "KvGfxLib2/KvGfxSurfaceInterfaces.h"
#include "KvGfxLib2/KvTemplateVector.h"

class KvTemplateVectorManager {
public:
    // A member body larger than this is not a picture anyone draws; it is refused unread.
    static constexpr DWORD kMaxBlockSize = 64u << 20;

    // The picture of one archive, named by the path as given; null when the file is missing,
    // is no "qzmc" archive, or its member 0 cannot be read whole. A member that is no "POLD"
    // block gives an empty picture.
    std::shared_ptr<KvTemplateVector> LoadFile(const std::string& path, DWORD mode = 0);
    // The picture of one "POLD" block of `size` bytes, centred when centring on load is set; an
    // empty picture when the bytes are no block.
    std::shared_ptr<KvTemplateVector> ImportBlock(const void* block, size_t size) const;
    // Every "*.qzv" file of the folder (its text ends with the separator), in name order.
    void LoadFolder(const std::string& folder, DWORD mode = 0);
    void Add(const std::shared_ptr<KvTemplateVector>& picture);
    LONG GetCount() const { return static_cast<LONG>(m_pictures.size()); }
    std::shared_ptr<KvTemplateVector> GetAt(LONG index) const;
    // The current picture, null when there is none; an index outside the list is not taken.
    std::shared_ptr<KvTemplateVector> GetCurrent() const { return GetAt(m_current); }
    void SetCurrent(LONG index)
    {
        if (index >= 0 && index < GetCount())
            m_current = index;
    }
    // The first picture whose name is exactly the given one.
    std::shared_ptr<KvTemplateVector> FindByName(const std::string& name) const;
    void SetCentreOnLoad(bool centre) { m_centreOnLoad = centre; }
    bool GetCentreOnLoad() const { return m_centreOnLoad; }

    // Thumbnails: 24-bit surfaces of the set size on white or on the background colour, the
    // picture scaled to fit about its origin and (0, 0) put at the centre; kept per index and
    // flag. Null for an index without a picture, a size of no pixels, or a picture whose bounds
    // have no area (nothing to scale).
    void SetThumbnailSize(LONG width, LONG height);
    void SetBackground(COLORREF colour) { m_background = colour; }
    KvInterfacePtr<IKvGfxSurface> GetThumbnail(LONG index, bool onBackground);

    // The palette that colour specs name (a copy is kept); thumbnails already made are let go so
    // that the next ones show the new colours. A null palette or a count of 0 sets none.
    void SetPalette(const COLORREF* colours, LONG count);
    const std::vector<COLORREF>& GetPalette() const { return m_palette; }
    // Recolours a fill from the palette, as pictures do (KvTemplateVector::Recolour).
    void RecolourFill(KvInterfacePtr<IKvGfxFill>& fill) const;

private:
    KvInterfacePtr<IKvGfxSurface> RenderThumbnail(KvTemplateVector& picture, bool onBackground);

    std::vector<std::shared_ptr<KvTemplateVector>> m_pictures;
    std::vector<KvInterfacePtr<IKvGfxSurface>> m_plain, m_onBackground;
    LONG m_current = 0;
    LONG m_thumbWidth = 0, m_thumbHeight = 0;
    std::vector<COLORREF> m_palette;
    COLORREF m_background = 0xFFFFFF;
    bool m_centreOnLoad = true;
};
