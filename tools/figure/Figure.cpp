#include "tools/figure/Figure.h"

#include "engine/VxMath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <span>
#include <string_view>

namespace figure {
namespace {

using nlohmann::json;

constexpr float kPi = std::numbers::pi_v<float>;
// "Pere" and every part below it share one set of axes: local +X is the
// character's forward (its -Z), +Y is up and +Z its left, so local -Z is its
// right, as the walk reads the reference part.
constexpr float kPereYaw = kPi / 2.0f;
constexpr float kHipHeight = 0.95f;
// A foot tag's scale is the size of the prints it leaves: half a print spans
// 0.035 for each unit of scale. The print's first extent follows the foot
// bone's Z axis, which in the shared part axes is the character's left, so x
// sizes the print across the walk (20 cm) and y along it (30 cm): a dent in
// the snow a little larger than the foot.
constexpr float kPrintTagScaleX = 2.9f;
constexpr float kPrintTagScaleY = 4.3f;

bool IsPrintTag(const std::string &name) {
    return name.rfind("T_FootPrint_", 0) == 0;
}

struct Box {
    VxVector min, max;
};

struct PartSpec {
    const char *name;
    const char *parent; // null: the character
    VxVector offset;    // in the parent's frame
    bool hasBox;
    Box box;
    int material; // 0 skin, 1 cloth, 2 face
};

// Offsets and boxes in the shared part axes: x forward, y up, z left.
const std::array<PartSpec, 23> kParts = {{
    {"Pere", nullptr, {0, kHipHeight, 0}, false, {}, 0},
    {"Bip01", "Pere", {0, 0, 0}, true, {{-0.1f, -0.08f, -0.17f}, {0.1f, 0.1f, 0.17f}}, 1},
    {"Bip01 Spine", "Bip01", {0, 0.1f, 0}, true, {{-0.11f, 0.0f, -0.19f}, {0.11f, 0.45f, 0.19f}}, 1},
    {"Bip01 Neck", "Bip01 Spine", {0, 0.45f, 0}, true, {{-0.04f, 0.0f, -0.04f}, {0.04f, 0.08f, 0.04f}}, 0},
    {"Bip01 Head", "Bip01 Neck", {0, 0.08f, 0}, true, {{-0.11f, 0.0f, -0.09f}, {0.11f, 0.24f, 0.09f}}, 0},
    {"Figure_E_Base",
     "Bip01 Head",
     {0.11f, 0.15f, 0},
     true,
     {{0.0f, -0.015f, -0.06f}, {0.01f, 0.015f, 0.06f}},
     2},
    {"Figure_M_Base",
     "Bip01 Head",
     {0.11f, 0.06f, 0},
     true,
     {{0.0f, -0.01f, -0.04f}, {0.01f, 0.01f, 0.04f}},
     2},
    {"Bip01 L UpperArm",
     "Bip01 Spine",
     {0, 0.42f, 0.24f},
     true,
     {{-0.05f, -0.3f, -0.05f}, {0.05f, 0.0f, 0.05f}},
     1},
    {"Bip01 L Forearm",
     "Bip01 L UpperArm",
     {0, -0.3f, 0},
     true,
     {{-0.04f, -0.26f, -0.04f}, {0.04f, 0.0f, 0.04f}},
     0},
    {"Bip01 L Hand",
     "Bip01 L Forearm",
     {0, -0.26f, 0},
     true,
     {{-0.04f, -0.1f, -0.02f}, {0.04f, 0.0f, 0.02f}},
     0},
    {"Bip01 R UpperArm",
     "Bip01 Spine",
     {0, 0.42f, -0.24f},
     true,
     {{-0.05f, -0.3f, -0.05f}, {0.05f, 0.0f, 0.05f}},
     1},
    {"Bip01 R Forearm",
     "Bip01 R UpperArm",
     {0, -0.3f, 0},
     true,
     {{-0.04f, -0.26f, -0.04f}, {0.04f, 0.0f, 0.04f}},
     0},
    {"Bip01 R Hand",
     "Bip01 R Forearm",
     {0, -0.26f, 0},
     true,
     {{-0.04f, -0.1f, -0.02f}, {0.04f, 0.0f, 0.02f}},
     0},
    {"Bip01 L Thigh", "Bip01", {0, -0.05f, 0.1f}, true, {{-0.07f, -0.45f, -0.07f}, {0.07f, 0.0f, 0.07f}}, 1},
    {"Bip01 L Calf",
     "Bip01 L Thigh",
     {0, -0.45f, 0},
     true,
     {{-0.055f, -0.42f, -0.055f}, {0.055f, 0.0f, 0.055f}},
     1},
    {"Bip01 L Foot",
     "Bip01 L Calf",
     {0, -0.42f, 0},
     true,
     {{-0.05f, -0.08f, -0.05f}, {0.2f, 0.0f, 0.05f}},
     0},
    {"T_FootPrint_Left0", "Bip01 L Foot", {0.05f, -0.08f, 0}, false, {}, 0},
    {"Bip01 R Thigh", "Bip01", {0, -0.05f, -0.1f}, true, {{-0.07f, -0.45f, -0.07f}, {0.07f, 0.0f, 0.07f}}, 1},
    {"Bip01 R Calf",
     "Bip01 R Thigh",
     {0, -0.45f, 0},
     true,
     {{-0.055f, -0.42f, -0.055f}, {0.055f, 0.0f, 0.055f}},
     1},
    {"Bip01 R Foot",
     "Bip01 R Calf",
     {0, -0.42f, 0},
     true,
     {{-0.05f, -0.08f, -0.05f}, {0.2f, 0.0f, 0.05f}},
     0},
    {"T_FootPrint_Right0", "Bip01 R Foot", {0.05f, -0.08f, 0}, false, {}, 0},
    // Under the character's origin, never keyed: the floor reference.
    {"Bip01 Footsteps", nullptr, {0, 0, 0}, false, {}, 0},
    // Beside the head, under the same parent: the head's keys move it while
    // the game drives the head, which takes its pose from it.
    {"Figure_FrontOfHead", "Bip01 Neck", {0, 0.08f, 0}, false, {}, 0},
}};

// A face shape: its name in the mesh's name and how far it opens the base box.
struct Shape {
    const char *name;
    float open;
};

// What makes a build of character: its parts, and the shapes its eyes
// ("..._E_Base") and mouth ("..._M_Base") blend between after their base.
struct Build {
    std::span<const PartSpec> parts;
    std::span<const Shape> eyes;
    std::span<const Shape> mouth;
};

constexpr Shape kFigureEyes[] = {{"Normal", 1.0f}, {"Closed", 0.1f}};
constexpr Shape kFigureMouth[] = {
    {"Silence", 0.3f}, {"Ox", 1.6f}, {"Roar", 2.0f}, {"New", 1.2f}, {"Church", 1.0f}};

// The companion: a four-legged animal about 0.6 high, in the same shared
// axes. Its body, face and fur parts carry the mesh names the companion
// rebuilds its meshes from ("Orrun_Mesh", "Or_M_OpenLarge_Mesh", ...); its
// legs swing like the figure's, front legs as arms and hind legs as thighs.
constexpr float kCompanionHipHeight = 0.42f;
const std::array<PartSpec, 18> kCompanionParts = {{
    {"Pere", nullptr, {0, kCompanionHipHeight, 0}, false, {}, 0},
    {"Orrun", "Pere", {0, 0, 0}, true, {{-0.36f, -0.1f, -0.11f}, {0.3f, 0.12f, 0.11f}}, 1},
    {"Bip01 Neck", "Orrun", {0.26f, 0.08f, 0}, true, {{-0.04f, 0.0f, -0.05f}, {0.06f, 0.16f, 0.05f}}, 1},
    {"Bip01 Head",
     "Bip01 Neck",
     {0.04f, 0.16f, 0},
     true,
     {{-0.06f, -0.06f, -0.07f}, {0.16f, 0.07f, 0.07f}},
     1},
    {"Or_E_Base",
     "Bip01 Head",
     {0.08f, 0.07f, 0},
     true,
     {{0.0f, -0.012f, -0.05f}, {0.01f, 0.012f, 0.05f}},
     2},
    {"Or_M_Base",
     "Bip01 Head",
     {0.16f, -0.03f, 0},
     true,
     {{0.0f, -0.012f, -0.035f}, {0.01f, 0.012f, 0.035f}},
     2},
    {"Or_Whisker_Opp",
     "Bip01 Head",
     {0.16f, 0.0f, 0},
     true,
     {{0.0f, -0.004f, -0.08f}, {0.006f, 0.004f, 0.08f}},
     2},
    {"Or_HairTop_Opp",
     "Bip01 Head",
     {0.0f, 0.07f, 0},
     true,
     {{-0.03f, 0.0f, -0.07f}, {0.03f, 0.07f, 0.07f}},
     0},
    {"Or_HairDown_Opp",
     "Orrun",
     {-0.36f, 0.08f, 0},
     true,
     {{-0.22f, -0.02f, -0.02f}, {0.0f, 0.02f, 0.02f}},
     0},
    {"Bip01 L UpperArm",
     "Orrun",
     {0.2f, -0.06f, 0.07f},
     true,
     {{-0.03f, -0.36f, -0.03f}, {0.03f, 0.0f, 0.03f}},
     0},
    {"Bip01 R UpperArm",
     "Orrun",
     {0.2f, -0.06f, -0.07f},
     true,
     {{-0.03f, -0.36f, -0.03f}, {0.03f, 0.0f, 0.03f}},
     0},
    {"Bip01 L Thigh",
     "Orrun",
     {-0.28f, -0.06f, 0.07f},
     true,
     {{-0.035f, -0.36f, -0.035f}, {0.035f, 0.0f, 0.035f}},
     0},
    {"Bip01 R Thigh",
     "Orrun",
     {-0.28f, -0.06f, -0.07f},
     true,
     {{-0.035f, -0.36f, -0.035f}, {0.035f, 0.0f, 0.035f}},
     0},
    {"Bip01 L Foot", "Bip01 L Thigh", {0, -0.36f, 0}, false, {}, 0},
    {"Bip01 R Foot", "Bip01 R Thigh", {0, -0.36f, 0}, false, {}, 0},
    {"Bip01 Footsteps", nullptr, {0, 0, 0}, false, {}, 0},
    {"Figure_FrontOfHead", "Bip01 Neck", {0.04f, 0.16f, 0}, false, {}, 0},
    {"Bip01", "Pere", {0, 0, 0}, false, {}, 0},
}};
constexpr Shape kCompanionEyes[] = {{"Closed", 0.1f}, {"Normal", 1.0f}};
constexpr Shape kCompanionMouth[] = {{"OpenLarge", 2.4f},
                                     {"OpenMedium", 1.6f},
                                     {"OpenTongueLongue", 2.8f},
                                     {"OpenTongueShort", 2.0f},
                                     {"Silence", 0.4f}};

json Floats(std::initializer_list<float> values) {
    return json(std::vector<float>(values));
}

json MatrixJson(const VxMatrix &m) {
    json out = json::array();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.push_back(m[r][c]);
    return out;
}

VxQuaternion Yaw(float angle) {
    return VxQuaternion(VxVector::axisY(), angle);
}

// The six faces of a box, four vertices each (so each face is lit flat), two
// triangles a face, clockwise seen from outside; each face maps the whole
// texture.
void BoxMesh(const Box &b, json &entry) {
    const VxVector n[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    json vertices = json::array(), uvs = json::array(), faces = json::array();
    int base = 0;
    for (const VxVector &normal : n) {
        // Two axes across the face.
        const VxVector s = std::fabs(normal.y) > 0.5f ? VxVector(1, 0, 0) : VxVector(0, 1, 0);
        const VxVector t = CrossProduct(normal, s);
        VxVector corners[4];
        const float su[4] = {-1, -1, 1, 1}, tv[4] = {-1, 1, 1, -1};
        for (int k = 0; k < 4; ++k) {
            const VxVector d = normal + s * su[k] + t * tv[k];
            corners[k] = VxVector(d.x < 0 ? b.min.x : b.max.x, d.y < 0 ? b.min.y : b.max.y,
                                  d.z < 0 ? b.min.z : b.max.z);
        }
        // Keep the winding whose face normal points out.
        const bool flip =
            DotProduct(CrossProduct(corners[1] - corners[0], corners[2] - corners[0]), normal) < 0;
        const int order[4] = {0, flip ? 3 : 1, 2, flip ? 1 : 3};
        for (int k : order) {
            vertices.push_back(corners[k].x);
            vertices.push_back(corners[k].y);
            vertices.push_back(corners[k].z);
            uvs.push_back(su[k] < 0 ? 0.0f : 1.0f);
            uvs.push_back(tv[k] < 0 ? 1.0f : 0.0f);
        }
        for (int k : {0, 1, 2, 0, 2, 3})
            faces.push_back(base + k);
        base += 4;
    }
    entry["vertices"] = vertices;
    entry["uvs"] = uvs;
    entry["faces"] = faces;
}

// Ids of the composition's objects.
struct Ids {
    int next = 1;
    int Take() { return next++; }
};

json Material(int id, const char *name, int texture, std::initializer_list<float> diffuse) {
    return {{"id", id},
            {"class", "Material"},
            {"name", name},
            {"texture", texture},
            {"diffuse", Floats(diffuse)},
            {"ambient", Floats({0.35f, 0.35f, 0.35f, 1.0f})},
            {"emissive", Floats({0.05f, 0.05f, 0.05f, 1.0f})},
            {"textureBlend", 2},
            {"address", 1}};
}

// A face shape: the base box squeezed vertically by `open` (same vertex
// count and order for every shape, as the face blends need).
json ShapeMesh(int id, const std::string &name, Box box, float open, int material) {
    const float mid = (box.min.y + box.max.y) * 0.5f, half = (box.max.y - box.min.y) * 0.5f * open;
    box.min.y = mid - half;
    box.max.y = mid + half;
    json mesh = {{"id", id}, {"class", "Mesh"}, {"name", name}, {"material", material}};
    BoxMesh(box, mesh);
    return mesh;
}

} // namespace

namespace {

bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

json BuildComposition(int firstId, const std::string &name, const Colour &cloth, const Build &build) {
    Ids ids{firstId};
    json objects = json::array();
    const int texture = ids.Take();
    objects.push_back(
        {{"id", texture}, {"class", "Texture"}, {"name", name + "Skin"}, {"slots", {kSkinFile}}});
    const int materials[3] = {ids.Take(), ids.Take(), ids.Take()};
    objects.push_back(Material(materials[0], (name + " Skin").c_str(), texture, {1.0f, 0.82f, 0.68f, 1.0f}));
    objects.push_back(
        Material(materials[1], (name + " Cloth").c_str(), texture, {cloth[0], cloth[1], cloth[2], cloth[3]}));
    objects.push_back(Material(materials[2], (name + " Face").c_str(), texture, {0.15f, 0.1f, 0.1f, 1.0f}));

    const int character = ids.Take();
    std::map<std::string, int> partIds;
    json bodyParts = json::array();
    json faceMeshes = json::array();
    // The figure's own names of its face and head parts carry the character's.
    auto named = [&name](const std::string &part) {
        return part.rfind("Figure_", 0) == 0 ? name + part.substr(6) : part;
    };
    for (const PartSpec &spec : build.parts) {
        const int id = ids.Take();
        const bool isPart = std::string(spec.name) != "Figure_FrontOfHead";
        partIds[spec.name] = id;
        VxMatrix local;
        if (std::string(spec.name) == "Pere")
            Yaw(kPereYaw).ToMatrix(local);
        else
            local.SetIdentity();
        if (IsPrintTag(spec.name)) {
            for (int c = 0; c < 3; ++c) {
                local[0][c] *= kPrintTagScaleX;
                local[1][c] *= kPrintTagScaleY;
            }
        }
        local[3][0] = spec.offset.x;
        local[3][1] = spec.offset.y;
        local[3][2] = spec.offset.z;
        json entry = {{"id", id},
                      {"class", isPart ? "Body Part" : "3D Entity"},
                      {"name", named(spec.name)},
                      {"matrix", MatrixJson(local)},
                      {"parent", spec.parent ? partIds.at(spec.parent) : character}};
        if (isPart)
            bodyParts.push_back(id);
        if (spec.hasBox) {
            const std::string partName = spec.name;
            const bool eyes = EndsWith(partName, "_E_Base"), mouth = EndsWith(partName, "_M_Base");
            json meshes = json::array();
            const int material = materials[spec.material];
            if (eyes || mouth) {
                // The base mesh, then the shapes the face blends between.
                const std::string prefix = named(partName.substr(0, partName.size() - 4));
                const int mesh = ids.Take();
                faceMeshes.push_back(ShapeMesh(mesh, prefix + "Base_Mesh", spec.box, 1.0f, material));
                meshes.push_back(mesh);
                for (const Shape &shape : eyes ? build.eyes : build.mouth) {
                    const int shapeMesh = ids.Take();
                    faceMeshes.push_back(
                        ShapeMesh(shapeMesh, prefix + shape.name + "_Mesh", spec.box, shape.open, material));
                    meshes.push_back(shapeMesh);
                }
            } else {
                const int mesh = ids.Take();
                json m = {
                    {"id", mesh}, {"class", "Mesh"}, {"name", partName + "_Mesh"}, {"material", material}};
                BoxMesh(spec.box, m);
                faceMeshes.push_back(m);
                meshes.push_back(mesh);
            }
            entry["meshes"] = meshes;
            entry["mesh"] = meshes[0];
        }
        objects.push_back(entry);
    }
    for (json &m : faceMeshes)
        objects.push_back(std::move(m));
    objects.push_back({{"id", character},
                       {"class", "Character"},
                       {"name", name},
                       {"bodyparts", bodyParts},
                       {"root", partIds.at("Pere")},
                       {"floorRef", partIds.at("Bip01 Footsteps")}});
    return {{"format", "morvane-composition"}, {"version", 1}, {"objects", objects}};
}

} // namespace

json CharacterComposition(int firstId, const std::string &name, const Colour &cloth) {
    return BuildComposition(firstId, name, cloth, {kParts, kFigureEyes, kFigureMouth});
}

json CompanionComposition(int firstId) {
    return BuildComposition(firstId, kCompanionName, kCompanionFur,
                            {kCompanionParts, kCompanionEyes, kCompanionMouth});
}

namespace {

// One animation file under construction.
class AnimationWriter {
public:
    AnimationWriter(std::string name, float length, bool orientation, float hipHeight = kHipHeight)
        : m_Name(std::move(name)), m_HipHeight(hipHeight) {
        m_Animation = {{"id", m_Ids.Take()},
                       {"class", "Keyed Animation"},
                       {"name", m_Name},
                       {"length", length},
                       {"fps", kFrameRate},
                       {"linkedFps", kFrameRate},
                       {"flags", orientation ? 16 : 0},
                       {"tracks", json::array()}};
    }
    // Root keys: (frame, travel along forward, height bob, turn to the right).
    void Root(const std::vector<std::array<float, 4>> &keys) {
        json position = json::array(), rotation = json::array();
        for (const auto &[frame, forward, bob, turn] : keys) {
            // The character's forward is its -Z.
            position.push_back(Floats({frame, 0.0f, m_HipHeight + bob, -forward}));
            const VxQuaternion q = Yaw(kPereYaw + turn);
            rotation.push_back(Floats({frame, q.x, q.y, q.z, q.w}));
        }
        Track("Pere", {{"position", position}, {"rotation", rotation}});
    }
    // A swing about the part's sideways axis (+Z): positive lifts toward the
    // front. Keys: (frame, angle).
    void Swing(const char *part, const std::vector<std::array<float, 2>> &keys) {
        json rotation = json::array();
        for (const auto &[frame, angle] : keys) {
            const VxQuaternion q(VxVector::axisZ(), angle);
            rotation.push_back(Floats({frame, q.x, q.y, q.z, q.w}));
        }
        Track(part, {{"rotation", rotation}});
    }
    Animation Finish() {
        json objects = json::array({m_Animation});
        for (json &t : m_Tracks)
            objects.push_back(std::move(t));
        return {m_Name, {{"format", "morvane-composition"}, {"version", 1}, {"objects", objects}}};
    }

private:
    void Track(const char *part, json keys) {
        const int id = m_Ids.Take();
        keys["id"] = id;
        keys["class"] = "Object Animation";
        keys["part"] = part;
        m_Animation["tracks"].push_back(id);
        m_Tracks.push_back(std::move(keys));
    }

