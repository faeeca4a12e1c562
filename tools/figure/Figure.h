#pragma once
// A jointed figure for the demo: a character of box body parts under the
// reference part "Pere", with the part, face and footprint names the game
// looks up, a generated skin texture, and its animations (idle, a walk loop,
// turns and a stop) as animation files. Units are metres; the figure stands
// 1.8 high with its feet on its origin.

#include "engine/VxImage.h"

#include <nlohmann/json.hpp>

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

struct Animation {
    std::string name; // also the file name without ".nmo"
    nlohmann::json file;
};

// The character composition: character, body parts, meshes, materials and
// the skin texture, numbered from firstId.
nlohmann::json CharacterComposition(int firstId = 1);
// Puts the figure into a composition: its objects join the composition's
// (their ids after the composition's own), the text "@Figure" anywhere
// becomes the character's id and, in a list, "@Figure*" the ids of all its
// objects; an entry whose id is "@Figure" gives the character keys of its
// own (its "position", say). False, with the reason, for a composition
// without an object list.
bool MergeInto(nlohmann::json &composition, std::string &error);

// "Idle", "Walk", "Stop", "TurnLeft", "TurnRight", "HalfTurn".
std::vector<Animation> Animations();
// The skin: a 64 x 64 picture with a shaded grid, so that texture mapping
// and lighting show on every face.
VxImage SkinTexture();

} // namespace figure
