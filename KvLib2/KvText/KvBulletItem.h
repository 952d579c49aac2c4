// The sign in front of a paragraph: a run outside the text flow that reserves a fixed width
// (widened to the next tab stop when its text needs more), draws its content at an indent,
// counts no characters and is passed over whole by hit tests.
#pragma once

#include "KvText/KvTextItem2.h"

class KvBulletItem : public KvTextItem2, public virtual IKvBulletItem {
public:
    KvBulletItem();

    // The origin of the document the bullet's line belongs to.
    virtual KvFloatPoint GetLineOrigin();
    // The content is drawn shifted right by the indent.
    virtual void ApplyIndent();

    bool QueryInterface(const GUID& iid, void** out) override;

    // IKvBulletItem
    void SetWidth(float pixels) override { m_width = (LONG)pixels; }
    void SetIndent(float pixels) override;

    // IKvTextItem2
    void Measure() override;
    int GetLength() override { return 0; }
    IKvTextItem2* HitTest(const float& x, int& position, int& offset, float& runX) override;
    float GetWidth() override { return (float)m_width; }
    float GetTextWidth() override { return (float)m_width; }
    void Invalidate() override { KvTextItem2::Invalidate(); }
    bool Merge(IKvTextItem2* other) override;
    bool IsText() override { return false; }
    void SetDocumentChanged(bool changed) override { KvTextItem2::SetDocumentChanged(changed); }
    bool IsDocumentChanged() override { return KvTextItem2::IsDocumentChanged(); }
    IKvTextItem2* Clone(bool withText) override;

    LONG GetBulletWidth() const { return m_width; }
    LONG GetIndent() const { return m_indent; }

private:
    LONG m_width;
    LONG m_indent;
};
