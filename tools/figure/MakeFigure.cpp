// makefigure <game folder>: writes the demo's jointed figure:
//     Characters/Figure.cmo               the character, its parts and meshes
//     Data/Animations/Figure/<name>.nmo   its animations
//     Data/Textures/FigureSkin.png        its skin

#include "tools/figure/Figure.h"

#include "os/Files.h"

#include <cstdio>
#include <filesystem>

namespace {

bool WriteJson(const std::filesystem::path &path, const nlohmann::json &json) {
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (os::WriteFileAtomic(path, json.dump(1) + "\n"))
        return true;
    std::fprintf(stderr, "makefigure: cannot write %s\n", path.string().c_str());
    return false;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: makefigure <game folder>\n");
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
    return ok ? 0 : 1;
}
