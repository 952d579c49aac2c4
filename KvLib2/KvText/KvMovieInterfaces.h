// The movie objects the text-to-movie converter makes. They belong to a movie library of the
// same component family that is not part of this system: the converter creates them by class ID
// through the registry and calls only the operations below. What they draw is the movie
// library's business.
#pragma once

#include <memory>

#include "KvGfxLib2/KvTemplateVectorObject.h"
#include "KvGfxLib2/KvVectorBrushProperties.h"
#include "KvGfxLib2/KvVectorPenProperties2.h"
#include "KvText/KvRichTextInterfaces.h"
#include "KvText/KvTextStyle2.h"

KV_DECLARE_GUID(IID_IKvMovieObject);
KV_DECLARE_GUID(CLSID_KvMovieLetter);
KV_DECLARE_GUID(IID_IKvMovieLetter);
KV_DECLARE_GUID(CLSID_KvMovieShape);
KV_DECLARE_GUID(IID_IKvMovieShape);
KV_DECLARE_GUID(CLSID_KvMovieVectorPicture);
KV_DECLARE_GUID(IID_IKvMovieVectorPicture);
KV_DECLARE_GUID(CLSID_KvMoviePicture);
KV_DECLARE_GUID(IID_IKvMoviePicture);

class IKvMovieObject : public virtual IKvUnknown {
public:
    virtual void SetPosition(const KvFloatPoint& position) = 0;
    virtual void SetTag(LONG tag) = 0;
    virtual void AddChild(KvInterfacePtr<IKvMovieObject> child) = 0;
    // A shape the object is seen through, in its own coordinates.
    virtual void SetPolygon(KvInterfacePtr<IKvPolygon> polygon) = 0;

protected:
    ~IKvMovieObject() = default;
};

// One letter: its glyph, drawn through the run's text fill.
class IKvMovieLetter : public virtual IKvMovieObject {
public:
    virtual void SetRenderItem(KvInterfacePtr<IKvLetterRenderItem> item) = 0;
    virtual void SetFill(KvInterfacePtr<IKvGfxFill> fill) = 0;

protected:
    ~IKvMovieLetter() = default;
};

// A filled or stroked polygon: a letter's highlight box or underline.
class IKvMovieShape : public virtual IKvMovieObject {
public:
    virtual void SetBrush(std::shared_ptr<KvVectorBrushProperties> brush) = 0;
    virtual void SetPen(std::shared_ptr<KvVectorPenProperties2> pen) = 0;

protected:
    ~IKvMovieShape() = default;
};

class IKvMovieVectorPicture : public virtual IKvUnknown {
public:
    virtual void SetValues(const LONG* values, LONG count) = 0;
    virtual void SetTemplateVector(KvInterfacePtr<IKvTemplateVector> picture, const float& scale) = 0;

protected:
    ~IKvMovieVectorPicture() = default;
};

class IKvMoviePicture : public virtual IKvUnknown {
public:
    virtual void SetPicture(KvInterfacePtr<IKvPictureSource> picture) = 0;

protected:
    ~IKvMoviePicture() = default;
};