    std::string m_Name;
    float m_HipHeight;
    Ids m_Ids;
    json m_Animation;
    std::vector<json> m_Tracks;
};

// Legs and arms swinging in opposition over a loop of `length` frames.
void Gait(AnimationWriter &w, float length, float legSwing, float armSwing) {
    const float q = length / 4.0f;
    w.Swing("Bip01 L Thigh", {{0, legSwing}, {q, 0}, {2 * q, -legSwing}, {3 * q, 0}, {length, legSwing}});
    w.Swing("Bip01 R Thigh", {{0, -legSwing}, {q, 0}, {2 * q, legSwing}, {3 * q, 0}, {length, -legSwing}});
    w.Swing("Bip01 L Calf", {{0, 0}, {q, -2 * legSwing}, {2 * q, 0}, {length, 0}});
    w.Swing("Bip01 R Calf", {{0, 0}, {2 * q, 0}, {3 * q, -2 * legSwing}, {length, 0}});
    w.Swing("Bip01 L UpperArm", {{0, -armSwing}, {2 * q, armSwing}, {length, -armSwing}});
    w.Swing("Bip01 R UpperArm", {{0, armSwing}, {2 * q, -armSwing}, {length, armSwing}});
}

Animation Turn(const char *name, float frames, float angle) {
    AnimationWriter w(name, frames, true);
    // A middle key keeps the half turn's direction unambiguous.
    w.Root({{0, 0, 0, 0}, {frames / 2.0f, 0, 0, angle / 2.0f}, {frames, 0, 0, angle}});
    const float step = frames / 4.0f;
    w.Swing("Bip01 L Thigh", {{0, 0}, {step, 0.3f}, {2 * step, 0}, {frames, 0}});
    w.Swing("Bip01 R Thigh", {{0, 0}, {2 * step, 0}, {3 * step, 0.3f}, {frames, 0}});
    return w.Finish();
}

} // namespace

std::vector<Animation> Animations() {
    std::vector<Animation> out;
    {
        AnimationWriter w("Idle", 30.0f, false);
        w.Root({{0, 0, 0, 0}, {15, 0, -0.01f, 0}, {30, 0, 0, 0}});
        w.Swing("Bip01 L UpperArm", {{0, 0.03f}, {15, -0.03f}, {30, 0.03f}});
        w.Swing("Bip01 R UpperArm", {{0, -0.03f}, {15, 0.03f}, {30, -0.03f}});
        out.push_back(w.Finish());
    }
    {
        // A steady pace: the travel is linear in the frame, two steps a loop.
        AnimationWriter w("Walk", kWalkFrames, false);
        const float q = kWalkFrames / 4.0f, s = kWalkStride / 4.0f;
        w.Root({{0, 0, 0, 0},
                {q, s, 0.03f, 0},
                {2 * q, 2 * s, 0, 0},
                {3 * q, 3 * s, 0.03f, 0},
                {kWalkFrames, kWalkStride, 0, 0}});
        Gait(w, kWalkFrames, 0.45f, 0.35f);
        out.push_back(w.Finish());
    }
    {
        // Half a step that slows to a stand.
        AnimationWriter w("Stop", 8.0f, false);
        w.Root({{0, 0, 0, 0}, {4, 0.22f, 0.02f, 0}, {8, 0.3f, 0, 0}});
        w.Swing("Bip01 L Thigh", {{0, 0.45f}, {8, 0}});
        w.Swing("Bip01 R Thigh", {{0, -0.45f}, {8, 0}});
        w.Swing("Bip01 L UpperArm", {{0, -0.35f}, {8, 0}});
        w.Swing("Bip01 R UpperArm", {{0, 0.35f}, {8, 0}});
        out.push_back(w.Finish());
    }
    // A positive yaw turns the forward axis toward the right (-X of the
    // character).
    out.push_back(Turn("TurnLeft", 12.0f, -kPi / 2.0f));
    out.push_back(Turn("TurnRight", 12.0f, kPi / 2.0f));
    out.push_back(Turn("HalfTurn", 18.0f, kPi));
    return out;
}

namespace {

// A walk-like clip: `stride` along the forward axis over `frames`, legs and
// arms swinging; `steps` of `rise` each lift the hips as they are taken.
Animation Pace(const std::string &name, float frames, float stride, float legs, float arms) {
    AnimationWriter w(name, frames, false);
    const float q = frames / 4.0f, s = stride / 4.0f;
    w.Root({{0, 0, 0, 0},
            {q, s, 0.03f, 0},
            {2 * q, 2 * s, 0, 0},
            {3 * q, 3 * s, 0.03f, 0},
            {frames, stride, 0, 0}});
    Gait(w, frames, legs, arms);
    return w.Finish();
}

// Half a step that slows to a stand, from a pace of the given swing.
Animation Halt(const std::string &name, float frames, float travel, float legs) {
    AnimationWriter w(name, frames, false);
    w.Root({{0, 0, 0, 0}, {frames / 2.0f, travel * 0.75f, 0.02f, 0}, {frames, travel, 0, 0}});
    w.Swing("Bip01 L Thigh", {{0, legs}, {frames, 0}});
    w.Swing("Bip01 R Thigh", {{0, -legs}, {frames, 0}});
    return w.Finish();
}

// A step onto a stair: the knee lifts high, the body moves on a little.
Animation StairSteps(const std::string &name, float frames, int steps, float lift) {
    AnimationWriter w(name, frames, false);
    const float per = frames / static_cast<float>(steps);
    std::vector<std::array<float, 4>> root;
    std::vector<std::array<float, 2>> left, right;
    for (int k = 0; k <= steps; ++k) {
        const float f = per * static_cast<float>(k);
        root.push_back({f, 0.15f * static_cast<float>(k), 0.0f, 0.0f});
        (k % 2 == 0 ? left : right).push_back({f, lift});
        (k % 2 == 0 ? right : left).push_back({f, 0.0f});
    }
    w.Root(root);
    w.Swing("Bip01 L Thigh", left);
    w.Swing("Bip01 R Thigh", right);
    return w.Finish();
}

// A gesture of the arms: the right (and with `both` the left) arm lifts
// forward to `angle` and comes back.
Animation Gesture(const std::string &name, float frames, float angle, bool both) {
    AnimationWriter w(name, frames, false);
    w.Root({{0, 0, 0, 0}, {frames, 0, 0, 0}});
    w.Swing("Bip01 R UpperArm", {{0, 0}, {frames / 2.0f, angle}, {frames, 0}});
    w.Swing("Bip01 R Forearm", {{0, 0}, {frames / 2.0f, angle * 0.8f}, {frames, 0}});
    if (both)
        w.Swing("Bip01 L UpperArm", {{0, 0}, {frames / 2.0f, angle}, {frames, 0}});
    return w.Finish();
}

// A pose held: the right arm up at `angle` (the phone at her ear, say).
Animation Hold(const std::string &name, float frames, float angle) {
    AnimationWriter w(name, frames, false);
    w.Root({{0, 0, 0, 0}, {frames / 2.0f, 0, -0.01f, 0}, {frames, 0, 0, 0}});
    w.Swing("Bip01 R UpperArm", {{0, angle}, {frames, angle}});
    w.Swing("Bip01 R Forearm", {{0, angle}, {frames, angle}});
    return w.Finish();
}

Animation Breathe(const std::string &name, float frames) {
    AnimationWriter w(name, frames, false);
    w.Root({{0, 0, 0, 0}, {frames / 2.0f, 0, -0.01f, 0}, {frames, 0, 0, 0}});
    w.Swing("Bip01 L UpperArm", {{0, 0.03f}, {frames / 2.0f, -0.03f}, {frames, 0.03f}});
    w.Swing("Bip01 R UpperArm", {{0, -0.03f}, {frames / 2.0f, 0.03f}, {frames, -0.03f}});
    return w.Finish();
}

} // namespace

std::vector<Animation> HeroineAnimations() {
    std::vector<Animation> out;
    // The moves every outfit has under two names: the standard one and the
    // monk's.
    for (const char *prefix : {"Ni_", "NiM_"}) {
        const std::string p = prefix;
        const bool monk = p == "NiM_";
        out.push_back(Breathe(p + "Att", 30.0f));
        out.push_back(Gesture(p + "Hanche_Att", 24.0f, 0.4f, true));
        out.push_back(Gesture(p + "Voit_Att", 30.0f, 0.8f, false));
        out.push_back(Pace(p + "Marche", kWalkFrames, kWalkStride, 0.45f, 0.35f));
        out.push_back(Pace(p + "0Marche1", 10.0f, 0.6f, 0.3f, 0.2f));
        out.push_back(Halt(p + "Marche2D", 8.0f, 0.3f, 0.45f));
        out.push_back(Halt(p + "Marche2G", 8.0f, 0.3f, -0.45f));
        out.push_back(Halt(p + "Stop_Long", 12.0f, 0.4f, 0.45f));
        out.push_back(Turn((p + "90G").c_str(), 12.0f, -kPi / 2.0f));
        out.push_back(Turn((p + "90D").c_str(), 12.0f, kPi / 2.0f));
        out.push_back(Turn((p + (monk ? "180_G" : "180G")).c_str(), 18.0f, -kPi));
        out.push_back(Turn((p + (monk ? "180_D" : "180D")).c_str(), 18.0f, kPi));
        for (const char *side : {"Av_G", "Av", "Av_D", "D", "Ar_D", "Ar", "Ar_G", "G"})
            out.push_back(Halt(p + "Ajus_" + side, 8.0f, 0.0f, 0.2f));
    }
    // The run: a longer stride at a quicker pace.
    out.push_back(Pace("Ni_Jog", 12.0f, 2.4f, 0.7f, 0.6f));
    out.push_back(Pace("Ni_Jog1", 8.0f, 0.8f, 0.5f, 0.4f));
    out.push_back(Halt("Ni_Jog2D_court", 8.0f, 0.5f, 0.7f));
    out.push_back(Halt("Ni_Jog2G_court", 8.0f, 0.5f, -0.7f));
    // Stairs up and down: the loops put a foot down at frames 7 and 13 (up)
    // and 6 and 14 (down); the first steps and the stops take one step.
    out.push_back(StairSteps("Ni_Esc_H", 14.0f, 2, 0.8f));
    out.push_back(StairSteps("Ni_Esc_H1", 10.0f, 1, 0.8f));
    out.push_back(StairSteps("Ni_Esc_H2D", 10.0f, 1, 0.8f));
    out.push_back(StairSteps("Ni_Esc_H2G", 10.0f, 1, -0.8f));
    out.push_back(StairSteps("Ni_Esc_B", 16.0f, 2, 0.4f));
    out.push_back(StairSteps("Ni_Esc_B1", 10.0f, 1, 0.4f));
    out.push_back(StairSteps("Ni_Esc_B2D", 10.0f, 1, 0.4f));
    out.push_back(StairSteps("Ni_Esc_B2G", 10.0f, 1, -0.4f));
    // Ladders up and down: hands and feet land at frames 12 and 24 (up) and
    // 15 and 30 (down) of the loops, the first rungs pass frame 26 (up) and
    // 54.5 (down).
    out.push_back(StairSteps("Ni_Echel_H", 26.0f, 2, 1.0f));
    out.push_back(StairSteps("Ni_Echel_H1", 30.0f, 1, 1.0f));
    out.push_back(StairSteps("Ni_Echel_H2D", 14.0f, 1, 1.0f));
    out.push_back(StairSteps("Ni_Echel_H2G", 14.0f, 1, -1.0f));
    out.push_back(StairSteps("Ni_Echel_B", 32.0f, 2, 0.6f));
    out.push_back(StairSteps("Ni_Echel_B1", 58.0f, 1, 0.6f));
    out.push_back(StairSteps("Ni_Echel_B2D", 14.0f, 1, 0.6f));
    out.push_back(StairSteps("Ni_Echel_B2G", 14.0f, 1, -0.6f));
    // The coat, the phone and the idles: gestures.
    out.push_back(Gesture("Ni_Surprise", 16.0f, 1.2f, true));
    out.push_back(Gesture("Ni_Mant_Range", 14.0f, 0.9f, false));
    out.push_back(Gesture("Ni_Mant_Av", 14.0f, 0.9f, false));
    out.push_back(Gesture("Ni_Manteau1", 10.0f, 0.6f, false));
    out.push_back(Gesture("Ni_Manteau2", 10.0f, 0.6f, false));
    out.push_back(Hold("Ni_Tient_Obj", 20.0f, 0.9f));
    out.push_back(Hold("Ni_Cel_Att2", 20.0f, 2.4f));
    out.push_back(Gesture("Ni_Cel_Dial", 10.0f, 1.0f, true));
    out.push_back(Gesture("Ni_Cel_Porte_oreil", 12.0f, 2.4f, false));
    out.push_back(Gesture("Ni_Cel_Porte_Av", 12.0f, 1.2f, false));
    for (const char *idle : {"Ni_Coquette_Att", "Ni_Froid_Att", "Ni_Atchoum", "Ni_FrotteM", "Ni_Tousse",
                             "Ni_Respire_Att", "Ni_New_Nirel02", "Ni_Cheveux"})
        out.push_back(Gesture(idle, 24.0f, 0.5f, true));
    return out;
}

namespace {

// A posture of the companion: how far its hips sink, how its body pitches
// (up at the front) and how its front and hind legs swing (forward).
struct Posture {
    float drop, pitch, front, hind;
};
constexpr Posture kStanding{0.0f, 0.0f, 0.0f, 0.0f};
constexpr Posture kSeated{0.14f, 0.55f, -0.55f, 1.3f};
constexpr Posture kLying{0.3f, 0.0f, 1.45f, -1.45f};

AnimationWriter CompanionWriter(const std::string &name, float frames, bool orientation = false) {
    return AnimationWriter(name, frames, orientation, kCompanionHipHeight);
}

void HoldPosture(AnimationWriter &w, float frames, const Posture &p) {
    w.Root({{0, 0, -p.drop, 0}, {frames / 2.0f, 0, -p.drop - 0.01f, 0}, {frames, 0, -p.drop, 0}});
    w.Swing("Orrun", {{0, p.pitch}, {frames, p.pitch}});
    for (const char *leg : {"Bip01 L UpperArm", "Bip01 R UpperArm"})
        w.Swing(leg, {{0, p.front}, {frames, p.front}});
    for (const char *leg : {"Bip01 L Thigh", "Bip01 R Thigh"})
        w.Swing(leg, {{0, p.hind}, {frames, p.hind}});
}

// An idle in a posture; `tail` wags the tail, `head` nods.
Animation CompanionIdle(const std::string &name, float frames, const Posture &p, float tail, float head) {
    AnimationWriter w = CompanionWriter(name, frames);
    HoldPosture(w, frames, p);
    const float q = frames / 4.0f;
    w.Swing("Or_HairDown_Opp",
            {{0, 0.3f}, {q, 0.3f + tail}, {2 * q, 0.3f}, {3 * q, 0.3f + tail}, {frames, 0.3f}});
    w.Swing("Bip01 Neck", {{0, 0}, {2 * q, -head}, {frames, 0}});
    return w.Finish();
}

Animation CompanionChange(const std::string &name, float frames, const Posture &from, const Posture &to) {
    AnimationWriter w = CompanionWriter(name, frames);
    w.Root({{0, 0, -from.drop, 0}, {frames, 0, -to.drop, 0}});
    w.Swing("Orrun", {{0, from.pitch}, {frames, to.pitch}});
    for (const char *leg : {"Bip01 L UpperArm", "Bip01 R UpperArm"})
        w.Swing(leg, {{0, from.front}, {frames, to.front}});
    for (const char *leg : {"Bip01 L Thigh", "Bip01 R Thigh"})
        w.Swing(leg, {{0, from.hind}, {frames, to.hind}});
    return w.Finish();
}

// Four legs in diagonal pairs over `stride` and `frames`; `head` lowers the
// head (a sniffing walk).
Animation CompanionPace(const std::string &name, float frames, float stride, float swing, float head) {
    AnimationWriter w = CompanionWriter(name, frames);
    const float q = frames / 4.0f, s = stride / 4.0f;
    w.Root({{0, 0, 0, 0},
            {q, s, 0.02f, 0},
            {2 * q, 2 * s, 0, 0},
            {3 * q, 3 * s, 0.02f, 0},
            {frames, stride, 0, 0}});
    const std::vector<std::array<float, 2>> ahead = {{0, swing}, {2 * q, -swing}, {frames, swing}};
    const std::vector<std::array<float, 2>> behind = {{0, -swing}, {2 * q, swing}, {frames, -swing}};
    w.Swing("Bip01 L UpperArm", ahead);
    w.Swing("Bip01 R Thigh", ahead);
    w.Swing("Bip01 R UpperArm", behind);
    w.Swing("Bip01 L Thigh", behind);
    w.Swing("Bip01 Neck", {{0, -head}, {frames, -head}});
    return w.Finish();
}

Animation CompanionHalt(const std::string &name, float frames, float travel, float swing) {
    AnimationWriter w = CompanionWriter(name, frames);
    w.Root({{0, 0, 0, 0}, {frames / 2.0f, travel * 0.75f, 0.01f, 0}, {frames, travel, 0, 0}});
    w.Swing("Bip01 L UpperArm", {{0, swing}, {frames, 0}});
    w.Swing("Bip01 R Thigh", {{0, swing}, {frames, 0}});
    w.Swing("Bip01 R UpperArm", {{0, -swing}, {frames, 0}});
    w.Swing("Bip01 L Thigh", {{0, -swing}, {frames, 0}});
    return w.Finish();
}

Animation CompanionTurn(const std::string &name, float frames, float angle) {
    AnimationWriter w = CompanionWriter(name, frames, true);
    w.Root({{0, 0, 0, 0}, {frames / 2.0f, 0, 0, angle / 2.0f}, {frames, 0, 0, angle}});
    const float step = frames / 4.0f;
    w.Swing("Bip01 L UpperArm", {{0, 0}, {step, 0.3f}, {2 * step, 0}, {frames, 0}});
    w.Swing("Bip01 R Thigh", {{0, 0}, {step, 0.3f}, {2 * step, 0}, {frames, 0}});
    w.Swing("Bip01 R UpperArm", {{0, 0}, {3 * step, 0.3f}, {frames, 0}});
    w.Swing("Bip01 L Thigh", {{0, 0}, {3 * step, 0.3f}, {frames, 0}});
    return w.Finish();
}

} // namespace

std::vector<Animation> CompanionAnimations() {
    std::vector<Animation> out;
    // Idles by posture, and the gestures each posture draws.
    out.push_back(CompanionIdle("O_Att_debout", 30.0f, kStanding, 0.2f, 0.05f));
    out.push_back(CompanionIdle("O_Att_Assit", 30.0f, kSeated, 0.1f, 0.05f));
    out.push_back(CompanionIdle("O_Att_Couche", 40.0f, kLying, 0.05f, 0.03f));
    for (const char *gesture :
         {"O_Etire", "O_Gratte2", "O_Jape2", "O_Queue1", "O_Sent", "O_Sent2", "O_Sent3"})
        out.push_back(CompanionIdle(gesture, 24.0f, kStanding, 0.6f, 0.4f));
    for (const char *gesture : {"O_Gratte1", "O_Jape3", "O_Oreilles"})
        out.push_back(CompanionIdle(gesture, 24.0f, kSeated, 0.4f, 0.3f));
    for (const char *gesture : {"O_Baille", "O_Queue2", "O_Museau"})
        out.push_back(CompanionIdle(gesture, 24.0f, kLying, 0.5f, 0.3f));
    // Posture changes.
    out.push_back(CompanionChange("O_Assit", 12.0f, kStanding, kSeated));
    out.push_back(CompanionChange("O_Couche", 14.0f, kStanding, kLying));
    out.push_back(CompanionChange("O_Assit_Debout", 12.0f, kSeated, kStanding));
    out.push_back(CompanionChange("O_Assit_Coucher", 14.0f, kSeated, kLying));
    out.push_back(CompanionChange("O_Couche_Debout", 14.0f, kLying, kStanding));
    out.push_back(CompanionChange("O_Couche_Assit", 14.0f, kLying, kSeated));
    // Walks, runs and sniffing walks with their starts and stops.
    out.push_back(CompanionPace("O_Marche", 12.0f, 1.0f, 0.45f, 0.0f));
    out.push_back(CompanionPace("O_Marche1", 8.0f, 0.5f, 0.3f, 0.0f));
    out.push_back(CompanionHalt("O_Marche2D", 8.0f, 0.3f, 0.45f));
    out.push_back(CompanionHalt("O_Marche2G", 8.0f, 0.3f, -0.45f));
    out.push_back(CompanionPace("O_Cours", 8.0f, 1.6f, 0.8f, 0.0f));
    out.push_back(CompanionPace("O_Cours1", 6.0f, 0.6f, 0.6f, 0.0f));
    out.push_back(CompanionHalt("O_Cours2D", 8.0f, 0.5f, 0.8f));
    out.push_back(CompanionHalt("O_Cours2G", 8.0f, 0.5f, -0.8f));
    out.push_back(CompanionPace("O_Snif", 14.0f, 0.8f, 0.35f, 0.5f));
    out.push_back(CompanionPace("O_Snif1", 8.0f, 0.4f, 0.3f, 0.4f));
    out.push_back(CompanionHalt("O_Stop_Snif", 8.0f, 0.2f, 0.35f));
    out.push_back(CompanionPace("O_Marche_Sent", 14.0f, 0.8f, 0.35f, 0.3f));
    out.push_back(CompanionPace("O_Marche_Sent1", 8.0f, 0.4f, 0.3f, 0.3f));
    out.push_back(CompanionHalt("O_Stop_Marche_Sent", 8.0f, 0.2f, 0.35f));
    out.push_back(CompanionTurn("O_180G", 14.0f, -kPi));
    out.push_back(CompanionTurn("O_180D", 14.0f, kPi));
    return out;
}

VxImage SkinTexture() {
    VxImage image(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // Light cloth with a darker seam every 16 texels and a soft
            // vertical gradient.
            const bool seam = x % 16 == 0 || y % 16 == 0;
            const int shade = 255 - y;
            const int v = seam ? shade / 2 : shade;
            image.At(x, y) = 0xFF000000u | (static_cast<std::uint32_t>(v) << 16) |
                             (static_cast<std::uint32_t>(v) << 8) | static_cast<std::uint32_t>(v);
        }
    return image;
}

// ---- Putting the figure into a composition ----------------------------------------------------

namespace {

// Replaces the character's names by ids: "@<name>" by the character's,
// "@<name>/<object>" by its object of that name, and in an array "@<name>*"
// by the ids of every object of the character.
void ResolveNames(json &value, const std::string &ref, int character, const std::vector<int> &all,
                  const std::map<std::string, int> &parts) {
    const std::string objectsRef = ref + "*";
    const std::string partRef = ref + "/";
    if (value.is_array()) {
        json resolved = json::array();
        for (json &item : value) {
            if (item.is_string() && item.get<std::string>() == objectsRef) {
                for (int id : all)
                    resolved.push_back(id);
                continue;
            }
            ResolveNames(item, ref, character, all, parts);
            resolved.push_back(std::move(item));
        }
        value = std::move(resolved);
    } else if (value.is_object()) {
        for (auto &[key, item] : value.items())
            ResolveNames(item, ref, character, all, parts);
    } else if (value.is_string() && value.get<std::string>() == ref) {
        value = character;
    } else if (value.is_string() && value.get<std::string>().starts_with(partRef)) {
        // "@<name>/<object>": one of the character's own objects by its name.
        if (const auto part = parts.find(value.get<std::string>().substr(partRef.size()));
            part != parts.end())
            value = part->second;
    }
}

// Puts the objects that `make` builds from a first id into the composition
// under the names "@<name>" and "@<name>*".
template <class Make>
bool MergeBuilt(json &composition, const std::string &name, std::string &error, Make make) {
    if (!composition.is_object() || !composition.contains("objects") || !composition["objects"].is_array()) {
        error = "no object list";
        return false;
    }
    const std::string ref = "@" + name;
    // The character's ids follow the composition's own.
    int last = 0;
    for (const json &object : composition["objects"])
        if (object.is_object() && object.contains("id") && object["id"].is_number_integer())
            last = std::max(last, object["id"].get<int>());
    json added = make(last + 1)["objects"];
    std::vector<int> all;
    std::map<std::string, int> parts;
    json *character = nullptr;
    for (json &object : added) {
        all.push_back(object["id"].get<int>());
        if (object["class"] != "Character" && object.contains("name") && object["name"].is_string())
            parts.emplace(object["name"].get<std::string>(), object["id"].get<int>());
        if (object["class"] == "Character")
            character = &object;
    }
    json objects = json::array();
    for (json &object : composition["objects"]) {
        const json *id = object.is_object() && object.contains("id") ? &object["id"] : nullptr;
        if (id && id->is_string() && id->get<std::string>() == ref) {
            // Settings of the character itself, its place in the scene first.
            for (auto &[key, item] : object.items())
                if (key != "id")
                    (*character)[key] = item;
            continue;
        }
        objects.push_back(std::move(object));
    }
    const int characterId = (*character)["id"].get<int>();
    ResolveNames(objects, ref, characterId, all, parts);
    for (json &object : added)
        objects.push_back(std::move(object));
    composition["objects"] = std::move(objects);
    return true;
}

} // namespace

bool MergeInto(json &composition, std::string &error) {
    return MergeCharacterInto(composition, kCharacterName, kFigureCloth, error);
}

bool MergeCharacterInto(json &composition, const std::string &name, const Colour &cloth, std::string &error) {
    return MergeBuilt(composition, name, error,
                      [&](int firstId) { return CharacterComposition(firstId, name, cloth); });
}

bool MergeCompanionInto(json &composition, std::string &error) {
    return MergeBuilt(composition, kCompanionName, error,
                      [](int firstId) { return CompanionComposition(firstId); });
}

} // namespace figure
