/*
 * Draws a motion frame by frame into a VideoContent. DrawScene picks a drawing function from the
 * motion's name, then hands it a zeroed frame and a frame number counting up from 0. Nothing is
 * carried from one frame to the next, so a frame depends on the request and its number alone. Pan
 * and Beam fill the frame with opaque pixels sampled from backdrops, while the small motions leave
 * the ground transparent, several of them by passing a coverage function to Paint. Colours are
 * 32-bit values with alpha in the top byte, then red, green and blue.
 */
#include "tools/video/VideoScenes.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace video_scenes {

namespace {

constexpr float kPi = 3.14159265f;

using Frame = std::vector<std::uint32_t>;

std::uint32_t Channel(std::uint32_t colour, int shift) {
    return (colour >> shift) & 0xFFu;
}

// Blends all four channels, alpha included: t = 0 gives a, t = 1 gives b. Clamping t keeps each
// result within 0..255, so no channel spills into the next one's bits.
std::uint32_t Mix(std::uint32_t a, std::uint32_t b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 24; shift += 8) {
        const float value =
            static_cast<float>(Channel(a, shift)) * (1.0f - t) + static_cast<float>(Channel(b, shift)) * t;
        out |= static_cast<std::uint32_t>(std::lround(value)) << shift;
    }
    return out;
}

// Scales the colour's red, green and blue (alpha kept).
std::uint32_t Scale(std::uint32_t colour, float factor) {
    std::uint32_t out = colour & 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        const float value = std::min(255.0f, static_cast<float>(Channel(colour, shift)) * factor);
        out |= static_cast<std::uint32_t>(value) << shift;
    }
    return out;
}

// The backdrop's pixel at a point given in its own pixels (nearest).
std::uint32_t Sample(const art::Picture &picture, float x, float y) {
    // Clamping repeats the border pixels for points outside the picture, so callers need no bounds
    // checks of their own. The picture must hold at least one pixel.
    const int px = std::clamp(static_cast<int>(x), 0, picture.width - 1);
    const int py = std::clamp(static_cast<int>(y), 0, picture.height - 1);
    return picture.pixels[static_cast<std::size_t>(py) * picture.width + px] | 0xFF000000u;
}

// A view of the backdrop: the frame shows the part of it that starts at
// (left, top) and is span backdrop pixels wide; a row of a frame shown with
// tall pixels covers twice the backdrop's rows.
void View(const art::Picture &backdrop, float left, float top, float span, const SceneRequest &r,
          Frame &frame) {
    const float step = span / static_cast<float>(r.width);
    const float rowStep = r.tallPixels ? 2.0f * step : step;
    for (std::uint32_t y = 0; y < r.height; ++y)
        for (std::uint32_t x = 0; x < r.width; ++x)
            frame[std::size_t{y} * r.width + x] =
                Sample(backdrop, left + static_cast<float>(x) * step, top + static_cast<float>(y) * rowStep);
}

// The widest view of the backdrop at the frame's shown aspect, drifting from
// its left to its right and closing in a little as progress goes from 0 to 1.
void Drift(const art::Picture &backdrop, float progress, const SceneRequest &r, Frame &frame) {
    // Height over width as the viewer sees it: a 320 by 100 frame with tall pixels gives 200 / 320
    // = 0.625.
    const float aspect =
        static_cast<float>(r.height) * (r.tallPixels ? 2.0f : 1.0f) / static_cast<float>(r.width);
    // Limited by the backdrop's width or its height, whichever runs out first. For a 640 by 480
    // backdrop and aspect 0.625 it is min(640, 768) = 640; the span then shrinks from 512 to 448
    // and left moves from 19.2 to 163.2, so the view stays inside the backdrop.
    const float widest =
        std::min(static_cast<float>(backdrop.width), static_cast<float>(backdrop.height) / aspect);
    const float span = widest * (0.8f - 0.1f * progress);
    const float left = (static_cast<float>(backdrop.width) - span) * (0.15f + 0.7f * progress);
    const float top = (static_cast<float>(backdrop.height) - span * aspect) * 0.5f;
    View(backdrop, left, top, span, r, frame);
}

