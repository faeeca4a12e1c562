/*
 * Exercises meshes built by hand and meshes read from composition text. A shared fixture supplies
 * a four-vertex square and named materials in its own context, and the tests then change faces,
 * vertices or channels and read the derived data back: the material list, vertex normals and
 * per-face channel bits. Destroying a material through the context is part of these checks,
 * because meshes must drop or clear their references to it. The last test loads text, saves it,
 * loads the result into another context, and then feeds in malformed variants that must leave
 * nothing behind.
 */
#include "engine/CK3dEntity.h"
#include "engine/CKContext.h"
#include "engine/CKMaterial.h"
#include "engine/CKMesh.h"

#include <gtest/gtest.h>

namespace {

// The context is a member, so each test gets a new one and the objects of one test cannot be found
// by name in another.
class Meshes : public testing::Test {
protected:
    // A square of two triangles in the z = 0 plane, folded when asked.
    CKMesh *Square() {
        auto *mesh = CKCast<CKMesh>(m_Context.CreateObject(CKCID_MESH, "square"), CKCID_MESH);
        mesh->SetVertexCount(4);
        // Texture coordinates copy x and y, so vertex 2 has u = 1 and v = 1. The channel test
        // relies on that value.
        const VxVector corners[4] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
        for (int i = 0; i < 4; ++i) {
            mesh->SetVertexPosition(i, corners[i]);
            mesh->SetVertexTexCoord(i, corners[i].x, corners[i].y);
        }
        mesh->SetFaceCount(2);
        // Both triangles share the diagonal 0-2. Vertices 0 and 2 therefore belong to two faces,
        // while 1 and 3 belong to one each, which the normal test depends on.
        mesh->SetFaceVertexIndex(0, 0, 1, 2);
        mesh->SetFaceVertexIndex(1, 0, 2, 3);
        return mesh;
    }
    CKMaterial *Material(const char *name) {
        return CKCast<CKMaterial>(m_Context.CreateObject(CKCID_MATERIAL, name), CKCID_MATERIAL);
    }
    CKContext m_Context;
};

TEST_F(Meshes, MaterialsAreListedOnceInTheOrderOfFirstUse) {
    CKMesh *mesh = Square();
    mesh->SetFaceCount(4);
    for (int f = 2; f < 4; ++f)
        mesh->SetFaceVertexIndex(f, 0, 1, 2);
    CKMaterial *a = Material("a"), *b = Material("b");
    // The faces use b, none, a, b. Walking them in order lists b first, then a; the empty face
    // adds no entry and the second b is not repeated.
    mesh->SetFaceMaterial(0, b);
    mesh->SetFaceMaterial(1, nullptr);
    mesh->SetFaceMaterial(2, a);
    mesh->SetFaceMaterial(3, b);
    ASSERT_EQ(mesh->GetMaterialCount(), 2);
    EXPECT_EQ(mesh->GetMaterial(0), b);
    EXPECT_EQ(mesh->GetMaterial(1), a);
    // Indices outside the list, above or below, answer null.
    EXPECT_EQ(mesh->GetMaterial(2), nullptr);
    EXPECT_EQ(mesh->GetMaterial(-1), nullptr);
    // Destroying b also takes it off the faces that used it, so a moves up to index 0.
    m_Context.DestroyObject(b);
    ASSERT_EQ(mesh->GetMaterialCount(), 1);
    EXPECT_EQ(mesh->GetMaterial(0), a);
}

TEST_F(Meshes, VertexNormalsFollowTheFacesWhenRebuilt) {
    CKMesh *mesh = Square();
    mesh->BuildNormals();
    VxVector n;
    // Clockwise seen from -Z: the square faces -Z.
    ASSERT_TRUE(mesh->GetVertexNormal(0, &n));
    EXPECT_NEAR(n.z, -1.0f, 1e-6f);

    // Fold the corner 3 up: the shared vertices average the two faces,
    // weighted by area; the corner 1 keeps the flat face's normal.
    mesh->SetVertexPosition(3, VxVector(1, 0, -1));
    // The first argument asks for the normals to be rebuilt. With false the vertex has moved, but
    // its old normal stays until the next call with true.
    mesh->ModifierVertexMove(false, true);
    mesh->GetVertexNormal(3, &n);
    EXPECT_NEAR(n.z, -1.0f, 1e-6f) << "no rebuild asked for";
    mesh->ModifierVertexMove(true, true);
    mesh->GetVertexNormal(3, &n);
    // Vertex 3 belongs to face 1 alone, so its normal must equal that face's normal.
    const VxVector folded = mesh->GetFaceNormal(1);
    EXPECT_NEAR(n.x, folded.x, 1e-6f);
    EXPECT_NEAR(n.z, folded.z, 1e-6f);
    mesh->GetVertexNormal(1, &n);
    EXPECT_NEAR(n.z, -1.0f, 1e-6f);
    mesh->GetVertexNormal(0, &n);
    // Weighted by area: the folded face (cross product (-1, 1, -1)) weighs
    // more than the flat one ((0, 0, -1)).
    const VxVector sum = Normalize(VxVector(-1, 1, -2));
    EXPECT_NEAR(n.x, sum.x, 1e-6f);
    EXPECT_NEAR(n.y, sum.y, 1e-6f);
    EXPECT_NEAR(n.z, sum.z, 1e-6f);
    EXPECT_NEAR(n.Magnitude(), 1.0f, 1e-6f);
}

TEST_F(Meshes, ChannelsKeepTheirOwnUVsFlagsAndFaceBits) {
    CKMesh *mesh = Square();
    CKMaterial *shadow = Material("shadow"), *spot = Material("spot");
    // A channel needs a material to be added; null is refused with -1 and takes up no index, as
    // the next call returns 0.
    EXPECT_EQ(mesh->AddChannel(nullptr), -1);
    // The second argument chooses whether the channel starts with a copy of the mesh's coordinates
    // or with zeros. The same material may be used by several channels, as 0 and 2 show.
    ASSERT_EQ(mesh->AddChannel(shadow, true), 0);
    ASSERT_EQ(mesh->AddChannel(spot, false), 1);
    ASSERT_EQ(mesh->AddChannel(shadow, false), 2);
    CKDWORD stride = 0;
    float *copied = mesh->GetModifierUVs(&stride, 0);
    float *zeroed = mesh->GetModifierUVs(&stride, 1);
    ASSERT_NE(copied, nullptr);
    ASSERT_NE(zeroed, nullptr);
    // The stride is in bytes and covers one u, v pair, so the u of vertex i sits at float 2 * i:
    // index 4 for vertex 2.
    EXPECT_EQ(stride, 2 * sizeof(float));
    EXPECT_EQ(copied[4], 1.0f); // vertex 2's u
    EXPECT_EQ(zeroed[4], 0.0f);
    // Channels 0 to 2 exist, so 3 is just past the end.
    EXPECT_EQ(mesh->GetModifierUVs(&stride, 3), nullptr);
    // Writing a channel's coordinates leaves the mesh's alone.
    copied[4] = 0.25f;
    float u = 0.0f;
    mesh->GetVertexTexCoord(2, &u, nullptr);
    EXPECT_EQ(u, 1.0f);

    EXPECT_EQ(mesh->GetChannelFlags(0), VXCHANNEL_ACTIVE);
    EXPECT_EQ(mesh->GetChannelSourceBlend(0), 1);
    EXPECT_EQ(mesh->GetChannelDestBlend(0), 3);
    // The value holds two bits: one makes the channel active, the other marks it as not lit.
    // Lighting a channel therefore clears a bit, and an inactive, lit channel ends up with flags
    // of 0.
    mesh->SetChannelFlags(1, 0x1000001);
    EXPECT_TRUE(mesh->IsChannelActive(1));
    EXPECT_FALSE(mesh->IsChannelLit(1));
    mesh->ActivateChannel(1, false);
    mesh->LitChannel(1, true);
    EXPECT_EQ(mesh->GetChannelFlags(1), 0u);

    // Face 0 drops channel 1; removing channel 0 moves the higher bits down.
    mesh->ChangeFaceChannelMask(0, 0, 0b010);
    EXPECT_EQ(mesh->GetFaceChannelMask(0) & 0b111, 0b101u);
    mesh->RemoveChannel(0);
    EXPECT_EQ(mesh->GetChannelCount(), 2);
    EXPECT_EQ(mesh->GetChannelMaterial(0), spot);
    // Dropping bit 0 shifts 0b101 to 0b10. The spot channel, now 0, is still off for this face,
    // and the second shadow channel, now 1, is still on. Without the shift the bits would belong
    // to the wrong channels.
    EXPECT_EQ(mesh->GetFaceChannelMask(0) & 0b11, 0b10u);
    EXPECT_EQ(mesh->GetFaceChannelMask(1) & 0b11, 0b11u);
    EXPECT_EQ(mesh->GetChannelByMaterial(shadow), 1);

    // Takes out the remaining shadow channel at index 1, leaving only spot.
    mesh->RemoveChannelByMaterial(shadow);
    EXPECT_EQ(mesh->GetChannelCount(), 1);
    // A channel whose material is gone is found by null.
    m_Context.DestroyObject(spot);
    mesh->RemoveChannelByMaterial(nullptr);
    EXPECT_EQ(mesh->GetChannelCount(), 0);

    // Fills the mesh to its limit; one more channel is refused with -1.
    for (int i = 0; i < CKMesh::kMaxChannels; ++i)
        ASSERT_EQ(mesh->AddChannel(shadow), i);
    EXPECT_EQ(mesh->AddChannel(shadow), -1);
    // Nothing was ever removed from face 1, so it takes part in every channel.
    EXPECT_EQ(mesh->GetFaceChannelMask(1), 0xFFFFFFFFu);
}

TEST_F(Meshes, ChannelsNormalsAndLightsGoThroughCompositions) {
    // The flags are decimal because JSON has no hexadecimal: 16777217 is 0x1000001, active and not
    // lit. No normals are given, so the loader has to build them from the faces.
    const char *text = R"({"format": "morvane-composition", "version": 1, "objects": [
        {"id": 1, "class": "Material", "name": "base"},
        {"id": 2, "class": "Material", "name": "shadow"},
        {"id": 3, "class": "Mesh", "name": "floor", "lit": false,
         "vertices": [0, 0, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0], "uvs": [0, 0, 0, 1, 1, 1, 1, 0],
         "faces": [0, 1, 2, 0, 2, 3], "material": 1,
         "channels": [{"material": 2, "flags": 16777217, "srcBlend": 1, "dstBlend": 3,
                       "uvs": [0, 0, 0, 0.5, 0.5, 0.5, 0.5, 0]}],
         "channelMasks": [1, 0]},
        {"id": 4, "class": "Light", "name": "lamp", "type": 1, "range": 50, "attenuation": [1, 0.5, 0.25]}]})";
    std::vector<CKObject *> loaded;
    ASSERT_EQ(m_Context.LoadFromText(text, &loaded), CK_OK);
    auto *mesh = CKCast<CKMesh>(m_Context.GetObjectByNameAndClass("floor", CKCID_MESH), CKCID_MESH);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetLitMode(), VX_PRELITMESH);
    VxVector n;
    mesh->GetVertexNormal(2, &n);
    EXPECT_NEAR(n.z, -1.0f, 1e-6f) << "normals are built on load";

    CKContext other;
    ASSERT_EQ(other.LoadFromText(m_Context.SaveToText(loaded)), CK_OK);
    auto *again = CKCast<CKMesh>(other.GetObjectByNameAndClass("floor", CKCID_MESH), CKCID_MESH);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetLitMode(), VX_PRELITMESH);
    ASSERT_EQ(again->GetChannelCount(), 1);
    // The expected material is looked up in the second context, so the channel must point at the
    // newly loaded object and not at the one in the first context.
    EXPECT_EQ(again->GetChannelMaterial(0), other.GetObjectByNameAndClass("shadow", CKCID_MATERIAL));
    EXPECT_EQ(again->GetChannelFlags(0), 0x1000001u);
    EXPECT_EQ(again->GetFaceChannelMask(0), 1u);
    EXPECT_EQ(again->GetFaceChannelMask(1), 0u);
    // Float 3 is the v of vertex 1, which the text sets to 0.5. The stride pointer may be null
    // when the caller doesn't need it.
    EXPECT_EQ(again->GetModifierUVs(nullptr, 0)[3], 0.5f);
    again->GetVertexNormal(2, &n);
    EXPECT_NEAR(n.z, -1.0f, 1e-6f);
    auto *lamp = CKCast<CKLight>(other.GetObjectByNameAndClass("lamp", CKCID_LIGHT), CKCID_LIGHT);
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(lamp->GetType(), VX_LIGHTPOINT);
    EXPECT_EQ(lamp->GetConstantAttenuation(), 1.0f);
    EXPECT_EQ(lamp->GetLinearAttenuation(), 0.5f);
    EXPECT_EQ(lamp->GetQuadraticAttenuation(), 0.25f);
    EXPECT_EQ(lamp->GetRange(), 50.0f);

    // In order: one coordinate where a vertex needs two, a negative channel mask, a channel
    // material that refers to the mesh itself, two normal components where three are needed, a
    // light type that is not accepted, and two attenuation factors instead of three.
    const char *bad[] = {
        R"({"format": "morvane-composition", "version": 1, "objects": [
            {"id": 1, "class": "Mesh", "vertices": [0, 0, 0], "uvs": [0, 0], "channels": [{"uvs": [0]}]}]})",
        R"({"format": "morvane-composition", "version": 1, "objects": [
            {"id": 1, "class": "Mesh", "vertices": [0, 0, 0], "faces": [0, 0, 0], "channelMasks": [-1]}]})",
        R"({"format": "morvane-composition", "version": 1, "objects": [
            {"id": 1, "class": "Mesh", "channels": [{"material": 1}]}]})",
        R"({"format": "morvane-composition", "version": 1, "objects": [
            {"id": 1, "class": "Mesh", "vertices": [0, 0, 0], "normals": [0, 1]}]})",
        R"({"format": "morvane-composition", "version": 1, "objects": [
            {"id": 1, "class": "Light", "type": 4}]})",
        R"({"format": "morvane-composition", "version": 1, "objects": [
            {"id": 1, "class": "Light", "attenuation": [1, 0]}]})",
    };
    for (const char *b : bad) {
        // A new context per case makes the object count meaningful: anything above zero would be
        // left over from the failed load.
        CKContext fresh;
        EXPECT_EQ(fresh.LoadFromText(b), CKERR_INVALIDFILE) << b;
        EXPECT_EQ(fresh.GetObjectCount(), 0) << b;
    }
}

} // namespace
