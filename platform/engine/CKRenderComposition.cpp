// How textures, materials, 2D entities, sprites and wave sounds are read from
// and written to compositions. Pictures and sounds are named by file and read
// through the path manager when the composition is resolved; a file that
// cannot be read leaves the object empty (a texture of width -1, a silent
// sound), as the game expects of a composition whose media are missing.

#include "engine/CK2dEntity.h"
#include "engine/CKComposition.h"
#include "engine/CKContext.h"
#include "engine/CKMaterial.h"
#include "engine/CKSound.h"
#include "engine/CKTexture.h"

#include <nlohmann/json.hpp>

namespace {

// Bounds the slot list before ResolveBitmapFields sizes a bitmap from it: 1024 entries pass, 1025
// are refused.
constexpr std::size_t kMaxSlots = 1024;

// Checks the fields and stores nothing; the values read go into locals and are dropped.
// ResolveBitmapFields later converts the same keys without testing their types, so whatever it
// reads must be checked here first.
bool LoadBitmapFields(const nlohmann::json &entry, CKCompositionReader &reader) {
    if (auto it = entry.find("slots"); it != entry.end()) {
        if (!it->is_array() || it->size() > kMaxSlots)
            return reader.Fail("\"slots\" must be a list of file names");
        // A null stands for an empty slot, which is how SaveBitmapFields writes a slot without a
        // file name.
        for (const auto &s : *it)
            if (!s.is_string() && !s.is_null())
                return reader.Fail("\"slots\" must be a list of file names");
    }
    // These starting values stand for absent keys and match the ones SaveBitmapFields leaves out.
    int format = kVideoFormatArgb8888, caching = CKBITMAP_PROCEDURAL;
    if (!reader.ReadInt(entry, "format", format) || !reader.ReadInt(entry, "caching", caching))
        return false;
    if (!VxIsSupportedFormat(format))
        return reader.Fail("unknown video format");
    return true;
}

// Needs an entry that LoadBitmapFields has accepted, since get<int>() throws on a value that is
// not a number. A key that is absent leaves the bitmap's current setting alone.
void ResolveBitmapFields(CKBitmapData &bitmap, const nlohmann::json &entry) {
    if (auto it = entry.find("format"); it != entry.end())
        bitmap.SetDesiredVideoFormat(it->get<int>());
    if (auto it = entry.find("slots"); it != entry.end()) {
        // Sized before the loop so that every slot number passed to LoadImage is within the count.
        bitmap.SetSlotCount(static_cast<int>(it->size()));
        int slot = 0;
        for (const auto &s : *it) {
            // The result of LoadImage is not looked at, so one picture that cannot be read does
            // not stop the others from loading.
            if (s.is_string())
                bitmap.LoadImage(s.get<std::string>(), slot);
            // Counts nulls as well, to keep positions: ["a.bmp", null, "b.bmp"] loads slots 0 and
            // 2 and leaves slot 1 without a picture.
            ++slot;
        }
    }
    if (auto it = entry.find("caching"); it != entry.end())
        bitmap.SetSystemCaching(it->get<int>());
}

// Writes what differs from the defaults, so a plain bitmap adds few keys. The file names are
// saved, not the pixels: changes made to a picture in memory are not kept.
void SaveBitmapFields(const CKBitmapData &bitmap, nlohmann::json &entry) {
    if (bitmap.GetSlotCount() > 0) {
        nlohmann::json slots = nlohmann::json::array();
        for (int i = 0; i < bitmap.GetSlotCount(); ++i) {
            const std::string file = bitmap.GetSlotFileName(i);
            // An empty name becomes null rather than being left out; otherwise later pictures
            // would move down a slot when read back.
            slots.push_back(file.empty() ? nlohmann::json() : nlohmann::json(file));
        }
        entry["slots"] = slots;
    }
    if (bitmap.GetDesiredVideoFormat() != kVideoFormatArgb8888)
        entry["format"] = bitmap.GetDesiredVideoFormat();
    if (bitmap.GetSystemCaching() != CKBITMAP_PROCEDURAL)
        entry["caching"] = bitmap.GetSystemCaching();
}

// The order r, g, b, a is the one ReadColor expects.
nlohmann::json ColorJson(const VxColor &c) {
    return {c.r, c.g, c.b, c.a};
}

// The array starts from the current colour, so an absent key keeps it. The colour is replaced only
// after the read succeeds.
bool ReadColor(const nlohmann::json &entry, const char *key, VxColor &color, CKCompositionReader &reader) {
    float v[4] = {color.r, color.g, color.b, color.a};
    if (!reader.ReadFloats(entry, key, v, 4))
        return false;
    color = VxColor(v[0], v[1], v[2], v[3]);
    return true;
}

// Edges, not a size: a 100 by 50 rectangle at (10, 20) is written as [10, 20, 110, 70].
// CK2dEntity::LoadData reads them in the same order.
nlohmann::json RectJson(const VxRect &r) {
    return {r.left, r.top, r.right, r.bottom};
}

} // namespace

