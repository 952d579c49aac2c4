// Texture span routines found by name, as a caller who knows only the name would find them: in
// the table, among the members no directory reads, among the effect tables and among the twin
// names that are other routines' addresses.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "KvGfxSpans/texture/KvGfxTexSpanTwins.h"
#include "KvGfxSpans/texture/KvGfxTextureSpanTable.h"

inline KvGfxMapSpanRenderer TexSpanNamed(const std::string& name)
{
    for (int i = 0; i < KvGfxTexSpanCount; ++i)
        if (name == KvGfxTexSpanName(i))
            return KvGfxTexSpanTable[i];
    for (int i = 0; i < KvGfxTexSpanMemberCount; ++i)
        if (name == KvGfxTexSpanMemberNames[i])
            return KvGfxTexSpanMembers[i];
    for (int i = 0; i < KvGfxMaskSpanCount; ++i)
        if (name == KvGfxMaskSpanNames[i])
            return KvGfxMaskSpanTable[i];
    for (int i = 0; i < KvGfxBumpSpanCount; ++i)
        if (name == KvGfxBumpSpanNames[i])
            return KvGfxBumpSpanTable[i];
    for (const KvGfxTexSpanTwin& t : KvGfxTexSpanTwins)
        if (name == t.name)
            return t.routine;
    ADD_FAILURE() << "no routine is named " << name;
    return nullptr;
}

// The format column a routine's name gives: 0 555, 1 565, 2 24, 3 32.
inline int TexSpanFormatOfName(const std::string& name)
{
    for (const char* token : {"555", "565", "24", "32"})
        if (name.find(token) != std::string::npos)
            return token[0] == '5' ? (token[1] == '5' ? 0 : 1) : token[0] == '2' ? 2 : 3;
    return 3;
}

// The routines that walk their runs and paint nothing: the empty processor slot of the sampling
// kinds (the translation kinds' empty slot holds their MMX code).
inline bool TexSpanPaintsNothing(const KvGfxTexSpanAxes& a)
{
    return a.cpu == KvGfxCpuStub && a.kind != KvGfxTexSpanTranslate && a.kind != KvGfxTexSpanTranslateOpacity;
}
