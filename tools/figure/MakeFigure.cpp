// makefigure <game folder> [<composition> <output>]: writes the demo's jointed figure:
//     Characters/Figure.cmo               the character, its parts and meshes
//     Data/Animations/Figure/<name>.nmo   its animations
//     Data/Textures/FigureSkin.png        its skin
// and, given a composition, <game folder>/<output>: that composition with the
// figure put in it (figure::MergeInto).

#include "tools/figure/Figure.h"

#include "os/Files.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

bool WriteJson(const std::filesystem::path &path, const nlohmann::json &json) {
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (os::WriteFileAtomic(path, json.dump(1) + "\n"))
        return true;
    std::fprintf(stderr, "makefigure: cannot write %s\n", path.string().c_str());
    return false;
}

bool Merge(const std::filesystem::path &source, const std::filesystem::path &output) {
    std::ifstream in(source);
    std::stringstream text;
    text << in.rdbuf();
    nlohmann::json composition = nlohmann::json::parse(text.str(), nullptr, false);
    std::string error;
    if (!in || composition.is_discarded() || !figure::MergeInto(composition, error)) {
        std::fprintf(stderr, "makefigure: %s: %s\n", source.string().c_str(),
                     error.empty() ? "not a composition" : error.c_str());
        return false;
    }
    return WriteJson(output, composition);
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: makefigure <game folder> [<composition> <output>]\n");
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
        ok = Merge(argv[2], root / argv[3]) && ok;
    return ok ? 0 : 1;
}
