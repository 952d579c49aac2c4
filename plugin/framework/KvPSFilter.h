// The filter framework: turns each host call into a virtual operation, keeps the host record of
// the call, exchanges pixels with the host tile by tile and keeps reduced copies of the host
// image for a preview. Failures of any operation reach the host as result codes, never as
// exceptions.
#pragma once

#include "KvUtil2/KvUnknown.h"
#include "KvImage/KvImage2.h"
#include "KvUtil2/KvRect.h"
#include "KvUtil2/KvString.h"
#include "platform/filter/KvPIFilter.h"
#include "plugin/framework/KvPSPixelBuffer.h"
#include "plugin/framework/KvPSPlugin.h"

typedef void* HCURSOR;

class KvPSFilter : public KvPSPlugin {
public:
    KvPSFilter();
    ~KvPSFilter() override;

    // One host call. Never lets an exception reach the host.
    void Dispatch(int16 selector, FilterRecord* filterRecord, int32* data, int16* result);

    // ---- selector operations ----
    void About() override {}
    void Parameters() override;
    void Prepare() override;
    void Start() override {}
    void Continue() override;
    void Finish() override {}

    // ---- preview images ----
    virtual KvImage2* GetResultImage() { return resultImage.Get(); }
    virtual KvImage2* GetSourceImage() { return sourceImage.Get(); }
    virtual KvImage2* GetShadedSourceImage();
    virtual KvImage2* GetMaskImage() { return maskImage.Get(); }
    virtual KvImage2* GetThumbnailImage() { return thumbnailImage.Get(); }
    virtual void LoadSource(const KvRect& area);
    virtual void DoLoadSource();
    virtual void LoadShadedSource(const KvRect& area);
    virtual void DoLoadShadedSource();
    virtual void LoadMask(const KvRect& area);
    virtual void DoLoadMask();
    virtual void RenderPreview(const KvRect& area);
    virtual void DoRenderPreview();

    virtual HCURSOR GetDragCursor();
    virtual bool ChooseColour(COLORREF& colour);
    virtual void GetHelpFilePath(CString& out);
    // Help from the module's help file. A topic is appended to the file's path as it stands
    // ("::/page.htm", "::/popups.txt"). A table lists {control id, help id} pairs and ends with
    // {0, 0}. Where no help viewer is installed nothing is shown.
    void ShowHelpTopic(const char* topic);
    // The popup help of the window's controls.
    void ShowHelpPopup(CWnd* window, const char* topic, const DWORD* table);
    // While context help is on: the "What's This?" menu at the screen point when a listed control
    // of the window lies under it, and that control's help when the item is chosen.
    void ShowContextHelp(CWnd* window, const char* topic, const DWORD* table, int x, int y);
    // The first listed control of the window that is visible and contains the screen point.
    static HWND FindHelpControl(HWND window, const DWORD* table, POINT screen);
    static constexpr UINT kWhatsThisCommand = 1000000;

    // ---- parameter block ----
    virtual int32 GetParameterSize() { return 0; }
    virtual void SetParameterBlock(void* /*block*/) {}
    virtual void InitParameters() {}
    virtual void ParametersRestored() {}

    // ---- rendering ----
    virtual void BeginRender(int32 /*forPreview*/) {}
    virtual void Render(KvPSPixelBuffer* /*in*/, KvPSPixelBuffer* /*out*/, KvRect* /*area*/) {}
    virtual void RenderMasked(KvPSPixelBuffer* in, KvPSPixelBuffer* out, KvPSPixelBuffer* mask, KvRect* area);
    virtual void FilterImage();
    // The tiles of FilterImage, for a filter that never reads the input: the host is asked for
    // one row of tiles at a time, its output (and mask) over the whole row, and RenderTileRow
    // renders the row. The tiles are those of FilterImage, and each is reported by FinishTile in
    // the same order.
    void FilterTileRows();
    // Renders the tiles of one row (the default: Render or RenderMasked for each, in turn, with
    // no input), telling FinishTile of each once it is done. The buffers cover the row.
    virtual void RenderTileRow(KvPSPixelBuffer* out, KvPSPixelBuffer* mask, const KvRect& row);
    // One tile of the row done: the host is asked whether to stop and told the progress.
    void FinishTile();
    // The part of a row's buffer over one of its tiles.
    static KvPSPixelBuffer TileOf(const KvPSPixelBuffer& rowBuffer, const KvRect& row, const KvRect& tile);
    static constexpr int32 kTileSide = 128;

    // ---- host services ----
    void SetResult(int16 code);
    void SetUpParameters();
    void AllocateParameters(int32 size);
    void* LockParameters();
    void UnlockParameters();
    bool DisplayPixels(const PSPixelMap* source, const VRect* sourceRect, int32 destRow,
                       int32 destColumn, void* platformContext);

    // Raise the host's refusal as a 16-bit code.
    int16 AdvanceState();
    // The host's answer to a request for a non-empty area, checked once advanceState said yes:
    // the record's rectangle is still the one asked for, the buffer is there and its rows hold
    // the area's width in pixels of `bytes` bytes. Otherwise a text naming what the host gave
    // ends the call, so nothing is read or written outside what the host handed over. `what`
    // names the buffer ("output", "input", "mask").
    void CheckAnswer(const char* what, const KvRect& asked, const Rect& answered, const void* data, int32 rowBytes,
                     int32 bytes);
    // The image the record describes, taken as Prepare takes it: one of another mode than RGB of
    // 8 bits a channel, or of fewer than three planes, raises filterBadMode; the whole and filter
    // rectangles are kept.
    void TakeHostImage();
    // A filter rectangle of no pixels, or one reaching past the record's image, raises a text.
    void CheckFilterRect();
    void TestAbort();
    void UpdateProgress(int32 done, int32 total);

