// makefigure <game folder> [<composition> <output>]: writes the demo's jointed figure:
//     Characters/Figure.cmo               the character, its parts and meshes
//     Data/Animations/Figure/<name>.nmo   its animations
//     Data/Textures/FigureSkin.png        its skin
// and, given a composition, <game folder>/<output>: that composition with the
// figure put in it (figure::MergeInto).
//
// makefigure --heroine <game folder> <composition> <output>: writes the
// heroine's animations (Data/Animations/Nirel/<name>.nmo) and the
// composition with her three outfits put in it ("@Nirel", "@Nirel2",
// "@NirelMoine").
//
// makefigure --companion <game folder> <composition> <output>: the same for
// the companion: its animations (Data/Animations/Orrun/<name>.nmo) and the
// composition with the companion put in it ("@Orrun").

#include "tools/figure/Figure.h"

#include "os/Files.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

namespace {

bool WriteJson(const std::filesystem::path &path, const nlohmann::json &json) {
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (os::WriteFileAtomic(path, json.dump(1) + "\n"))
        return true;
    std::fprintf(stderr, "makefigure: cannot write %s\n", path.string().c_str());
    return false;
}

// Which characters a merge puts into a composition.
enum class Cast { Figure, Heroine, Companion };

bool Merge(const std::filesystem::path &source, const std::filesystem::path &output, Cast cast) {
    std::ifstream in(source);
    std::stringstream text;
    text << in.rdbuf();
    nlohmann::json composition = nlohmann::json::parse(text.str(), nullptr, false);
    std::string error;
    bool merged = in && !composition.is_discarded();
    if (merged && cast == Cast::Heroine) {
        for (const figure::Outfit &outfit : figure::kHeroineOutfits)
            merged = merged && figure::MergeCharacterInto(composition, outfit.name, outfit.cloth, error);
    } else if (merged && cast == Cast::Companion) {
        merged = figure::MergeCompanionInto(composition, error);
    } else if (merged) {
        merged = figure::MergeInto(composition, error);
    }
    if (!merged) {
        std::fprintf(stderr, "makefigure: %s: %s\n", source.string().c_str(),
                     error.empty() ? "not a composition" : error.c_str());
        return false;
    }
    return WriteJson(output, composition);
}

// Animations into their folder, and the composition with the cast in it.
int WriteCast(Cast cast, const std::filesystem::path &root, const std::filesystem::path &source,
              const std::filesystem::path &output) {
    const bool heroine = cast == Cast::Heroine;
    const char *folder = heroine ? figure::kHeroineAnimationFolder : figure::kCompanionName;
    bool ok = true;
    for (const figure::Animation &a : heroine ? figure::HeroineAnimations() : figure::CompanionAnimations())
        ok = WriteJson(root / "Data" / "Animations" / folder / (a.name + ".nmo"), a.file) && ok;
    ok = Merge(source, root / output, cast) && ok;
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 5 && std::string_view(argv[1]) == "--heroine")
        return WriteCast(Cast::Heroine, argv[2], argv[3], argv[4]);
    if (argc == 5 && std::string_view(argv[1]) == "--companion")
        return WriteCast(Cast::Companion, argv[2], argv[3], argv[4]);
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: makefigure <game folder> [<composition> <output>]\n"
                             "       makefigure --heroine <game folder> <composition> <output>\n"
                             "       makefigure --companion <game folder> <composition> <output>\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    bool ok = WriteJson(root / "Characters" / "Figure.cmo", figure::CharacterComposition());
    for (const figure::Animation &a : figure::Animations())
        ok = WriteJson(root / "Data" / "Animations" / figure::kCharacterName / (a.name + ".nmo"), a.file) &&
             ok;
    const std::filesystem::path skin = root / "Data" / "Textures" / "FigureSkin.png";
    std::error_code error;
    std::filesystem::create_directories(skin.parent_path(), error);
    if (!VxSavePng(skin, figure::SkinTexture())) {
        std::fprintf(stderr, "makefigure: cannot write %s\n", skin.string().c_str());
        ok = false;
    }
    if (argc == 4)
        ok = Merge(argv[2], root / argv[3], Cast::Figure) && ok;
    return ok ? 0 : 1;
}
