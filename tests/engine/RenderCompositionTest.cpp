/*
 * Checks how a CKContext turns composition text in JSON into media objects and writes them out as
 * text again. The fixture puts a small picture and a short sound into a temporary folder and adds
 * it to the bitmap and sound search paths, so that file names in the text resolve there. The round
 * trips load into one context, save the list of loaded objects and load that text into a second,
 * empty context, where the objects are compared again. Further texts carry a bad field and have to
 * be refused with CKERR_INVALIDFILE.
 */
#include "engine/CK2dEntity.h"
#include "engine/CKContext.h"
#include "engine/CKMaterial.h"
#include "engine/CKPathManager.h"
#include "engine/CKSound.h"
#include "engine/CKTexture.h"

#include "support/MediaFiles.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

using testing_support::TempFolder;

// Objects refer to one another by id: Mat takes texture 1 and Frame takes material 2. SetUp does
// not write missing.tga and gone.tga; the load has to go on without them rather than fail.
const char *kScene = R"({
  "format": "morvane-composition", "version": 1,
  "objects": [
    {"id": 1, "class": "Texture", "name": "Pic", "slots": ["pic.tga", "missing.tga"], "format": 7},
    {"id": 2, "class": "Material", "name": "Mat", "texture": 1, "diffuse": [1, 0.5, 0, 1],
     "alphaBlend": true, "srcBlend": 5, "dstBlend": 6, "twoSided": true},
    {"id": 3, "class": "Sprite", "name": "Back", "slots": ["pic.tga"], "rect": [10, 20, 110, 70],
     "z": -3, "background": true, "pickable": false, "visible": false},
    {"id": 4, "class": "2D Entity", "name": "Frame", "material": 2, "rect": [0, 0, 5, 5]},
    {"id": 5, "class": "Wave Sound", "name": "door", "file": "door.wav", "loop": true, "type": 2},
    {"id": 6, "class": "Texture", "name": "Gone", "slots": ["gone.tga"]}
  ]
})";

class RenderComposition : public testing::Test {
protected:
    void SetUp() override {
        const std::vector<std::uint32_t> pixels(4 * 2, 0xFF336699u);
        const auto tga = testing_support::EncodeTga(pixels, 4, 2);
        m_Folder.Write("pic.tga", std::string(tga.begin(), tga.end()));
        // At 22050 samples a second in one channel, 2205 samples last 0.1 second, the 100 ms that
        // GetSoundLength is compared with.
        const std::vector<std::int16_t> samples(2205, 100);
        const auto wav = testing_support::EncodeWav(samples, 22050, 1);
        m_Folder.Write("door.wav", std::string(wav.begin(), wav.end()));
        m_Context.GetPathManager()->AddPath(CK_BITMAP_PATH, m_Folder.Path().string());
        m_Context.GetPathManager()->AddPath(CK_SOUND_PATH, m_Folder.Path().string());
    }
    // cid has to be the id of class T: the lookup and the cast both go by it, and the compiler
    // cannot check that the two agree.
    template <class T> T *Find(const char *name, CK_CLASSID cid) {
        return CKCast<T>(m_Context.GetObjectByNameAndClass(name, cid), cid);
    }
    // Declared before the context and so destroyed after it: the media files last as long as the
    // objects that name them.
    TempFolder m_Folder;
    CKContext m_Context;
};

