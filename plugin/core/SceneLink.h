#pragma once
// The scene change as the parts below the framework see it. The framework's
// scene manager owns the scenes and hands this view over as the library loads;
// sounds, effects, characters and screens use it to hold still during a change
// and to put what they make into the scene being entered. Without it there is
// no scene: no change runs, nothing is added, no loading picture is drawn.

class CKObject;

class CSceneLink {
public:
    virtual bool IsChangingScene() const { return false; }
    // The scene entered is set up far enough for effects to work on it.
    virtual bool IsSceneReady() const { return true; }
    // Adds the object, with its dependencies, to the engine scene being entered.
    virtual void AddObjectToScene(CKObject *) {}
    // Steps the loading picture while a scene is being entered.
    virtual void UpdateLoadingScreen() {}

protected:
    constexpr CSceneLink() = default;
    ~CSceneLink() = default;
};

// The scene manager's view once handed over; before that, one without a scene.
CSceneLink &GetSceneLink();
// Null goes back to the view without a scene.
void SetSceneLink(CSceneLink *link);
