// The catalogue of text effects: one table of creators per category, in the order the
// catalogue is built at start-up.
#pragma once

class KvPSTextEffect;

// Makes one new effect that the caller owns; null when there is no memory for it.
typedef KvPSTextEffect* (*TextEffectCreator)();

constexpr int KvPSTextEffectCategoryCount = 15;

// Each table is closed by a null entry. The last key, "Working", has an empty table.
extern const TextEffectCreator* const TextEffectCategoryTables[KvPSTextEffectCategoryCount];
extern const char* const TextEffectCategoryKeys[KvPSTextEffectCategoryCount];

// The number of catalogued effects, all tables together: what the category lists define.
extern const int KvPSTextEffectCount;
