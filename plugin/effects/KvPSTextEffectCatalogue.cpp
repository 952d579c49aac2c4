// The catalogue: one creator table per category, in the order the application builds them,
// each closed by a null entry. The tables, and every effect's constructor and creator, come from
// the category lists.
#include "plugin/effects/KvPSTextEffectCatalogue.h"

#include "plugin/effects/KvTextEffectCategories.h"

#define KV_DEFINE_CATEGORY_MEMBERS(table, key, list) list(KV_TEXT_EFFECT_MEMBERS)
KV_TEXT_EFFECT_CATEGORIES(KV_DEFINE_CATEGORY_MEMBERS)
KV_UNCATALOGUED_EFFECTS(KV_TEXT_EFFECT_MEMBERS)
#undef KV_DEFINE_CATEGORY_MEMBERS

namespace {

#define KV_CATEGORY_CREATOR(Name, displayName, thumbnail) CreateTextEffect##Name,
#define KV_CATEGORY_TABLE(table, key, list) const TextEffectCreator table[] = {list(KV_CATEGORY_CREATOR) nullptr};
KV_TEXT_EFFECT_CATEGORIES(KV_CATEGORY_TABLE)
#undef KV_CATEGORY_TABLE
#undef KV_CATEGORY_CREATOR

#define KV_CATEGORY_ONE(...) +1
static_assert(0 KV_TEXT_EFFECT_CATEGORIES(KV_CATEGORY_ONE) == KvPSTextEffectCategoryCount);
#undef KV_CATEGORY_ONE

}  // namespace

#define KV_CATEGORY_TABLE_ENTRY(table, key, list) table,
const TextEffectCreator* const TextEffectCategoryTables[KvPSTextEffectCategoryCount] = {
    KV_TEXT_EFFECT_CATEGORIES(KV_CATEGORY_TABLE_ENTRY)};
#undef KV_CATEGORY_TABLE_ENTRY

#define KV_CATEGORY_KEY(table, key, list) key,
const char* const TextEffectCategoryKeys[KvPSTextEffectCategoryCount] = {KV_TEXT_EFFECT_CATEGORIES(KV_CATEGORY_KEY)};
#undef KV_CATEGORY_KEY

#define KV_EFFECT_ONE(Name, displayName, thumbnail) +1
#define KV_CATEGORY_SIZE(table, key, list) list(KV_EFFECT_ONE)
const int KvPSTextEffectCount = 0 KV_TEXT_EFFECT_CATEGORIES(KV_CATEGORY_SIZE);
#undef KV_CATEGORY_SIZE
#undef KV_EFFECT_ONE
