// A static text with an optional transparent background.
#pragma once

#include "plugin/ui/KvAfx.h"

class KvStatic : public CStatic {
public:
    // Stores the flag without repainting, so a control already on screen keeps its old look until
    // it is next erased and drawn.
    void SetTransparent(bool transparent) { m_transparent = transparent; }
    bool IsTransparent() const { return m_transparent; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    bool m_transparent = false;
};
