#pragma once
// The pictures behind a scene, as the background layers take them. The
// framework's background cache keeps them and hands this source over as the
// library loads; without it there are no pictures.

class CKSprite;

class CBackgroundSource {
public:
    // The whole-scene picture of a scene state.
    virtual CKSprite *GetSceneSprite(int, int) { return nullptr; }
    // One layer of a scene state, its alpha from its mask picture.
    virtual CKSprite *LoadPanSpriteMask(int, int, int, bool) { return nullptr; }

protected:
    constexpr CBackgroundSource() = default;
    ~CBackgroundSource() = default;
};

// The background cache once handed over; before that, a source without pictures.
CBackgroundSource &GetBackgroundSource();
// Null goes back to the source without pictures.
void SetBackgroundSource(CBackgroundSource *source);
