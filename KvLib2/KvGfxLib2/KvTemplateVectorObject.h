// A vector picture as a library object: what holders of a picture (the graphical bullet, the
// movie pictures) ask of it through IKvTemplateVector, its bounds and a drawing with a colour
// table, over a picture that may be shared with a picture manager.
#pragma once

#include <memory>

#include "KvGfxLib2/KvTemplateVector.h"
#include "KvVector/KvVectorObject.h"

// The picture's interface derives from the plain object interface, so that one pointer serves
// as either: callers of the class table that only want the held instance keep working.
class IKvTemplateVector : public IKvVectorObject {
public:
    // The union of the picture's parts' bounds.
    virtual void GetBounds(KvFloatRect* out) = 0;
    // Draws the picture through the transform, clipped by the parameters; a colour table
    // recolours its parts (see KvTemplateVector::Recolour), none keeps their own colours.
    virtual void Draw(IKvGfxDrawTarget* target, const KvMatrixList& transform, const KvGfxDrawParams& params,
                      const COLORREF* colours, LONG colourCount) = 0;
    virtual const std::shared_ptr<KvTemplateVector>& GetPicture() = 0;

protected:
    ~IKvTemplateVector() = default;
};

class KvTemplateVectorObject : public KvUnknown, public IKvTemplateVector {
public:
    explicit KvTemplateVectorObject(std::shared_ptr<KvTemplateVector> picture = std::make_shared<KvTemplateVector>())
        : m_picture(std::move(picture))
    {
    }

    static IKvUnknown* Create(LONG_PTR);

    bool QueryInterface(const GUID& iid, void** out) override;
    std::shared_ptr<void> GetShared() override { return m_picture; }
    void GetBounds(KvFloatRect* out) override;
    void Draw(IKvGfxDrawTarget* target, const KvMatrixList& transform, const KvGfxDrawParams& params,
              const COLORREF* colours, LONG colourCount) override;
    const std::shared_ptr<KvTemplateVector>& GetPicture() override { return m_picture; }

private:
    std::shared_ptr<KvTemplateVector> m_picture;
};
