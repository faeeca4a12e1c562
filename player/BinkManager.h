#pragma once
// Full-screen cinematics: the player opens a video from "Video\", hides the
// scene, shows the video in a sprite and steps it one frame per main-loop
// pass while the engine context is paused, draws letterbox bars and the
// subtitles of "Data\subtitle.dat" over it, and puts everything back at the
// end. Engine objects are held by handle: the context may be cleared first.

#include "engine/CK2dEntity.h"
#include "engine/CK3dEntity.h"
#include "engine/CKBehavior.h"
#include "engine/CKHandle.h"
#include "engine/CKRenderContext.h"
#include "video/Bink.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CGameDll;
class CKContext;
class CPlayerEngine;
class CPlayerStringTable;

struct SubTitleEntry {
    std::string name;     // the cinematic's file name
    std::string stringId; // an id of the game string table
    std::int32_t firstFrame = 0;
    std::int32_t lastFrame = 0;
};

// The groups of a subtitle file read as the pattern "%s %s %d %d\n" reads
// them. Text fields hold at most kMaxSubTitleField characters: a group with a
// longer one is reported and left out. Reports go to the given function with
// the group's number.
inline constexpr std::size_t kMaxSubTitleField = 63;
std::vector<SubTitleEntry> ParseSubTitles(std::string_view text, void (*report)(int group));

class CBinkManager {
public:
    CBinkManager();
    ~CBinkManager();
    CBinkManager(const CBinkManager &) = delete;
    CBinkManager &operator=(const CBinkManager &) = delete;

    void SetDll(CGameDll *dll) { m_Dll = dll; }
    // The player's own string table, for the lines of the start-up
    // cinematics, which play before the plug-in has loaded its strings.
    void SetStartUpStrings(const CPlayerStringTable *strings) { m_StartUpStrings = strings; }
    void SetContext(CPlayerEngine *engine);
    // (Re)reads "Data\subtitle.dat" (at most 1 MiB of it).
    void InitSubTitles();
    // The string id of the line for the frame, with its frames; "" for none
    // (the frames are then left as they were).
    std::string GetSubTitle(std::string_view name, std::uint32_t frame, std::int32_t &first,
                            std::int32_t &last) const;
    const std::vector<SubTitleEntry> &GetSubTitles() const { return m_SubTitles; }

    // True when the video is open and ready; records the name either way.
    bool LoadBink(std::string_view name, float gain);
    // One step; 1 on the step that showed the last frame (already stopped).
    int PlayBink();
    void PauseBink(bool pause);
    void StopBink();
    // Closes the video only (the shut-down).
    void CloseBink();

    // The render callback's work: bars and the subtitle of the frame.
    void OnPostSpriteRender();
    void DrawRect(float x, float y, float width, float height, std::uint32_t color);

    bool IsPlaying() const { return m_Playing; }
    bool IsPaused() const { return m_Paused; }
    bool IsInScene() const { return m_InScene; }
    const std::string &CurrentName() const { return m_CurrentName; }
    HBINK GetBink() const { return m_Bink; }
    CKSprite *GetSprite() const { return m_Sprite; }
    int GetLeft() const { return m_Left; }
    int GetTop() const { return m_Top; }

private:
    CKContext *Context() const;
    CKRenderContext *RenderContext() const;
    void HideScene();
    std::string SubTitleText(const std::string &id) const;
    void SetUpSpecialCamera(const std::string &baseName);
    void CreateSprite();

    std::vector<SubTitleEntry> m_SubTitles;
    std::string m_CurrentName;
    HBINK m_Bink = nullptr;
    CGameDll *m_Dll = nullptr;
    const CPlayerStringTable *m_StartUpStrings = nullptr;
    CPlayerEngine *m_Engine = nullptr;
    bool m_Playing = false;
    bool m_Paused = false;
    std::uint32_t m_CopyFlags = 0;
    CKHandle<CKSprite> m_Sprite;
    int m_Left = 0;
    int m_Top = 0;
    bool m_InScene = false;
    int m_ClearFrames = 0;
    std::vector<CKHandle<CKRenderObject>> m_HiddenObjects;
    CKHandle<CKCamera> m_SavedCamera;
    CKHandle<CKCamera> m_SpecialCamera;
    CKHandle<CK3dEntity> m_SnowCone;
    CKHandle<CKBehavior> m_ParticleBehavior;
    bool m_CallbackRegistered = false;
};
