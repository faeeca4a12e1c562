#pragma once
// A jointed figure for the demo: a character of box body parts under the
// reference part "Pere", with the part, face and footprint names the game
// looks up, a generated skin texture, and its animations (idle, a walk loop,
// turns and a stop) as animation files. Units are metres; the figure stands
// 1.8 high with its feet on its origin.

#include "engine/VxImage.h"

#include <nlohmann/json.hpp>

#include <array>
#include <string>
#include <vector>

namespace figure {

// The name of the engine character.
inline constexpr const char *kCharacterName = "Figure";
// Where the composition's texture slot reads the skin, relative to the game
// folder (or to a picture folder of the path manager).
inline constexpr const char *kSkinFile = "Data\\Textures\\FigureSkin.png";

// Distance the walk loop carries the character over one loop, along its
// forward axis, and the loop's length in frames at kFrameRate.
inline constexpr float kWalkStride = 1.4f;
inline constexpr float kWalkFrames = 16.0f;
inline constexpr float kFrameRate = 15.0f;

// Red, green, blue and alpha of a character's clothes.
using Colour = std::array<float, 4>;
inline constexpr Colour kFigureCloth{0.35f, 0.45f, 0.8f, 1.0f};

struct Animation {
    std::string name; // also the file name without ".nmo"
    nlohmann::json file;
};

// The character composition: character, body parts, meshes, materials and
// the skin texture, numbered from firstId. Another name gives another
// character of the same build: its face parts, materials and skin texture
// object carry that name, its clothes the colour given.
nlohmann::json CharacterComposition(int firstId = 1, const std::string &name = kCharacterName,
                                    const Colour &cloth = kFigureCloth);
// Puts the figure into a composition: its objects join the composition's
// (their ids after the composition's own), the text "@Figure" anywhere
// becomes the character's id and, in a list, "@Figure*" the ids of all its
// objects, and "@Figure/<name>" the id of its object of that name (a body
// part, say); an entry whose id is "@Figure" gives the character keys of its
// own (its "position", say). False, with the reason, for a composition
// without an object list.
bool MergeInto(nlohmann::json &composition, std::string &error);
// The same for a character of another name, named "@<name>" and
// "@<name>*" in the composition.
bool MergeCharacterInto(nlohmann::json &composition, const std::string &name, const Colour &cloth,
                        std::string &error);

// "Idle", "Walk", "Stop", "TurnLeft", "TurnRight", "HalfTurn".
std::vector<Animation> Animations();
// The heroine's animations under the names of her slots, for every outfit
// (the monk's names too): a real walk, run and stairs with their starts,
// stops and turns, and simple gestures for the rest.
std::vector<Animation> HeroineAnimations();
// The three outfits of the heroine, as separate characters, and the colour
// of each one's clothes.
struct Outfit {
    const char *name;
    Colour cloth;
};
inline constexpr Outfit kHeroineOutfits[] = {{"Nirel", {0.55f, 0.2f, 0.2f, 1.0f}},
                                             {"Nirel2", {0.25f, 0.5f, 0.3f, 1.0f}},
                                             {"NirelMoine", {0.45f, 0.35f, 0.25f, 1.0f}}};
// Where the heroine's animations are read: her animation folder's name.
inline constexpr const char *kHeroineAnimationFolder = "Nirel";
// The companion: a four-legged animal of the same kind of parts, one
// character of this name, with the body, face and fur parts and meshes the
// companion looks up; its animations under the names of its slots (walks,
// runs and sniffing walks with their starts, stops and half turns, posture
// changes, and simple gestures for the idles), read from its animation
// folder, which carries its name.
inline constexpr const char *kCompanionName = "Orrun";
inline constexpr Colour kCompanionFur{0.62f, 0.45f, 0.25f, 1.0f};
nlohmann::json CompanionComposition(int firstId = 1);
std::vector<Animation> CompanionAnimations();
// Puts the companion into a composition, named "@Orrun" and "@Orrun*" there.
bool MergeCompanionInto(nlohmann::json &composition, std::string &error);
// The skin: a 64 x 64 picture with a shaded grid, so that texture mapping
// and lighting show on every face.
VxImage SkinTexture();

} // namespace figure
