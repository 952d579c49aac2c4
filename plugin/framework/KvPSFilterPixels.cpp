// Pixel exchange with the host: the host callbacks, area reads at a sampling factor, the
// selection-mask scan and the tiled filtering loop.
#include "plugin/framework/KvPSFilter.h"

#include <cstring>

namespace {

// Tile edge in pixels for both filtering loops; the last column and row of tiles may be smaller.
constexpr int32 kTileSize = KvPSFilter::kTileSide;
// The mask scan asks for at most this many pixels a side, so the host need not deliver the mask of
// the whole filter rectangle at once.
constexpr int32 kMaskBlockSize = 256;

// Host callbacks run in the module state that was current when the host called in.
class HostCall {
public:
    // AfxSetModuleState returns the state it replaces, here the plug-in's own, and the destructor
    // puts that back on a normal exit and on an exception alike.
    explicit HostCall(AFX_MODULE_STATE* host) : m_plugin(AfxSetModuleState(host)) {}
    ~HostCall() { AfxSetModuleState(m_plugin); }

private:
    AFX_MODULE_STATE* m_plugin;
};

// A rectangle that may not have been set yet.
struct Bounds {
    bool set = false;
    KvRect rect{0, 0, 0, 0};

    // Takes the first rectangle whole, since uniting it with the initial (0, 0, 0, 0) would drag
    // the bounds to the origin. After that each edge only moves outwards: (10, 10)-(20, 20) united
    // with (15, 5)-(30, 12) gives (10, 5)-(30, 20).
    void Unite(const KvRect& r)
    {
        if (!set) {
            rect = r;
            set = true;
            return;
        }
        if (r.left < rect.left)
            rect.left = r.left;
        if (r.top < rect.top)
            rect.top = r.top;
        if (r.right > rect.right)
            rect.right = r.right;
        if (r.bottom > rect.bottom)
            rect.bottom = r.bottom;
    }
};

}  // namespace

// Hands the request set up in filterRecord to the host. A host error leaves as a thrown int16, so
// the return value is 0 whenever the call returns. Callers fill in the rectangles, planes and
// rates first and read the data pointers only afterwards.
int16 KvPSFilter::AdvanceState()
{
    int16 code;
    {
        HostCall call(hostModuleState);
        // A missing callback is treated as a host error, because without it no pixels can be
        // delivered.
        code = filterRecord->advanceState ? filterRecord->advanceState() : (int16)filterBadParameters;
    }
    if (code != noErr)
        throw code;
    return 0;
}

// Compares the host's answer with the request before a caller touches the pixels. A mismatch
// throws the message text, unlike the int16 codes thrown by AdvanceState and TestAbort, so a
// handler has to expect both kinds. An empty request passes unchecked, as there are no pixels to
// read.
void KvPSFilter::CheckAnswer(const char* what, const KvRect& asked, const Rect& answered, const void* bytesGiven,
                             int32 rowBytes, int32 bytes)
{
    if (!HasArea(asked))
        return;
    const KvRect given = FromHost(answered);
    // The match must be exact, because callers step through the buffer by the size they asked for
    // and not by the size answered.
    if (given.left != asked.left || given.top != asked.top || given.right != asked.right ||
        given.bottom != asked.bottom) {
        hostFaultText.Format("the host answered the filter's request for the %s area (%d, %d)-(%d, %d) with "
                             "another area (%d, %d)-(%d, %d)",
                             what, (int)asked.left, (int)asked.top, (int)asked.right, (int)asked.bottom,
                             (int)given.left, (int)given.top, (int)given.right, (int)given.bottom);
        throw hostFaultText.GetText();
    }
    if (!bytesGiven) {
        hostFaultText.Format("the host gave no pixels for the %s area (%d, %d)-(%d, %d) the filter asked for", what,
                             (int)asked.left, (int)asked.top, (int)asked.right, (int)asked.bottom);
        throw hostFaultText.GetText();
    }
    // Computed in 64 bits so that a wide area cannot overflow the product. For 100 pixels of 3
    // bytes 300 are needed: rows of 304 bytes pass as padded, rows of 299 are refused.
    const int64_t needed = (int64_t)asked.Width() * bytes;
    if (rowBytes < needed) {
        hostFaultText.Format("the host gave %s rows of %d bytes, short of the %lld the %d pixels asked for take",
                             what, (int)rowBytes, (long long)needed, (int)asked.Width());
        throw hostFaultText.GetText();
    }
}

