// One explicit tab stop of a paragraph: where it lies and how text aligns on it.
#pragma once

#include "platform/win32/KvWinTypes.h"

class KvTextTab {
public:
    // Kinds 1 and 2 align the text after the tab to end at, or centre on, the stop; every other
    // kind starts the text at the stop.
    enum : LONG { KindLeft = 0, KindRight = 1, KindCentre = 2 };

    KvTextTab();
    // A copy is another stop: it gets an id of its own.
    KvTextTab(const KvTextTab& other);
    KvTextTab& operator=(const KvTextTab&) = delete;
    virtual ~KvTextTab() = default;

    DWORD GetId() const { return m_id; }
    float GetPosition() const { return m_position; }
    void SetPosition(float position) { m_position = position; }
    LONG GetKind() const { return m_kind; }
    void SetKind(LONG kind) { m_kind = kind; }

private:
    static DWORD NextTabId();

    DWORD m_id;
    float m_position;
    LONG m_kind;
};
