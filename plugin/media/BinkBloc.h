#pragma once
// Videos played inside scenes and menus while the game runs. Each running
// video is a bloc, registered with g_BinkManager, which updates every bloc
// once per frame. Blocs hold the engine objects they make by handle: an
// engine reset may destroy them first.

#include "engine/CK2dEntity.h"
#include "engine/CKHandle.h"
#include "engine/CKTexture.h"
#include "video/Bink.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Bloc states; a play-once end and a failure are single bits.
inline constexpr int kBlocNotOpened = 0; // water blocs keep it while they play
inline constexpr int kBlocPlaying = 1;
inline constexpr int kBlocPlayOnceEnd = 2;
inline constexpr int kBlocFailed = 256;

class CBinkBloc {
public:
    CBinkBloc(std::string_view name, int x, int y, int zOrder, int frameRate);
    virtual ~CBinkBloc();
    CBinkBloc(const CBinkBloc &) = delete;
    CBinkBloc &operator=(const CBinkBloc &) = delete;

    virtual void Open(std::string_view name) = 0;
    // namingRules: the name is a bloc name ("AB3Fountain"); otherwise a path.
    virtual bool Load(bool namingRules) = 0;
    virtual void Close() = 0;
    virtual void Update() = 0;
    // Taken at the next update of an anim bloc.
    virtual void SetPosition(int x, int y);
    // Not applied once loaded.
    virtual void SetZOrder(int z);
    virtual int GetCurrentFrame();
    // -1 when no video is open.
    virtual int GetFrameCount();
    virtual void ForceUpdate();
    virtual const std::string &GetName();
    virtual int GetState();

    HBINK GetBink() const { return m_Bink; }
    float GetElapsed() const { return m_Elapsed; }
    int GetLastFrame() const { return m_LastFrame; }

protected:
    // Opens the video at the game path, from the game big file when one is
    // open (looked up by its file name) or else from disk. Reports with the
    // bloc's messages; false leaves the bloc failed.
    bool OpenVideo(const std::string &path, std::uint32_t memoryFlags, std::uint32_t diskFlags,
                   const char *notInBigFile, const char *shortRead, const char *openFailed);
    void CloseVideo();
    // The frame period in ms of the open video (at least 1).
    int FramePeriod() const;

    std::string m_Name;
    int m_X = 0;
    int m_Y = 0;
    int m_ZOrder = 0;
    int m_FrameRate = -1;
    float m_Elapsed = 0.0f;
    int m_LastFrame = 0;
    int m_CurrentFrame = 0;
    int m_FrameCount = 0;
    bool m_ForceUpdate = false;
    HBINK m_Bink = nullptr;
    int m_State = kBlocNotOpened;
    std::vector<std::uint8_t> m_FileData;
};

class CBinkAnimBloc : public CBinkBloc {
public:
    CBinkAnimBloc(std::string_view name, int x, int y, int frameRate, bool playOnce, bool backwards,
                  int zOrder, CKTexture *texture, bool followLayer, int layer);
    ~CBinkAnimBloc() override;

    void Open(std::string_view name) override;
    bool Load(bool namingRules) override;
    void Close() override;
    void Update() override;
    virtual void LoadBink(const std::string &path);
    // Copies the decoded frame into the system image of the sprite or the
    // texture; false when the video library left the frame out.
    virtual bool RefreshFrame();
    void SetVolume(float volume) { m_Volume = volume; }

    CKSprite *GetSprite() const { return m_Sprite; }
    std::uint32_t GetCopyFlags() const { return m_CopyFlags; }

private:
    void ApplyVolume();
    void SetUpSprite(const BinkSummary &summary);
    void ScreenPosition(float &x, float &y) const;
    void CopyFrame();

    bool m_Backwards = false;
    bool m_PlayOnce = false;
    bool m_FollowLayer = false;
    int m_Layer = 0;
    std::uint32_t m_CopyFlags = 0;
    CKHandle<CKTexture> m_Texture;
    CKHandle<CKSprite> m_Sprite;
    float m_Volume = 1.0f;
};

class CBinkWaterBloc : public CBinkBloc {
public:
    CBinkWaterBloc(std::string_view name, int x, int y, int zOrder, int frameRate);
    ~CBinkWaterBloc() override;

    void Open(std::string_view name) override;
    bool Load(bool namingRules) override;
    void Close() override;
    void Update() override;

    CKSprite *GetSprite(int index) const;
    int GetFrontIndex() const { return m_FrontIndex; }
    int GetFadeIndex() const { return m_FadeIndex; }
    int GetNextIndex() const { return m_NextIndex; }
    int GetDecodeStep() const { return m_DecodeStep; }

private:
    void LoadBink(std::string_view name);
    void DecodeStep();
    void CopyInto(CKSprite *sprite);
    void Switch();

    int m_FrontIndex = 0;
    int m_FadeIndex = 1;
    int m_NextIndex = 2;
    int m_DecodeStep = 0;
    CKHandle<CKSprite> m_Sprites[3];
};

// The screen pixel of a position in 800 x 600 units.
int BlocPixelX(int x);
int BlocPixelY(int y);