TEST_F(RenderComposition, LoadsMediaObjectsAndSavesThemBack) {
    std::vector<CKObject *> loaded;
    ASSERT_EQ(m_Context.LoadFromText(kScene, &loaded), CK_OK);
    auto *pic = Find<CKTexture>("Pic", CKCID_TEXTURE);
    ASSERT_NE(pic, nullptr);
    // The unreadable missing.tga still takes up slot 1, but its file name reads back as empty.
    EXPECT_EQ(pic->GetSlotCount(), 2);
    EXPECT_EQ(pic->GetWidth(), 4);
    EXPECT_EQ(pic->GetSlotFileName(1), "");
    EXPECT_EQ(pic->GetDesiredVideoFormat(), 7);
    // A picture the composition names but nobody can read: width -1.
    EXPECT_EQ(Find<CKTexture>("Gone", CKCID_TEXTURE)->GetWidth(), -1);
    auto *mat = Find<CKMaterial>("Mat", CKCID_MATERIAL);
    ASSERT_NE(mat, nullptr);
    EXPECT_EQ(mat->GetTexture(), pic);
    // The four numbers are red, green, blue and alpha, and GetRGBA packs them with alpha on top:
    // 0.5 * 255 = 127.5 becomes 0x80.
    EXPECT_EQ(mat->GetDiffuse().GetRGBA(), 0xFFFF8000u);
    EXPECT_TRUE(mat->IsTwoSided());
    auto *back = Find<CKSprite>("Back", CKCID_SPRITE);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetRect(), VxRect(10, 20, 110, 70));
    EXPECT_EQ(back->GetZOrder(), -3);
    EXPECT_TRUE(back->IsBackground());
    EXPECT_FALSE(back->IsPickable());
    EXPECT_FALSE(back->IsVisible());
    EXPECT_EQ(Find<CK2dEntity>("Frame", CKCID_2DENTITY)->GetMaterial(), mat);
    auto *door = Find<CKWaveSound>("door", CKCID_WAVESOUND);
    ASSERT_NE(door, nullptr);
    EXPECT_FLOAT_EQ(door->GetSoundLength(), 100.0f);
    EXPECT_TRUE(door->GetLoopMode());
    EXPECT_EQ(door->GetType(), kWaveSoundPoint);

    // The new context does not share the first one's search paths. Without both of them the
    // picture and the sound named in the text would not be found.
    const std::string text = m_Context.SaveToText(loaded);
    CKContext other;
    other.GetPathManager()->AddPath(CK_BITMAP_PATH, m_Folder.Path().string());
    other.GetPathManager()->AddPath(CK_SOUND_PATH, m_Folder.Path().string());
    ASSERT_EQ(other.LoadFromText(text), CK_OK) << text;
    auto *again = CKCast<CKSprite>(other.GetObjectByNameAndClass("Back", CKCID_SPRITE), CKCID_SPRITE);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetRect(), VxRect(10, 20, 110, 70));
    // The picture is 4 wide although the rectangle is 100 wide, so this shows that the file was
    // read again.
    EXPECT_EQ(again->GetWidth(), 4);
    auto *mat2 = CKCast<CKMaterial>(other.GetObjectByNameAndClass("Mat", CKCID_MATERIAL), CKCID_MATERIAL);
    ASSERT_NE(mat2, nullptr);
    ASSERT_NE(mat2->GetTexture(), nullptr);
    EXPECT_STREQ(mat2->GetTexture()->GetName(), "Pic");
    auto *door2 =
        CKCast<CKWaveSound>(other.GetObjectByNameAndClass("door", CKCID_WAVESOUND), CKCID_WAVESOUND);
    ASSERT_NE(door2, nullptr);
    EXPECT_FLOAT_EQ(door2->GetSoundLength(), 100.0f);
}

// Each text is valid JSON with one wrong field: a string for the slot list, a format of 3, a
// rectangle of two numbers, a texture id that leads to a material, a number as file name, or a
// value beyond the float range of about 3.4e38.
TEST_F(RenderComposition, BadFieldsRefuseTheFile) {
    const char *bad[] = {
        R"({"format": "morvane-composition", "version": 1, "objects": [
            {"id": 1, "class": "Texture", "slots": "pic.tga"}]})",
        R"({"format": "morvane-composition", "version": 1, "objects": [
            {"id": 1, "class": "Texture", "format": 3}]})",
        R"({"format": "morvane-composition", "version": 1, "objects": [
            {"id": 1, "class": "Sprite", "rect": [1, 2]}]})",
        R"({"format": "morvane-composition", "version": 1, "objects": [
            {"id": 1, "class": "Material", "texture": 2},
            {"id": 2, "class": "Material"}]})",
        R"({"format": "morvane-composition", "version": 1, "objects": [
            {"id": 1, "class": "Wave Sound", "file": 5}]})",
        // Numbers a float cannot hold would load as infinite and not save again.
        R"({"format": "morvane-composition", "version": 1, "objects": [
            {"id": 1, "class": "Camera", "zoom": 1e39}]})",
        R"({"format": "morvane-composition", "version": 1, "objects": [
            {"id": 1, "class": "Material", "diffuse": [1, 1, -1e300, 1]}]})",
        R"({"format": "morvane-composition", "version": 1, "objects": [
            {"id": 1, "class": "Mesh", "vertices": [0, 0, 0, 0, 1e39, 0, 1, 0, 0], "faces": [0, 1, 2]}]})",
        R"({"format": "morvane-composition", "version": 1, "objects": [
            {"id": 1, "class": "Mesh", "vertices": [0, 0, 0, 0, 1, 0, 1, 0, 0],
             "normals": [0, 1, 0, 0, -4e55, 0, 0, 1, 0], "faces": [0, 1, 2]}]})",
        R"({"format": "morvane-composition", "version": 1, "objects": [
            {"id": 1, "class": "Mesh", "vertices": [0, 0, 0, 0, 1, 0, 1, 0, 0],
             "uvs": [0, 0, 1e300, 0, 1, 1], "faces": [0, 1, 2]}]})",
    };
    for (const char *text : bad) {
        // One context takes text after text, so a refused load has to leave nothing behind. In the
        // material case object 2 is fine by itself, yet the count must still be 0.
        EXPECT_EQ(m_Context.LoadFromText(text), CKERR_INVALIDFILE) << text;
        EXPECT_EQ(m_Context.GetObjectCount(), 0) << text;
    }
}

} // namespace