// Turns a cancel request from the user into a thrown userCanceledErr, which ends the filtering
// loops from inside. A host without the callback counts as not cancelled.
void KvPSFilter::TestAbort()
{
    Boolean abort;
    {
        HostCall call(hostModuleState);
        abort = filterRecord->abortProc ? filterRecord->abortProc() : 0;
    }
    if (abort)
        throw (int16)userCanceledErr;
}

void KvPSFilter::UpdateProgress(int32 done, int32 total)
{
    HostCall call(hostModuleState);
    if (filterRecord->progressProc)
        filterRecord->progressProc(done, total);
}

// Transparency is used only when the host has a fourth plane to give. The flag decides between 3
// and 4 bytes per pixel in both the reads and the image allocation, so an image created under one
// setting must not be filled under the other.
void KvPSFilter::SetWithTransparency(bool wanted)
{
    withTransparency = wanted && filterRecord->planes > 3;
}

// Copies a host area into the image at the given destination. The area is in coordinates already
// divided by the factor, so its size is also the number of pixels written. The image needs 3 bytes
// per pixel, or 4 with transparency, and room for the area at the destination.
void KvPSFilter::ReadImageArea(const KvRect& area, int32 factor, KvImage2* image,
                               const KvPoint& destination, bool swapToImageOrder)
{
    int16 hi = withTransparency ? 3 : 2;
    SetInRect(area);
    // Empty output and mask rectangles keep this request to input pixels alone.
    SetOutRect(KvRect(0, 0, 0, 0));
    SetMaskRect(KvRect(0, 0, 0, 0));
    SetInPlanes(0, hi);
    SetInputRate(factor);
    AdvanceState();
    int32 bytes = hi + 1;
    CheckAnswer("input", area, filterRecord->inRect, filterRecord->inData, filterRecord->inRowBytes, bytes);
    int32 width = area.Width();
    const BYTE* in = static_cast<const BYTE*>(filterRecord->inData);
    for (int32 row = 0; row < area.Height(); ++row) {
        // Rows are found through the host's row size, which may exceed the pixel bytes.
        const BYTE* src = in + (ptrdiff_t)row * filterRecord->inRowBytes;
        BYTE* dst = image->GetPixelAddress(destination.x, destination.y + row);
        if (!swapToImageOrder) {
            memcpy(dst, src, (size_t)width * bytes);
            continue;
        }
        // The host delivers red first while the images keep blue first, so the outer two bytes
        // change places and transparency stays fourth.
        for (int32 x = 0; x < width; ++x, src += bytes, dst += bytes) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
            if (bytes == 4)
                dst[3] = src[3];
        }
    }
}

// The mask counterpart of ReadImageArea, with the area likewise already divided by the factor. It
// writes one byte per pixel, so the image must be 8 bits deep.
void KvPSFilter::ReadMaskArea(const KvRect& area, int32 factor, KvImage2* image, const KvPoint& destination)
{
    SetInRect(KvRect(0, 0, 0, 0));
    SetOutRect(KvRect(0, 0, 0, 0));
    SetMaskRect(area);
    SetMaskRate(factor);
    AdvanceState();
    CheckAnswer("mask", area, filterRecord->maskRect, filterRecord->maskData, filterRecord->maskRowBytes, 1);
    const BYTE* mask = static_cast<const BYTE*>(filterRecord->maskData);
    for (int32 row = 0; row < area.Height(); ++row)
        memcpy(image->GetPixelAddress(destination.x, destination.y + row),
               mask + (ptrdiff_t)row * filterRecord->maskRowBytes, (size_t)area.Width());
}

// Describes an image's own memory without copying it, so the image must outlive the buffer. The
// flag imageOrder only picks the format label; no bytes are swapped here.
void KvPSFilter::MakePixelBuffer(KvImage2* image, KvPSPixelBuffer& buffer, bool imageOrder)
{
    buffer.data = image->GetPixelAddress(0, 0);
    buffer.width = image->GetWidth();
    LONG h = image->GetHeight();
    // The image height may be negative, but renderers get a positive row count; the row stride
    // carries the direction.
    buffer.height = h < 0 ? -h : h;
    buffer.bytesPerPixel = image->GetBitCount() / 8;
    buffer.rowBytes = image->GetRowStride();
    switch (image->GetBitCount()) {
    case 24:
        buffer.format = imageOrder ? KvPSPixelBuffer::ImageRGB : KvPSPixelBuffer::HostRGB;
        break;
    case 32:
        buffer.format = imageOrder ? KvPSPixelBuffer::ImageRGBA : KvPSPixelBuffer::HostRGBA;
        break;
    // Depths other than 24 and 32 are labelled as a mask; the preview relies on this for its 8-bit
    // mask image.
    default:
        buffer.format = KvPSPixelBuffer::Mask;
        break;
    }
}