// ---- Texture -------------------------------------------------------------------------

bool CKTexture::LoadData(const nlohmann::json &entry, CKCompositionReader &reader) {
    // Read through a local, so m_Mipmaps changes only when the whole entry is accepted. An absent
    // key turns mipmaps off rather than keeping the old value, which is why SaveData can leave the
    // key out when they are off.
    bool mipmaps = false;
    if (!CKBeObject::LoadData(entry, reader) || !LoadBitmapFields(entry, reader) ||
        !reader.ReadBool(entry, "mipmaps", mipmaps))
        return false;
    m_Mipmaps = mipmaps;
    return true;
}

void CKTexture::ResolveData(const nlohmann::json &entry, CKCompositionReader &reader) {
    CKBeObject::ResolveData(entry, reader);
    // The pictures are loaded at this stage; LoadData merely checked their names.
    ResolveBitmapFields(*this, entry);
}

void CKTexture::SaveData(nlohmann::json &entry, CKCompositionWriter &writer) const {
    CKBeObject::SaveData(entry, writer);
    SaveBitmapFields(*this, entry);
    if (m_Mipmaps)
        entry["mipmaps"] = true;
}

// ---- Material ------------------------------------------------------------------------

bool CKMaterial::LoadData(const nlohmann::json &entry, CKCompositionReader &reader) {
    if (!CKBeObject::LoadData(entry, reader))
        return false;
    // Reads straight into the members, whose present values serve as defaults for absent keys. The
    // chain stops at the first bad field, and the fields before it then already hold their new
    // values. A new field needs its line here and in SaveData under the same key.
    return ReadColor(entry, "diffuse", m_Diffuse, reader) && ReadColor(entry, "ambient", m_Ambient, reader) &&
           ReadColor(entry, "specular", m_Specular, reader) &&
           ReadColor(entry, "emissive", m_Emissive, reader) && reader.ReadFloat(entry, "power", m_Power) &&
           reader.ReadInt(entry, "textureBlend", m_TextureBlend) &&
           reader.ReadInt(entry, "minFilter", m_MinFilter) &&
           reader.ReadInt(entry, "magFilter", m_MagFilter) && reader.ReadInt(entry, "address", m_Address) &&
           reader.ReadBool(entry, "alphaBlend", m_AlphaBlend) &&
           reader.ReadInt(entry, "srcBlend", m_SrcBlend) && reader.ReadInt(entry, "dstBlend", m_DstBlend) &&
           reader.ReadBool(entry, "alphaTest", m_AlphaTest) &&
           reader.ReadInt(entry, "alphaFunc", m_AlphaFunc) && reader.ReadInt(entry, "alphaRef", m_AlphaRef) &&
           reader.ReadBool(entry, "zWrite", m_ZWrite) && reader.ReadInt(entry, "zFunc", m_ZFunc) &&
           reader.ReadBool(entry, "twoSided", m_TwoSided);
}

// Checks that the reference names a texture before ResolveData uses it. No "texture" key is valid
// and means an untextured material.
bool CKMaterial::CheckData(const nlohmann::json &entry, CKCompositionReader &reader) {
    if (!CKBeObject::CheckData(entry, reader))
        return false;
    if (auto it = entry.find("texture"); it != entry.end())
        return reader.CheckRef(*it, CKCID_TEXTURE, "texture");
    return true;
}

void CKMaterial::ResolveData(const nlohmann::json &entry, CKCompositionReader &reader) {
    CKBeObject::ResolveData(entry, reader);
    // With no key, SetTexture is not called and the material keeps the texture it has.
    if (auto it = entry.find("texture"); it != entry.end())
        SetTexture(CKCast<CKTexture>(reader.Resolve(*it), CKCID_TEXTURE));
}