    // ---- pixel exchange ----
    const KvRect& GetFilterRect() const { return filterRect; }
    void SetFilterRect(const KvRect& rect) { filterRect = rect; }
    const KvRect& GetWholeRect() const { return wholeRect; }
    void SetWithTransparency(bool wanted);
    bool GetWithTransparency() const { return withTransparency; }
    KvRect& GetSelectionBounds(KvRect& bounds, bool& solid);
    void ReadImageArea(const KvRect& area, int32 factor, KvImage2* image, const KvPoint& destination,
                       bool swapToImageOrder);
    void ReadMaskArea(const KvRect& area, int32 factor, KvImage2* image, const KvPoint& destination);
    void MakePixelBuffer(KvImage2* image, KvPSPixelBuffer& buffer, bool imageOrder);

    // ---- preview proxies and zoom ----
    // The view shows the filter rectangle: the proxies are read over it at the step that fits it
    // into the view, and the visible rectangle keeps inside it.
    void SetViewSize(int32 width, int32 height);
    // The same for another area of the image (cut to the whole image), such as the filter
    // rectangle with the image around it; the area stays the view's until the next SetViewSize.
    void SetViewSize(int32 width, int32 height, const KvRect& area);
    // What the view shows: the area last given to SetViewSize, else the filter rectangle.
    const KvRect& GetViewArea() const { return viewAreaGiven ? viewArea : filterRect; }
    const KvRect& GetVisibleRect() const { return visibleRect; }
    void SetVisibleRect(const KvRect& rect);
    void GetVisibleSize(int32& width, int32& height) const;
    int32 GetZoomFactor() const { return zoomFactor; }
    int32 GetFitFactor() const { return fitFactor; }
    int32 GetZoomInLimit() const { return zoomInLimit; }
    bool CanZoomIn() const { return zoomFactor > zoomInLimit; }
    bool CanZoomOut() const { return zoomFactor < fitFactor; }
    void ZoomIn();
    void ZoomOut();
    void Scroll(int32 dx, int32 dy);
    void LoadThumbnail(int32 width, int32 height);

    // ---- host record access ----
    FilterRecord* GetFilterRecord() const { return filterRecord; }
    int16 GetPlanes() const { return filterRecord->planes; }
    bool GetHaveMask() const { return filterRecord->haveMask != 0; }
    void SetAutoMask(bool on) { filterRecord->autoMask = on ? 1 : 0; }
    KvRect GetHostFilterRect() const { return FromHost(filterRecord->filterRect); }
    void SetInRect(const KvRect& r) { filterRecord->inRect = ToHost(r); }
    void SetOutRect(const KvRect& r) { filterRecord->outRect = ToHost(r); }
    void SetMaskRect(const KvRect& r) { filterRecord->maskRect = ToHost(r); }
    void SetInPlanes(int16 lo, int16 hi) { filterRecord->inLoPlane = lo; filterRecord->inHiPlane = hi; }
    void SetOutPlanes(int16 lo, int16 hi) { filterRecord->outLoPlane = lo; filterRecord->outHiPlane = hi; }
    void SetInputRate(int32 factor) { filterRecord->inputRate = (Fixed)(factor << 16); }
    void SetMaskRate(int32 factor) { filterRecord->maskRate = (Fixed)(factor << 16); }

    // Diagnostics: the host record as text (planes, mask and floating state), and the filter,
    // input and output rectangles written to the trace file.

    // Conversions between KvRect and the host's 16-bit rectangles (top, left, bottom, right).
    static Rect ToHost(const KvRect& r);
    static KvRect FromHost(const Rect& r);
    // An area of the host (any rectangle with no width or height counts as empty).
    static bool HasArea(const KvRect& r) { return r.right > r.left && r.bottom > r.top; }

protected:
    // Hands one request to the help viewer.
    virtual void OpenHelp(HWND caller, const char* target, UINT command, DWORD_PTR data);
    CString HelpTarget(const char* topic);

    void ScanMaskBlock(const BYTE* data, int32 rowBytes, const KvRect& block, KvRect& bounds, bool& solid);
    KvRect ScaledVisibleArea() const;
    int32 ProxyFactor() const { return zoomFactor > 1 ? zoomFactor : 1; }
    void ReloadProxies();
    void FitViewArea();
    void ScrollAxis(int32 delta, bool vertical);
    KvImage2* NewColourImage(const KvRect& area);

    FilterRecord* filterRecord = nullptr;
    int16* result = nullptr;
    int32* data = nullptr;
    KvAutoPtr<KvImage2> sourceImage;
    KvAutoPtr<KvImage2> shadedSourceImage;
    KvAutoPtr<KvImage2> maskImage;
    KvAutoPtr<KvImage2> resultImage;
    KvAutoPtr<KvImage2> thumbnailImage;
    int32 viewSize[2] = {0, 0};
    bool withTransparency = false;
    int32 zoomFactor = 0;
    int32 fitFactor = 0;
    int32 zoomInLimit = 0;
    KvRect visibleRect{0, 0, 0, 0};
    KvRect viewArea{0, 0, 0, 0};
    bool viewAreaGiven = false;
    KvRect wholeRect{0, 0, 0, 0};
    KvRect filterRect{0, 0, 0, 0};
    bool contextHelpOn = true;
    // The tiles of the run of FilterTileRows, and those done so far.
    int32 tilesTotal = 0;
    int32 tilesDone = 0;
    // The text a failure found in the host's record or answers ends the call with.
    KvString hostFaultText;
    // The module state that was current when the host called in; host callbacks run in it.
    AFX_MODULE_STATE* hostModuleState = nullptr;
};