// 0 at the very first and last frames, 1 after the first and before the
// last half second (a sixth of a short video).
float Fade(std::uint32_t f, std::uint32_t frames, std::uint32_t rate) {
    // At least one frame, so that very short videos don't divide by zero. With 60 frames at rate
    // 15 the edge is min(7.5, 10) = 7.5 frames, and frame 3 gets 3 / 7.5 = 0.4.
    const float edge =
        std::max(1.0f, std::min(static_cast<float>(rate) * 0.5f, static_cast<float>(frames) / 6.0f));
    const float in = static_cast<float>(f) / edge;
    // Unsigned arithmetic: f must be below frames, or the difference wraps round.
    const float out = static_cast<float>(frames - 1 - f) / edge;
    return std::clamp(std::min(in, out), 0.0f, 1.0f);
}

void Pan(const SceneRequest &r, std::uint32_t f, Frame &frame) {
    const std::size_t count = r.backdrops.size();
    // Runs from 0 to count over the video: the whole part selects the shot, the fraction is the
    // progress within it. With 2 backdrops and 101 frames, frame 45 gives 0.9, the first shot at
    // 0.9.
    const float position =
        static_cast<float>(f) / static_cast<float>(std::max(1u, r.frames - 1)) * static_cast<float>(count);
    // The last frame's position equals count, one past the last shot; the minimum keeps it on the
    // last shot, with progress 1.
    const std::size_t shot = std::min(count - 1, static_cast<std::size_t>(position));
    const float within = position - static_cast<float>(shot);
    Drift(r.backdrops[shot], within, r, frame);
    // The last fifth of a shot cross-fades into the next one's start.
    if (shot + 1 < count && within > 0.8f) {
        Frame next(frame.size());
        // The next shot is held at progress 0 during the cross-fade, which is where it starts once
        // its own turn comes, so the picture doesn't jump at the change.
        Drift(r.backdrops[shot + 1], 0.0f, r, next);
        for (std::size_t i = 0; i < frame.size(); ++i)
            frame[i] = Mix(frame[i], next[i], (within - 0.8f) / 0.2f);
    }
    const float fade = Fade(f, r.frames, r.rate);
    for (std::uint32_t &p : frame)
        p = Scale(p, fade);
}

void Beam(const SceneRequest &r, std::uint32_t f, Frame &frame) {
    const art::Picture &backdrop = r.backdrops.front();
    // The whole backdrop is stretched over the frame, each axis with its own scale, unlike Drift,
    // which crops to keep the aspect. The lamp is divided by the same scales to land on the same
    // spot: x 200 in a 640 wide backdrop becomes 100 in a 320 wide frame.
    const float scaleX = static_cast<float>(backdrop.width) / static_cast<float>(r.width);
    const float scaleY = static_cast<float>(backdrop.height) / static_cast<float>(r.height);
    const float lampX = static_cast<float>(r.beamX) / scaleX, lampY = static_cast<float>(r.beamY) / scaleY;
    const float t = static_cast<float>(f) / static_cast<float>(std::max(1u, r.frames - 1));
    // Zero until t = 0.33, then rising to full over the next eighth of the video. The angle is
    // negative before that, which doesn't show because lit multiplies both ray and glow.
    const float lit = std::clamp((t - 0.33f) * 8.0f, 0.0f, 1.0f);
    const float angle = (t - 0.33f) * 2.0f * kPi * 1.5f;
    const float fade = Fade(f, r.frames, r.rate);
    for (std::uint32_t y = 0; y < r.height; ++y)
        for (std::uint32_t x = 0; x < r.width; ++x) {
            // Night: the day's colours darkened and turned blue.
            const std::uint32_t day =
                Sample(backdrop, static_cast<float>(x) * scaleX, static_cast<float>(y) * scaleY);
            std::uint32_t night = Mix(Scale(day, 0.22f), 0xFF0A1430u, 0.35f);
            // Distances as shown: a tall pixel is two rows high.
            const float dx = static_cast<float>(x) - lampX;
            const float dy = (static_cast<float>(y) - lampY) * (r.tallPixels ? 2.0f : 1.0f);
            const float distance = std::hypot(dx, dy);
            // The beam turns round the lamp: bright where the ray points
            // across the picture, a soft glow round the lamp itself.
            const float towards = std::cos(std::atan2(dy, dx) - std::cos(angle) * kPi * 0.5f);
            const float across = std::abs(std::sin(angle)) * 0.5f + 0.5f;
            // The power narrows the ray to half strength about 9 degrees off its middle. Negative
            // cosines are cut to zero first, since an even power would otherwise light a second
            // ray behind the lamp.
            const float ray = std::pow(std::max(0.0f, towards), 60.0f) * across / (1.0f + distance * 0.004f);
            const float glow = 1.0f / (1.0f + distance * distance * 0.01f);
            night = Mix(night, 0xFFFFF2C0u, std::min(1.0f, lit * (ray * 0.6f + glow)));
            frame[std::size_t{y} * r.width + x] = Scale(night, fade);
        }
}

