#pragma once
// The demo's videos drawn from its own pictures: a motion played over one or
// more backdrops (the demo's readable pictures), or drawn alone over a
// transparent ground for the small videos that sit in a scene.
//
//   pan      the backdrops one after the other, each drifting slowly across
//            and closer, cross-fading into the next; from and to black
//   beam     the first backdrop at night: dark for the first third, then the
//            lighthouse's lamp (BEAM_X, BEAM_Y: where it stands in the
//            backdrop, in its pixels) lit and its beam sweeping round
//   gulls    two gulls flapping across, over a transparent ground
//   gears    a turning cog wheel and a smaller one in mesh, transparent ground
//   wheel    a ship's wheel rocking to and fro, transparent ground
//   ripples  rings spreading over a puddle, transparent ground round it
//   glint    a gold glint running along, transparent ground
//   unroll   a parchment unrolling from the top; "roll" is the same backwards

#include "tools/art/PictureSource.h"
#include "video/VideoFile.h"

#include <string>
#include <vector>

namespace video_scenes {

struct SceneRequest {
    std::string motion;
    std::vector<art::Picture> backdrops; // pan needs one or more, beam one
    int beamX = 0, beamY = 0;            // beam: the lamp in the backdrop
    std::uint32_t width = 0, height = 0, frames = 0, rate = 0;
    // The player shows short cinematics with every line doubled: their
    // pixels are drawn twice as tall as wide.
    bool tallPixels = false;
};

// The frames of the motion (and its alpha flag); false with why when the
// motion is unknown or lacks its backdrop.
bool DrawScene(const SceneRequest &request, video::VideoContent &content, std::string &why);

} // namespace video_scenes