#include "engine/CK3dEntity.h"
#include "engine/CKMesh.h"

namespace {

TEST_F(RenderComposition, MeshesAndTheirEntities) {
    const char *text = R"({"format": "morvane-composition", "version": 1, "objects": [
        {"id": 1, "class": "Material", "name": "m"},
        {"id": 2, "class": "Mesh", "name": "tri", "vertices": [0, 0, 0, 0, 1, 0, 1, 0, 0],
         "faces": [0, 1, 2], "material": 1},
        {"id": 3, "class": "3D Object", "name": "obj", "meshes": [2], "mesh": 2}]})";
    std::vector<CKObject *> loaded;
    ASSERT_EQ(m_Context.LoadFromText(text, &loaded), CK_OK);
    auto *obj = Find<CK3dObject>("obj", CKCID_3DOBJECT);
    ASSERT_NE(obj, nullptr);
    CKMesh *mesh = obj->GetCurrentMesh();
    ASSERT_NE(mesh, nullptr);
    // Mesh 2 appears both in the list and as the current mesh, yet it counts once.
    EXPECT_EQ(obj->GetMeshCount(), 1);
    EXPECT_EQ(mesh->GetFaceCount(), 1);
    EXPECT_EQ(mesh->GetFaceMaterial(0), Find<CKMaterial>("m", CKCID_MATERIAL));
    VxVector p;
    // Vertices are three floats each, so vertex 1 is numbers 3 to 5 of the list, counted from 0.
    ASSERT_TRUE(mesh->GetVertexPosition(1, &p));
    EXPECT_EQ(p, VxVector(0, 1, 0));

    CKContext other;
    ASSERT_EQ(other.LoadFromText(m_Context.SaveToText(loaded)), CK_OK);
    auto *again = CKCast<CK3dObject>(other.GetObjectByNameAndClass("obj", CKCID_3DOBJECT), CKCID_3DOBJECT);
    ASSERT_NE(again, nullptr);
    ASSERT_NE(again->GetCurrentMesh(), nullptr);
    EXPECT_EQ(again->GetCurrentMesh()->GetFaceCount(), 1);

    // In turn: a face that uses vertex 1 when three numbers make just vertex 0, a vertex list
    // whose length is not a multiple of 3, and a mesh id that leads to a material.
    const char *bad[] = {
        R"({"format": "morvane-composition", "version": 1, "objects": [
            {"id": 1, "class": "Mesh", "vertices": [0, 0, 0], "faces": [0, 0, 1]}]})",
        R"({"format": "morvane-composition", "version": 1, "objects": [
            {"id": 1, "class": "Mesh", "vertices": [0, 0]}]})",
        R"({"format": "morvane-composition", "version": 1, "objects": [
            {"id": 1, "class": "Material"}, {"id": 2, "class": "3D Object", "mesh": 1}]})",
    };
    for (const char *b : bad)
        EXPECT_EQ(other.LoadFromText(b), CKERR_INVALIDFILE) << b;
}

} // namespace