// Shapes over a transparent ground: a pixel of the frame is painted when the
// shape covers it.
using Shape = std::function<float(float x, float y)>; // coverage 0..1

// Blends the colour into the frame by the shape's coverage, asked at pixel centres. Coverage may
// lie outside 0..1: zero or less leaves the pixel alone, more than 1 counts as 1. Later calls
// paint over earlier ones.
void Paint(const SceneRequest &r, Frame &frame, const Shape &shape, std::uint32_t colour) {
    for (std::uint32_t y = 0; y < r.height; ++y)
        for (std::uint32_t x = 0; x < r.width; ++x) {
            const float coverage = shape(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
            if (coverage <= 0.0f)
                continue;
            std::uint32_t &p = frame[std::size_t{y} * r.width + x];
            const float a = std::min(1.0f, coverage);
            // A value of 0 marks a pixel not painted yet. It is blended from the shape's own
            // colour at alpha 0, so soft edges change in alpha and don't darken towards black:
            // half coverage of 0xFF8A6A3A gives 0x808A6A3A.
            p = Mix(p == 0 ? (colour & 0x00FFFFFFu) : p, colour, a);
        }
}

void Gulls(const SceneRequest &r, std::uint32_t f, Frame &frame) {
    const float w = static_cast<float>(r.width), h = static_cast<float>(r.height);
    for (int bird = 0; bird < 2; ++bird) {
        const float t = static_cast<float>(f) / static_cast<float>(std::max(1u, r.frames));
        // The path is 20 pixels longer than the frame and starts 10 before it, so a bird, at most
        // 9 pixels to either side of its centre, is out of sight when it wraps from right to left.
        const float cx = std::fmod(t * w * (1.0f + 0.3f * bird) + w * 0.4f * bird, w + 20.0f) - 10.0f;
        const float cy = h * (0.35f + 0.3f * bird) + std::sin(t * 6.0f + bird) * 3.0f;
        const float flap = std::sin(static_cast<float>(f) * 1.3f + bird * 2.0f) * 4.0f;
        const float span = 9.0f - 2.0f * bird;
        Paint(
            r, frame,
            [&](float x, float y) {
                const float dx = std::abs(x - cx);
                if (dx > span)
                    return 0.0f;
                // Two wings: a shallow "v" whose tips move with the flap.
                const float wing = cy - flap * (dx / span) + (dx < 2.0f ? 1.0f : 0.0f);
                return 1.2f - std::abs(y - wing);
            },
            0xFF2A2A30u);
    }
}

// Coverage of a cog wheel at a point: the outline lies at 85% of the radius between teeth and at
// the full radius on them, with a hole of 22% in the middle. The cosine goes through one period
// per tooth, and its threshold sets the tooth's width. The outer edge is softened over one pixel.
float Gear(float x, float y, float cx, float cy, float radius, int teeth, float turn) {
    const float dx = x - cx, dy = y - cy;
    const float d = std::hypot(dx, dy);
    const float tooth =
        std::cos((std::atan2(dy, dx) - turn) * static_cast<float>(teeth)) > 0.3f ? 1.0f : 0.0f;
    const float edge = radius * 0.85f + tooth * radius * 0.15f;
    if (d > edge || d < radius * 0.22f)
        return 0.0f;
    return std::min(1.0f, edge - d);
}

void Gears(const SceneRequest &r, std::uint32_t f, Frame &frame) {
    const float w = static_cast<float>(r.width), h = static_cast<float>(r.height);
    // A tenth of a turn over the video, one tooth of the ten-tooth wheel, so the frame after the
    // last would equal the first and the video loops. The six-tooth wheel turns the other way 10 /
    // 6 as fast, a sixth of a turn, which is one of its teeth too.
    const float turn =
        static_cast<float>(f) * 2.0f * kPi / static_cast<float>(std::max(1u, r.frames)) / 10.0f;
    const float big = std::min(w, h) * 0.36f;
    Paint(
        r, frame, [&](float x, float y) { return Gear(x, y, w * 0.4f, h * 0.42f, big, 10, turn); },
        0xFF8A6A3Au);
    Paint(
        r, frame,
        [&](float x, float y) { return Gear(x, y, w * 0.76f, h * 0.74f, big * 0.55f, 6, -turn * 10 / 6); },
        0xFFB08848u);
}

void Wheel(const SceneRequest &r, std::uint32_t f, Frame &frame) {
    const float w = static_cast<float>(r.width), h = static_cast<float>(r.height);
    const float cx = w * 0.5f, cy = h * 0.5f, radius = std::min(w, h) * 0.34f;
    // Swings half a radian to either side and comes back to the start after r.frames frames, so it
    // loops.
    const float turn = 0.5f * std::sin(static_cast<float>(f) * 2.0f * kPi / static_cast<float>(r.frames));
    Paint(
        r, frame,
        [&](float x, float y) {
            const float dx = x - cx, dy = y - cy, d = std::hypot(dx, dy);
            const float rim = 1.5f - std::abs(d - radius);
            const float hub = d < radius * 0.18f ? 1.0f : 0.0f;
            float spoke = 0.0f;
            for (int k = 0; k < 8; ++k) {
                const float a = turn + static_cast<float>(k) * kPi / 4.0f;
                // The point in the spoke's own axes: along is the distance out from the hub, side
                // the distance from the spoke's line. Requiring along > 0 draws one arm per k, and
                // the limit of 1.25 radii lets the handles stick out past the rim.
                const float along = dx * std::cos(a) + dy * std::sin(a);
                const float side = -dx * std::sin(a) + dy * std::cos(a);
                if (along > 0 && along < radius * 1.25f)
                    spoke = std::max(spoke, 1.2f - std::abs(side));
            }
            return std::max({rim, hub, spoke});
        },
        0xFFC8A060u);
}

void Ripples(const SceneRequest &r, std::uint32_t f, Frame &frame) {
    const float w = static_cast<float>(r.width), h = static_cast<float>(r.height);
    for (std::uint32_t y = 0; y < r.height; ++y)
        for (std::uint32_t x = 0; x < r.width; ++x) {
            const float fy = static_cast<float>(y) / h;
            std::uint32_t water = Mix(0xFF3C7E9Cu, 0xFF173A4Cu, fy);
            float light = 0.0f;
            for (int ring = 0; ring < 2; ++ring) {
                // Runs from 0 to 1 over a ring's life, the two rings half a life apart. A ring
                // grows with age and dims to nothing as it nears 1, so its restart at the centre
                // isn't seen as a jump.
                const float age =
                    std::fmod(static_cast<float>(f) / static_cast<float>(r.frames) + ring * 0.5f, 1.0f);
                const float dx = (static_cast<float>(x) - w * (0.35f + 0.3f * ring)) / w;
                const float dy = (static_cast<float>(y) - h * 0.5f) / h * 2.0f;
                const float d = std::hypot(dx, dy);
                light += std::max(0.0f, 1.0f - std::abs(d - age * 0.6f) * 40.0f) * (1.0f - age);
            }
            // A puddle: the water inside an ellipse, the quay showing round it.
            const float ex = (static_cast<float>(x) + 0.5f - w * 0.5f) / (w * 0.5f);
            const float ey = (static_cast<float>(y) + 0.5f - h * 0.5f) / (h * 0.5f);
            // 1 up to seven eighths of the way to the ellipse's edge, then falling to 0 at the
            // edge. It becomes the pixel's alpha, replacing the one from Mix.
            const float inside = std::clamp((1.0f - std::hypot(ex, ey)) * 8.0f, 0.0f, 1.0f);
            const std::uint32_t alpha = static_cast<std::uint32_t>(inside * 255.0f) << 24;
            frame[std::size_t{y} * r.width + x] =
                (Mix(water, 0xFF9CC7DAu, std::min(1.0f, light)) & 0x00FFFFFFu) | alpha;
        }
}

void Glint(const SceneRequest &r, std::uint32_t f, Frame &frame) {
    const float w = static_cast<float>(r.width), h = static_cast<float>(r.height);
    const float t = static_cast<float>(f) / static_cast<float>(std::max(1u, r.frames - 1));
    const float cx = w * (0.1f + 0.8f * t), cy = h * 0.5f;
    Paint(
        r, frame,
        [&](float x, float y) {
            const float dx = std::abs(x - cx), dy = std::abs(y - cy);
            // A four-pointed star.
            return std::max(1.0f - dx * 0.9f - dy * 0.12f, 1.0f - dy * 0.9f - dx * 0.25f) * 1.5f;
        },
        0xFFFFE8A0u);
}

void Unroll(const SceneRequest &r, std::uint32_t f, bool backwards, Frame &frame) {
    const float t = static_cast<float>(f) / static_cast<float>(std::max(1u, r.frames - 1));
    const float open = backwards ? 1.0f - t : t;
    // Rows above edge show parchment, the next six the roll. With 60 rows and t = 0.5, rows 0 to
    // 29 are parchment, 30 to 35 the roll and the rest stay transparent; fully open, the roll lies
    // below the frame. The shading follows the row in the frame, so the parchment stands still
    // while it is uncovered.
    const std::uint32_t edge = static_cast<std::uint32_t>(open * static_cast<float>(r.height));
    for (std::uint32_t y = 0; y < r.height; ++y)
        for (std::uint32_t x = 0; x < r.width; ++x) {
            std::uint32_t p = 0;
            if (y < edge)
                p = Mix(0xFF6A5234u, 0xFF42321Eu, static_cast<float>(y) / static_cast<float>(r.height));
            else if (y < edge + 6)
                p = 0xFFB08848u; // the roll
            frame[std::size_t{y} * r.width + x] = p;
        }
}

} // namespace