// Finds the bounds of the nonzero mask bytes in one block, in the block's host coordinates, or an
// empty rectangle if there are none. The flag solid is only ever cleared here, so the caller must
// set it to true first. It survives only if the selected pixels are all 255 and fill their bounds
// completely.
void KvPSFilter::ScanMaskBlock(const BYTE* bytes, int32 rowBytes, const KvRect& block, KvRect& bounds,
                               bool& solid)
{
    Bounds merged;
    for (int32 y = 0; y < block.Height(); ++y) {
        const BYTE* row = bytes + (ptrdiff_t)y * rowBytes;
        int32 runLeft = -1, runRight = -1;
        for (int32 x = 0; x < block.Width(); ++x) {
            BYTE b = row[x];
            if (b == 0)
                continue;
            // Partly selected pixels count towards the bounds, but the selection is then no longer
            // a plain rectangle.
            if (b != 255)
                solid = false;
            if (runLeft < 0) {
                // runRight is one past the last selected pixel. For the bytes 0 255 255 0 255 the
                // run starts at 1 and runRight reaches 3; the byte at 4 does not continue it, so
                // solid is cleared and the run ends up as 1 to 5.
                runLeft = x;
            } else if (x != runRight) {
                solid = false;  // a gap inside the row
            }
            runRight = x + 1;
        }
        if (runLeft < 0)
            continue;
        KvRect run(block.left + runLeft, block.top + y, block.left + runRight, block.top + y + 1);
        if (!merged.set) {
            // A row keeps the shape solid only if it has the same left and right as the rows so
            // far and follows them directly; a skipped empty row shows up here as a top that
            // differs from the merged bottom.
            merged.Unite(run);
        } else if (run.left == merged.rect.left && run.right == merged.rect.right &&
                   run.top == merged.rect.bottom) {
            merged.rect.bottom += 1;
        } else {
            solid = false;
            merged.Unite(run);
        }
    }
    bounds = merged.set ? merged.rect : KvRect(0, 0, 0, 0);
}

// Scans the mask block by block, joins the blocks of a band from left to right and then the bands
// from top to bottom. At each join the pieces must fit edge to edge, or solid is cleared while the
// bounds still grow. With nothing selected the bounds are empty and solid stays true, so callers
// need to test the bounds as well.
KvRect& KvPSFilter::GetSelectionBounds(KvRect& bounds, bool& solid)
{
    solid = true;
    // Without a mask the whole filter rectangle is selected, and the host is not asked for
    // anything.
    if (!filterRecord->haveMask) {
        bounds = filterRect;
        return bounds;
    }
    Bounds total;
    for (int32 top = filterRect.top; top < filterRect.bottom; top += kMaskBlockSize) {
        // The last block is cut at the edge: a width of 600 is read as 256, 256 and 88 pixels.
        int32 bottom = top + kMaskBlockSize < filterRect.bottom ? top + kMaskBlockSize : filterRect.bottom;
        Bounds band;
        for (int32 left = filterRect.left; left < filterRect.right; left += kMaskBlockSize) {
            int32 right = left + kMaskBlockSize < filterRect.right ? left + kMaskBlockSize : filterRect.right;
            KvRect block(left, top, right, bottom);
            SetInRect(KvRect(0, 0, 0, 0));
            SetOutRect(KvRect(0, 0, 0, 0));
            SetMaskRate(1);
            SetMaskRect(block);
            AdvanceState();
            CheckAnswer("mask", block, filterRecord->maskRect, filterRecord->maskData, filterRecord->maskRowBytes, 1);
            KvRect found;
            bool blockSolid = true;
            ScanMaskBlock(static_cast<const BYTE*>(filterRecord->maskData), filterRecord->maskRowBytes,
                          block, found, blockSolid);
            if (!blockSolid)
                solid = false;
            // Empty blocks add nothing; a gap they leave is noticed when the next block with
            // selected pixels fails to touch the band.
            if (!HasArea(found))
                continue;
            if (!band.set) {
                // A selection from 100 to 300 arrives as 100 to 256 and 256 to 300. Both parts
                // have the same top and bottom and meet at 256, so the band becomes 100 to 300 and
                // solid is kept.
                band.Unite(found);
            } else if (found.top == band.rect.top && found.bottom == band.rect.bottom &&
                       found.left == band.rect.right) {
                band.rect.right = found.right;
            } else {
                solid = false;
                band.Unite(found);
            }
        }
        if (!band.set)
            continue;
        if (!total.set) {
            // The same test one level up: bands must share left and right and touch vertically.
            total.Unite(band.rect);
        } else if (band.rect.left == total.rect.left && band.rect.right == total.rect.right &&
                   band.rect.top == total.rect.bottom) {
            total.rect.bottom = band.rect.bottom;
        } else {
            solid = false;
            total.Unite(band.rect);
        }
    }
    bounds = total.set ? total.rect : KvRect(0, 0, 0, 0);
    return bounds;
}

