// The effect catalogue: one table of creators per category, each closed by a null entry, and the
// category keys the settings store. The application calls every creator once, table by table in
// this order, and files each new effect under its table's key; the last key, "Working", has an
// empty table and is never listed.
#pragma once

class KvPSTextEffect;

typedef KvPSTextEffect* (*TextEffectCreator)();
constexpr int KvPSTextEffectCategoryCount = 15;
extern const TextEffectCreator* const TextEffectCategoryTables[KvPSTextEffectCategoryCount];
extern const char* const TextEffectCategoryKeys[KvPSTextEffectCategoryCount];
