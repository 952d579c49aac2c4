// The text library: the class table of the font manager and of the rich-text classes.
#pragma once

#include "KvApp/KvLibraryEntryPoint.h"

KV_DECLARE_GUID(CLSID_KvPaginatedText);
KV_DECLARE_GUID(CLSID_KvTextItem2);
KV_DECLARE_GUID(CLSID_KvTextToMovieConverter);
KV_DECLARE_GUID(CLSID_KvLetterRenderItem);
KV_DECLARE_GUID(CLSID_KvTextStyle2);

constexpr LONG kTextLibraryClassCount = 7;

IKvLibraryEntryPoint* GetTextLibraryEntryPoint();