// Filters the whole rectangle tile by tile, with input, output and, if there is a selection, mask
// requested for the same tile. Host errors, bad answers and a cancel leave the loop as exceptions,
// so later tiles are not requested.
void KvPSFilter::FilterImage()
{
    // Called before the area test, so a renderer is told of the start even when there is nothing
    // to filter. The preview passes 1 instead of 0.
    BeginRender(0);
    const KvRect area = filterRect;
    if (!HasArea(area))
        return;
    // Rounds up so that a partial tile counts: a width of two tiles and one pixel gives three
    // columns.
    int32 columns = (area.Width() + kTileSize - 1) / kTileSize;
    int32 rows = (area.Height() + kTileSize - 1) / kTileSize;
    int32 total = columns * rows, done = 0;
    LONG bytesPerPixel = withTransparency ? 4 : 3;
    LONG format = withTransparency ? KvPSPixelBuffer::HostRGBA : KvPSPixelBuffer::HostRGB;
    bool masked = filterRecord->haveMask != 0;
    if (masked)
        SetAutoMask(false);  // the renderer weights by the mask itself

    for (int32 top = area.top; top < area.bottom; top += kTileSize) {
        int32 bottom = top + kTileSize < area.bottom ? top + kTileSize : area.bottom;
        for (int32 left = area.left; left < area.right; left += kTileSize) {
            int32 right = left + kTileSize < area.right ? left + kTileSize : area.right;
            KvRect tile(left, top, right, bottom);
            SetInputRate(1);
            SetInRect(tile);
            SetInPlanes(0, (int16)(bytesPerPixel - 1));
            SetOutRect(tile);
            SetOutPlanes(0, (int16)(bytesPerPixel - 1));
            SetMaskRect(masked ? tile : KvRect(0, 0, 0, 0));
            SetMaskRate(1);
            AdvanceState();
            CheckAnswer("input", tile, filterRecord->inRect, filterRecord->inData, filterRecord->inRowBytes,
                        bytesPerPixel);
            CheckAnswer("output", tile, filterRecord->outRect, filterRecord->outData, filterRecord->outRowBytes,
                        bytesPerPixel);
            if (masked)
                CheckAnswer("mask", tile, filterRecord->maskRect, filterRecord->maskData, filterRecord->maskRowBytes, 1);

            // The buffers are filled in afresh for each tile, because the data pointers and row
            // sizes in filterRecord belong to the latest AdvanceState.
            KvPSPixelBuffer in, out, mask;
            in.data = static_cast<BYTE*>(filterRecord->inData);
            in.width = out.width = tile.Width();
            in.height = out.height = tile.Height();
            in.bytesPerPixel = out.bytesPerPixel = bytesPerPixel;
            in.rowBytes = filterRecord->inRowBytes;
            in.format = out.format = format;
            out.data = static_cast<BYTE*>(filterRecord->outData);
            out.rowBytes = filterRecord->outRowBytes;
            if (masked) {
                mask.data = static_cast<BYTE*>(filterRecord->maskData);
                mask.width = tile.Width();
                mask.height = tile.Height();
                mask.bytesPerPixel = 1;
                mask.rowBytes = filterRecord->maskRowBytes;
                mask.format = KvPSPixelBuffer::Mask;
                RenderMasked(&in, &out, &mask, &tile);
            } else {
                Render(&in, &out, &tile);
            }
            TestAbort();
            UpdateProgress(done, total);
            ++done;
        }
    }
}