// Unlike the bitmap fields, every plain setting is written even at its default, so a saved
// material does not depend on the defaults of the code that reads it. The texture goes out as a
// reference, and only when there is one.
void CKMaterial::SaveData(nlohmann::json &entry, CKCompositionWriter &writer) const {
    CKBeObject::SaveData(entry, writer);
    entry["diffuse"] = ColorJson(m_Diffuse);
    entry["ambient"] = ColorJson(m_Ambient);
    entry["specular"] = ColorJson(m_Specular);
    entry["emissive"] = ColorJson(m_Emissive);
    entry["power"] = m_Power;
    if (const CKTexture *t = GetTexture())
        entry["texture"] = writer.Ref(t);
    entry["textureBlend"] = m_TextureBlend;
    entry["minFilter"] = m_MinFilter;
    entry["magFilter"] = m_MagFilter;
    entry["address"] = m_Address;
    entry["alphaBlend"] = m_AlphaBlend;
    entry["srcBlend"] = m_SrcBlend;
    entry["dstBlend"] = m_DstBlend;
    entry["alphaTest"] = m_AlphaTest;
    entry["alphaFunc"] = m_AlphaFunc;
    entry["alphaRef"] = m_AlphaRef;
    entry["zWrite"] = m_ZWrite;
    entry["zFunc"] = m_ZFunc;
    entry["twoSided"] = m_TwoSided;
}

// ---- 2D entity -----------------------------------------------------------------------

bool CK2dEntity::LoadData(const nlohmann::json &entry, CKCompositionReader &reader) {
    if (!CKRenderObject::LoadData(entry, reader))
        return false;
    float rect[4] = {m_Rect.left, m_Rect.top, m_Rect.right, m_Rect.bottom};
    float source[4] = {0, 0, 0, 0};
    // Blending is packed as three numbers: on or off, source, destination. [1, 5, 6] turns it on
    // with source 5 and destination 6. The array starts from the current state, so an absent key
    // changes nothing.
    float blend[3] = {m_Blend ? 1.0f : 0.0f, float(m_SrcBlend), float(m_DstBlend)};
    // The order is on or off, reference, function. CKMaterial keeps the same settings under
    // separate keys, so the two forms are not interchangeable.
    float test[3] = {m_AlphaTest ? 1.0f : 0.0f, float(m_AlphaRef), float(m_AlphaFunc)};
    // Order, flags and filter go straight into the members; the rectangle, blending and alpha test
    // wait in locals until every read here has passed.
    if (!reader.ReadFloats(entry, "rect", rect, 4) || !reader.ReadFloats(entry, "blend", blend, 3) ||
        !reader.ReadFloats(entry, "alphaTest", test, 3) || !reader.ReadInt(entry, "z", m_ZOrder) ||
        !reader.ReadBool(entry, "pickable", m_Pickable) ||
        !reader.ReadBool(entry, "background", m_Background) ||
        !reader.ReadBool(entry, "clip", m_ClipToView) || !reader.ReadInt(entry, "filter", m_Filter))
        return false;
    // Asked for explicitly because the zeros in the local are no usable default: passing them on
    // would give an entity without a "source" key an empty source rectangle.
    if (entry.contains("source")) {
        if (!reader.ReadFloats(entry, "source", source, 4))
            return false;
        SetSourceRect(VxRect(source[0], source[1], source[2], source[3]));
    }
    m_Rect = VxRect(rect[0], rect[1], rect[2], rect[3]);
    // Any non-zero first number means on. The casts drop a fraction, so 5.9 becomes 5.
    SetBlending(blend[0] != 0.0f, static_cast<int>(blend[1]), static_cast<int>(blend[2]));
    SetAlphaTest(test[0] != 0.0f, static_cast<int>(test[1]), static_cast<int>(test[2]));
    return true;
}

bool CK2dEntity::CheckData(const nlohmann::json &entry, CKCompositionReader &reader) {
    if (!CKRenderObject::CheckData(entry, reader))
        return false;
    // An absent material is valid; a present one must refer to a material, which the cast in
    // ResolveData then relies on.
    if (auto it = entry.find("material"); it != entry.end())
        return reader.CheckRef(*it, CKCID_MATERIAL, "material");
    return true;
}

void CK2dEntity::ResolveData(const nlohmann::json &entry, CKCompositionReader &reader) {
    CKRenderObject::ResolveData(entry, reader);
    if (auto it = entry.find("material"); it != entry.end())
        SetMaterial(CKCast<CKMaterial>(reader.Resolve(*it), CKCID_MATERIAL));
}