// On failure only why is set and content is left as it was. On success the picture fields are
// replaced and the sound fields are not touched. No frames asked for gives an empty list and still
// succeeds.
bool DrawScene(const SceneRequest &r, video::VideoContent &content, std::string &why) {
    // Decides HasAlpha below. A new motion with a transparent ground has to be named here as well
    // as in the chain that sets draw.
    static const char *const kOverTransparent[] = {"gulls", "gears",  "wheel", "ripples",
                                                   "glint", "unroll", "roll"};
    // Checked before drawing because Pan subtracts one from the number of backdrops and Beam takes
    // the first, neither testing for an empty list.
    const bool needsBackdrop = r.motion == "pan" || r.motion == "beam";
    if (needsBackdrop && r.backdrops.empty()) {
        why = "the motion '" + r.motion + "' needs a backdrop";
        return false;
    }
    std::function<void(std::uint32_t, Frame &)> draw;
    if (r.motion == "pan")
        draw = [&](std::uint32_t f, Frame &frame) { Pan(r, f, frame); };
    else if (r.motion == "beam")
        draw = [&](std::uint32_t f, Frame &frame) { Beam(r, f, frame); };
    else if (r.motion == "gulls")
        draw = [&](std::uint32_t f, Frame &frame) { Gulls(r, f, frame); };
    else if (r.motion == "gears")
        draw = [&](std::uint32_t f, Frame &frame) { Gears(r, f, frame); };
    else if (r.motion == "wheel")
        draw = [&](std::uint32_t f, Frame &frame) { Wheel(r, f, frame); };
    else if (r.motion == "ripples")
        draw = [&](std::uint32_t f, Frame &frame) { Ripples(r, f, frame); };
    else if (r.motion == "glint")
        draw = [&](std::uint32_t f, Frame &frame) { Glint(r, f, frame); };
    else if (r.motion == "unroll" || r.motion == "roll")
        draw = [&](std::uint32_t f, Frame &frame) { Unroll(r, f, r.motion == "roll", frame); };
    else {
        why = "unknown motion '" + r.motion + "'";
        return false;
    }
    content.Width = r.width;
    content.Height = r.height;
    content.FrameRate = r.rate;
    content.HasAlpha = std::ranges::find(kOverTransparent, r.motion) != std::end(kOverTransparent);
    content.Frames.clear();
    for (std::uint32_t f = 0; f < r.frames; ++f) {
        video::VideoFrame frame;
        // Paint depends on this zero fill, as it takes 0 for an unpainted pixel. The size is
        // computed in size_t so that the product isn't cut to 32 bits where size_t is wider.
        frame.Pixels.assign(std::size_t{r.width} * r.height, 0);
        draw(f, frame.Pixels);
        content.Frames.push_back(std::move(frame));
    }
    return true;
}

} // namespace video_scenes
