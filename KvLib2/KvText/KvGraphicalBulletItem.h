// A bullet that shows a picture, instead of or besides a text: a picture source that draws
// itself, or a vector picture drawn in one colour. The picture is fitted to its line (scaled
// down to 0.8 of the ascent of the line's first item when taller) and sits on the baseline at
// the pen position; the bullet widens to the next tab stop when the picture is wider.
#pragma once

#include "KvGfxLib2/KvTemplateVectorObject.h"
#include "KvText/KvBulletItem.h"

class KvGraphicalBulletItem : public KvBulletItem, public virtual IKvGraphicalBulletItem {
public:
    KvGraphicalBulletItem();
    ~KvGraphicalBulletItem() override;

    // The scale and width the bullet takes when the item opens its line; nothing without one.
    void FitPicture(IKvTextItem2* first, float* scale, LONG* width);

    bool QueryInterface(const GUID& iid, void** out) override;

    // IKvGraphicalBulletItem
    void SetPicture(IKvPictureSource* source) override;
    void SetVectorPicture(IKvTemplateVector* picture) override;
    void SetColour(LONG colour) override { m_colour = colour; }

    // IKvTextItem2
    void Measure() override;
    float GetBounds(KvRect& out) override;
    void Render(float& x, float& y, const KvMatrixList* placement, LONG unused, const KvFloatRect& clip,
                float extraWidth, bool outlineRender) override;
    void RenderOutline(float& x, float& y, LONG unused, const KvFloatRect& clip, KvRefPairList* list,
                       float extraWidth, bool outlineRender) override;
    void DrawText(IKvGfxDrawTarget* target, IKvPolygon* polygon, LONG unused, const KvRect& clip) override;

    // Read by the text-to-movie converter.
    IKvPictureSource* GetPictureSource() const { return m_source; }
    IKvTemplateVector* GetVectorPicture() const { return m_vectorPicture.Get(); }
    const KvRect& GetPictureRect() const { return m_pictureRect; }
    float GetScale() const { return m_scale; }
    const KvFloatPoint& GetPicturePosition() const { return m_picturePosition; }
    LONG GetColour() const { return m_colour; }

private:
    // The picture's top-left from the pen position the bullet was drawn at.
    void PlacePicture(float x, float y);
    // 0.8 of the ascent of the line's first item: the height a picture is fitted to.
    float FittedHeight(IKvTextItem2* first) const;
    void LetGoOfSource();

    IKvPictureSource* m_source;  // counted, and locked while held
    KvInterfacePtr<IKvTemplateVector> m_vectorPicture;
    KvRect m_pictureRect;
    float m_scale;
    KvFloatPoint m_picturePosition;
    LONG m_colour;
};