void CK2dEntity::SaveData(nlohmann::json &entry, CKCompositionWriter &writer) const {
    CKRenderObject::SaveData(entry, writer);
    entry["rect"] = RectJson(m_Rect);
    // Written only when a source rectangle is set, so that reading back keeps the difference
    // between having none and having one.
    if (m_HasSource)
        entry["source"] = RectJson(m_Source);
    entry["z"] = m_ZOrder;
    entry["pickable"] = m_Pickable;
    entry["background"] = m_Background;
    entry["clip"] = m_ClipToView;
    // Whole numbers in the same order as LoadData unpacks them, with the flag as 1 or 0 because
    // the list is read as numbers, not booleans.
    entry["blend"] = {m_Blend ? 1 : 0, m_SrcBlend, m_DstBlend};
    entry["alphaTest"] = {m_AlphaTest ? 1 : 0, m_AlphaRef, m_AlphaFunc};
    entry["filter"] = m_Filter;
    if (const CKMaterial *m = GetMaterial())
        entry["material"] = writer.Ref(m);
}

// ---- Sprite --------------------------------------------------------------------------

bool CKSprite::LoadData(const nlohmann::json &entry, CKCompositionReader &reader) {
    // A sprite is both an entity and a bitmap, and both sets of keys share one entry. The picture
    // keys are checked only once the entity part has passed.
    return CK2dEntity::LoadData(entry, reader) && LoadBitmapFields(entry, reader);
}

void CKSprite::ResolveData(const nlohmann::json &entry, CKCompositionReader &reader) {
    CK2dEntity::ResolveData(entry, reader);
    // The stored rectangle wins over the picture's own size.
    const VxRect rect = m_Rect;
    // The rectangle is copied before this call and put back after it, so any change that loading
    // pictures makes to m_Rect does not last.
    ResolveBitmapFields(*this, entry);
    // Without a stored rectangle the sprite takes the picture's size: a 64 by 32 picture gives
    // SetSize(64, 32). The width test keeps a missing picture, whose width is -1, from giving a
    // negative size.
    if (entry.contains("rect"))
        m_Rect = rect;
    else if (GetWidth() > 0)
        SetSize(static_cast<float>(GetWidth()), static_cast<float>(GetHeight()));
}

// The entity part always writes "rect", so a saved sprite comes back with its stored size even if
// the picture file has since changed size.
void CKSprite::SaveData(nlohmann::json &entry, CKCompositionWriter &writer) const {
    CK2dEntity::SaveData(entry, writer);
    SaveBitmapFields(*this, entry);
}

// ---- Wave sound ----------------------------------------------------------------------

bool CKWaveSound::LoadData(const nlohmann::json &entry, CKCompositionReader &reader) {
    if (!CKSound::LoadData(entry, reader))
        return false;
    // These locals serve only to check the types; nothing is kept. ResolveData reads the entry
    // again and applies it, and its conversions would throw on a wrong type that was let through
    // here.
    std::string file;
    bool streamed = false, loop = false;
    int type = kWaveSoundBackground;
    float gain = 1.0f, pitch = 1.0f, pan = 0.0f;
    return reader.ReadString(entry, "file", file) && reader.ReadBool(entry, "streamed", streamed) &&
           reader.ReadBool(entry, "loop", loop) && reader.ReadInt(entry, "type", type) &&
           reader.ReadFloat(entry, "gain", gain) && reader.ReadFloat(entry, "pitch", pitch) &&
           reader.ReadFloat(entry, "pan", pan);
}

void CKWaveSound::ResolveData(const nlohmann::json &entry, CKCompositionReader &reader) {
    CKSound::ResolveData(entry, reader);
    // Gives the value under a key, or the fallback when it is absent. The fallback's type also
    // picks the conversion, so 1.0f reads a float and false a bool. The fallbacks repeat the
    // starting values in LoadData and should stay in step with them.
    auto get = [&](const char *key, auto fallback) {
        auto it = entry.find(key);
        return it == entry.end() ? fallback : it->get<decltype(fallback)>();
    };
    SetType(get("type", kWaveSoundBackground));
    SetLoopMode(get("loop", false));
    // Without a file no sound is created, but the other settings are still applied. "streamed"
    // matters only together with a file.
    if (auto it = entry.find("file"); it != entry.end())
        Create(get("streamed", false), it->get<std::string>());
    SetGain(get("gain", 1.0f));
    SetPitch(get("pitch", 1.0f));
    SetPan(get("pan", 0.0f));
}

// The file is left out when there is no name, so that ResolveData does not call Create with an
// empty one. The other settings are written even at their defaults.
void CKWaveSound::SaveData(nlohmann::json &entry, CKCompositionWriter &writer) const {
    CKSound::SaveData(entry, writer);
    if (!m_FileName.empty())
        entry["file"] = m_FileName;
    entry["streamed"] = m_Streamed;
    entry["loop"] = m_Loop;
    entry["type"] = m_Type;
    entry["gain"] = m_Gain;
    entry["pitch"] = m_Pitch;
    entry["pan"] = m_Pan;
}
