// The filter interface between a host and a filter plug-in: the filter record with the fields
// and callbacks a filter uses, the handle procedures, colour services, selectors and result codes.
//
// Field order follows the interface's record; on a 64-bit system pointers are 8 bytes, so the
// record is laid out with natural alignment for this platform rather than at the 32-bit offsets.
// Fields that no filter of this system reads are kept as reserved space in their place.
#pragma once

#include <cstdint>

typedef int16_t int16;
typedef int32_t int32;
typedef uint8_t Boolean;
typedef int32_t Fixed;  // 16.16
typedef char* Ptr;
typedef struct KvPIHandleBlock* Handle;
typedef unsigned char Str255[256];  // length byte, then up to 255 characters

struct Rect {
    int16 top;
    int16 left;
    int16 bottom;
    int16 right;
};

struct Point {
    int16 v;
    int16 h;
};

struct VRect {
    int32 top;
    int32 left;
    int32 bottom;
    int32 right;
};

// ---- selectors ----
enum : int16 {
    filterSelectorAbout = 0,
    filterSelectorParameters = 1,
    filterSelectorPrepare = 2,
    filterSelectorStart = 3,
    filterSelectorContinue = 4,
    filterSelectorFinish = 5,
};

// ---- result codes ----
enum : int16 {
    noErr = 0,
    userCanceledErr = -128,
    memFullErr = -108,
    readErr = -19,
    writErr = -20,
    filterBadParameters = -30100,
    filterBadMode = -30101,
    errReportString = -30904,
};

// ---- callbacks ----
typedef Boolean (*TestAbortProc)();
typedef void (*ProgressProc)(int32 done, int32 total);
typedef int16 (*AdvanceStateProc)();

typedef Handle (*NewPIHandleProc)(int32 size);
typedef void (*DisposePIHandleProc)(Handle h);
typedef int32 (*GetPIHandleSizeProc)(Handle h);
typedef int16 (*SetPIHandleSizeProc)(Handle h, int32 newSize);
typedef Ptr (*LockPIHandleProc)(Handle h, Boolean moveHigh);
typedef void (*UnlockPIHandleProc)(Handle h);

struct HandleProcs {
    int16 handleProcsVersion;
    int16 numHandleProcs;
    NewPIHandleProc newProc;
    DisposePIHandleProc disposeProc;
    GetPIHandleSizeProc getSizeProc;
    SetPIHandleSizeProc setSizeProc;
    LockPIHandleProc lockProc;
    UnlockPIHandleProc unlockProc;
};

struct PSPixelMap {
    int32 version;
    VRect bounds;
    int32 imageMode;
    int32 rowBytes;
    int32 colBytes;
    int32 planeBytes;
    void* baseAddr;
};
typedef int16 (*DisplayPixelsProc)(const PSPixelMap* source, const VRect* srcRect, int32 dstRow,
                                   int32 dstCol, void* platformContext);

enum : int16 {
    plugIncolorServicesChooseColor = 0,
    plugIncolorServicesRGBSpace = 0,
    plugIncolorServicesChosenSpace = -1,
};

struct ColorServicesInfo {
    int32 infoSize;
    int16 selector;
    int16 sourceSpace;
    int16 resultSpace;
    Boolean resultGamutInfoValid;
    Boolean resultInGamut;
    void* reservedSourceSpaceInfo;
    void* reservedResultSpaceInfo;
    int16 colorComponents[4];
    void* reserved;
    union {
        Str255* pickerPrompt;
        Point* globalSamplePoint;
        int32 specialColorID;
    } selectorParameter;
};
typedef int16 (*ColorServicesProc)(ColorServicesInfo* info);

// Image modes of the interface (only RGB is offered by this system's host).
enum : int16 {
    plugInModeGrayScale = 1,
    plugInModeRGBColor = 3,
};

struct FilterRecord {
    int32 serialNumber;
    TestAbortProc abortProc;
    ProgressProc progressProc;
    Handle parameters;
    Point imageSize;
    int16 planes;
    Rect filterRect;
    uint8_t reservedColours[8];  // background and foreground colours
    int32 maxSpace;
    int32 bufferSpace;
    Rect inRect;
    int16 inLoPlane;
    int16 inHiPlane;
    Rect outRect;
    int16 outLoPlane;
    int16 outHiPlane;
    void* inData;
    int32 inRowBytes;
    void* outData;
    int32 outRowBytes;
    Boolean isFloating;
    Boolean haveMask;
    Boolean autoMask;
    Rect maskRect;
    void* maskData;
    int32 maskRowBytes;
    uint8_t reservedColourSpaces[16];  // background and foreground in the interface's colour space
    void* platformData;
    int16 imageMode;
    Fixed imageHRes;
    Fixed imageVRes;
    Point floatCoord;
    Point wholeSize;
    uint8_t reservedMonitorAndProcs[56];  // monitor description, host signature and procedures
    DisplayPixelsProc displayPixels;
    HandleProcs* handleProcs;
    uint8_t reservedSupport[12];  // depth and reserved flags
    AdvanceStateProc advanceState;
    uint8_t reservedLayerPlanes[20];  // layer plane counts, buffer and property procedures
    Fixed inputRate;
    Fixed maskRate;
    ColorServicesProc colorServices;
    uint8_t reservedLayout[100];  // padding planes, tiling, layout fields
    Str255* errorString;
    uint8_t reservedTail[128];
};

// Four-character codes, as the interface writes them ('8BFM' = 0x3842464D).
constexpr int32 KvFourCC(const char (&c)[5])
{
    return (int32)(((uint32_t)(uint8_t)c[0] << 24) | ((uint32_t)(uint8_t)c[1] << 16) |
                   ((uint32_t)(uint8_t)c[2] << 8) | (uint32_t)(uint8_t)c[3]);
}

// The entry every filter module exports.
extern "C" typedef void (*KvPluginEntry)(int16 selector, FilterRecord* filterRecord, int32* data,
                                         int16* result);
