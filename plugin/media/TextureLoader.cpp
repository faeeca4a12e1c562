/*
 * Finds or loads pictures by name, trying ".tga" before ".jpg". TextureLoader returns an engine
 * texture shared by all users of the name and creates one only when no file-backed texture of that
 * name exists; ImageLoader fills a bitmap supplied by the caller. Both choose the video format
 * from the game's bit depth and change the caching when memory is low.
 */
#include "plugin/media/TextureLoader.h"

#include "plugin/core/Globals.h"
#include "plugin/media/TextureRules.h"
#include "shared/DebugLog.h"
#include "shared/GameOptions.h"

#include "engine/CKContext.h"
#include "engine/CKLevel.h"
#include "engine/CKTexture.h"

#include <string>

namespace {

constexpr int kSystemCachingDiscard = 2;

// A null previous starts the search, and a found texture continues it after that one. The context
// is used unchecked, so the caller must have tested it.
CKTexture *FindTexture(std::string_view name, CKTexture *previous) {
    return CKCast<CKTexture>(g_NemoContext->GetObjectByNameAndClass(name, CKCID_TEXTURE, previous),
                             CKCID_TEXTURE);
}

} // namespace

CKTexture *TextureLoader(std::string_view name, bool verbose) {
    if (!g_NemoContext) {
        return nullptr;
    }
    if (name.size() > kPictureNameMax) {
        Assert("TextureLoader: texture name too long (%.40s...)", std::string(name).c_str());
        return nullptr;
    }
    const std::string text(name);
    if (CKTexture *first = FindTexture(name, nullptr)) {
        // A width of -1 marks a texture without an image; the call gives up here instead of trying
        // the disk.
        if (first->GetWidth() == -1) {
            Assert("Crash: the texture '%s' could not be loaded and was inside the CMO", text.c_str());
            return nullptr;
        }
        // Any texture of the name that was loaded from a file is the shared
        // one; looking past the first keeps later calls from making another
        // copy each time.
        for (CKTexture *t = first; t; t = FindTexture(name, t)) {
            // Textures without a file name are passed over. If the loop finds no other, a new
            // texture is created below under the same name.
            if (!t->GetSlotFileName(0).empty()) {
                return t;
            }
        }
    }
    auto *texture = CKCast<CKTexture>(
        g_NemoContext->CreateObject(CKCID_TEXTURE, name, CK_OBJECTCREATION_DYNAMIC), CKCID_TEXTURE);
    if (!texture) {
        return nullptr;
    }
    if (!texture->LoadImage(text + ".tga", 0) && !texture->LoadImage(text + ".jpg", 0)) {
        if (verbose) {
            g_NemoContext->OutputToConsoleEx("TextureLoader() couldn't open texture file (%s)\n",
                                             text.c_str());
        }
        // The object was created before its file was tried, so a failure must remove it; otherwise
        // the next search for this name would find an empty texture.
        g_NemoContext->DestroyObject(texture);
        return nullptr;
    }
    texture->SetDesiredVideoFormat(TextureFormatForDepth(g_GameOptions.GetBitDepth()));
    texture->SystemToVideoMemory(g_NemoContext->GetPlayerRenderContext(), false);
    if (g_LowMemory) {
        texture->SetSystemCaching(kSystemCachingDiscard);
    }
    // Without a current level the texture is still returned, only not added to one.
    if (CKLevel *level = g_NemoContext->GetCurrentLevel()) {
        level->AddObject(texture);
    }
    return texture;
}

bool ImageLoader(CKBitmapData *sprite, std::string_view name) {
    if (!sprite) {
        return false;
    }
    const std::string text(name);
    if (name.size() > kPictureNameMax) {
        Assert("ImageLoader: Could not load image (%s)", text.c_str());
        return false;
    }
    sprite->SetDesiredVideoFormat(SpriteFormatForDepth(g_GameOptions.GetBitDepth()));
    bool fromJpg = false;
    if (!sprite->LoadImage(text + ".tga", 0)) {
        if (!sprite->LoadImage(text + ".jpg", 0)) {
            // Leaves the sprite with a 1 x 1 bitmap even though the call reports failure.
            sprite->Create(1, 1, 32, 0);
            Assert("ImageLoader: Could not load image (%s)", text.c_str());
            return false;
        }
        fromJpg = true;
    }
    // Scene backgrounds come as ".jpg" and are read again from their file
    // whenever needed: no caching decision for them.
    if (fromJpg && name.starts_with("sc")) {
        return true;
    }
    // Only here does the sprite go to video memory at once; otherwise that is left for later.
    if (g_LowMemory) {
        sprite->SetSystemCaching(kSystemCachingDiscard);
        sprite->SystemToVideoMemory(g_NemoContext ? g_NemoContext->GetPlayerRenderContext() : nullptr, false);
    }
    return true;
}
