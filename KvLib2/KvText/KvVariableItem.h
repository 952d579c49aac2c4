// Variable runs: text runs that carry the application's identifier of a value, so that the
// document finds them again and the caller sets their text. One kind draws through the font
// engine, one through GDI; they share the interface and this behaviour: a variable run never
// takes another run in (its text stays apart for the caller), and its copies keep the
// identifier.
#pragma once

#include <new>
#include <typeinfo>

#include "KvText/KvGDITextItem.h"
#include "KvText/KvRichTextChain.h"
#include "KvText/KvTextItem2.h"

template <class Self, class Base>
class KvVariableItemOf : public Base, public virtual IKvVariableItem {
public:
    KvVariableItemOf() = default;
    // The source is a variable run; another run gives identifier 0.
    KvVariableItemOf(const IKvTextItem2* source, bool withText) : Base(source, withText)
    {
        IKvVariableItem* variable = nullptr;
        IKvTextItem2* item = const_cast<IKvTextItem2*>(source);
        if (item && item->QueryInterface(IID_IKvVariableItem, reinterpret_cast<void**>(&variable)) && variable) {
            m_variable = variable->GetVariable();
            variable->Release();
        }
    }

    bool QueryInterface(const GUID& iid, void** out) override
    {
        if (KvAnswerInterface<IKvVariableItem>(this, iid, IID_IKvVariableItem, out))
            return true;
        return KvTextItem2::QueryInterface(iid, out);
    }

    void SetVariable(LONG id) override { m_variable = id; }
    LONG GetVariable() override { return m_variable; }

    bool Merge(IKvTextItem2* other) override
    {
        // Only a run of this very class with the same identifier gets as far as the run's own
        // rule, which refuses every variable run.
        Self* same = other ? dynamic_cast<Self*>(other) : nullptr;
        if (!same || typeid(*same) != typeid(Self) || same->m_variable != m_variable)
            return false;
        return Base::Merge(other);
    }

    IKvTextItem2* Clone(bool withText) override
    {
        return KvHandOverInterface<IKvTextItem2>(new (std::nothrow) Self(this, withText), IID_IKvTextItem2);
    }

private:
    LONG m_variable = 0;
};

class KvVariableItem : public KvVariableItemOf<KvVariableItem, KvTextItem2> {
public:
    using KvVariableItemOf::KvVariableItemOf;
};

class KvGDIVariableItem : public KvVariableItemOf<KvGDIVariableItem, KvGDITextItem> {
public:
    using KvVariableItemOf::KvVariableItemOf;
};