// Makes a view of one tile inside a row's buffer without copying pixels. The row size and format
// are kept from the whole row, since stepping down a line still has to cross the full strip. A
// tile 10 pixels right of the row's left edge starts 30 bytes in at 3 bytes per pixel.
KvPSPixelBuffer KvPSFilter::TileOf(const KvPSPixelBuffer& rowBuffer, const KvRect& row, const KvRect& tile)
{
    KvPSPixelBuffer b = rowBuffer;
    b.data = rowBuffer.data + (ptrdiff_t)(tile.top - row.top) * rowBuffer.rowBytes +
             (ptrdiff_t)(tile.left - row.left) * rowBuffer.bytesPerPixel;
    b.width = tile.Width();
    b.height = tile.Height();
    return b;
}

// Runs once after each rendered tile and uses the counters that FilterTileRows sets up; a cancel
// is thrown before progress is reported.
void KvPSFilter::FinishTile()
{
    TestAbort();
    UpdateProgress(tilesDone, tilesTotal);
    ++tilesDone;
}

// Splits one delivered strip into tiles and renders each. Renderers get a null input here, so a
// filter driven this way must produce its output without source pixels. A null mask selects the
// unmasked renderer.
void KvPSFilter::RenderTileRow(KvPSPixelBuffer* out, KvPSPixelBuffer* mask, const KvRect& row)
{
    for (int32 left = row.left; left < row.right; left += kTileSize) {
        const int32 right = left + kTileSize < row.right ? left + kTileSize : row.right;
        KvRect tile(left, row.top, right, row.bottom);
        KvPSPixelBuffer o = TileOf(*out, row, tile);
        if (mask) {
            KvPSPixelBuffer m = TileOf(*mask, row, tile);
            RenderMasked(nullptr, &o, &m, &tile);
        } else {
            Render(nullptr, &o, &tile);
        }
        FinishTile();
    }
}

// The variant for filters that need no input: it asks the host for one full-width strip of output
// at a time, so there is one AdvanceState per row of tiles where FilterImage makes one per tile.
void KvPSFilter::FilterTileRows()
{
    BeginRender(0);
    const KvRect area = filterRect;
    if (!HasArea(area))
        return;
    const int32 columns = (area.Width() + kTileSize - 1) / kTileSize;
    const int32 rows = (area.Height() + kTileSize - 1) / kTileSize;
    tilesTotal = columns * rows;
    tilesDone = 0;
    const LONG bytesPerPixel = withTransparency ? 4 : 3;
    const bool masked = filterRecord->haveMask != 0;
    if (masked)
        SetAutoMask(false);  // the renderer weights by the mask itself

    for (int32 top = area.top; top < area.bottom; top += kTileSize) {
        const int32 bottom = top + kTileSize < area.bottom ? top + kTileSize : area.bottom;
        const KvRect row(area.left, top, area.right, bottom);
        SetInputRate(1);
        // An empty input rectangle tells the host that no source pixels are wanted.
        SetInRect(KvRect(0, 0, 0, 0));
        SetInPlanes(0, (int16)(bytesPerPixel - 1));
        SetOutRect(row);
        SetOutPlanes(0, (int16)(bytesPerPixel - 1));
        SetMaskRect(masked ? row : KvRect(0, 0, 0, 0));
        SetMaskRate(1);
        AdvanceState();
        CheckAnswer("output", row, filterRecord->outRect, filterRecord->outData, filterRecord->outRowBytes,
                    bytesPerPixel);
        if (masked)
            CheckAnswer("mask", row, filterRecord->maskRect, filterRecord->maskData, filterRecord->maskRowBytes, 1);

        KvPSPixelBuffer out, mask;
        out.data = static_cast<BYTE*>(filterRecord->outData);
        out.width = row.Width();
        out.height = row.Height();
        out.bytesPerPixel = bytesPerPixel;
        out.rowBytes = filterRecord->outRowBytes;
        out.format = withTransparency ? KvPSPixelBuffer::HostRGBA : KvPSPixelBuffer::HostRGB;
        if (masked) {
            mask.data = static_cast<BYTE*>(filterRecord->maskData);
            mask.width = row.Width();
            mask.height = row.Height();
            mask.bytesPerPixel = 1;
            mask.rowBytes = filterRecord->maskRowBytes;
            mask.format = KvPSPixelBuffer::Mask;
        }
        RenderTileRow(&out, masked ? &mask : nullptr, row);
    }
}
