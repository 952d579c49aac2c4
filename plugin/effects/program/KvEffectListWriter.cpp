// Writes "category key<TAB>display name" for every catalogued effect, in catalogue order, one a
// line: the list the host's --list-effects prints. The effects are built exactly as the plug-in
// builds its catalogue, so the list can never drift from it. Usage: KvEffectListWriter OUTPUT
#include <cstdio>
#include <memory>
#include <string>

#include "KvApp/KvStandaloneApp.h"
#include "KvGfxLib2/KvGfxLibrary.h"
#include "KvVector/KvVectorLibrary.h"
#include "plugin/effects/KvPSTextEffectCatalogue.h"
#include "plugin/headline/KvPSTextEffect.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
        return 2;
    }
    // The builds create their fills and pens through the registry, as in the plug-in.
    KvStandaloneApp app(true);
    app.AddLibrary(GetGfxLibraryEntryPoint());
    app.AddLibrary(GetVectorLibraryEntryPoint());

    std::string list;
    for (int i = 0; i < KvPSTextEffectCategoryCount; ++i) {
        for (const TextEffectCreator* create = TextEffectCategoryTables[i]; *create; ++create) {
            std::unique_ptr<KvPSTextEffect> effect((*create)());
            if (!effect) {
                std::fprintf(stderr, "%s: effect %d of \"%s\" could not be made\n", argv[0],
                             int(create - TextEffectCategoryTables[i]) + 1, TextEffectCategoryKeys[i]);
                return 1;
            }
            list += TextEffectCategoryKeys[i];
            list += '\t';
            list += effect->GetDisplayName().GetText();
            list += '\n';
        }
    }

    // Written whole under a temporary name and then renamed, so a failed run leaves no torn list.
    const std::string temporary = std::string(argv[1]) + ".tmp";
    std::FILE* out = std::fopen(temporary.c_str(), "wb");
    const bool written = out && std::fwrite(list.data(), 1, list.size(), out) == list.size();
    if (!out || std::fclose(out) != 0 || !written || std::rename(temporary.c_str(), argv[1]) != 0) {
        std::perror(argv[1]);
        std::remove(temporary.c_str());
        return 1;
    }
    return 0;
}
