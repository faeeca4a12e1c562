#pragma once
// A widget that shows a video ("Video\<name>.bik") as part of the interface
// drawing: its anim bloc plays in g_BinkManager, and Draw renders the bloc's
// sprite at once, at the widget's position when the bloc was made.

#include "plugin/interface/InterfaceObject.h"

#include <string>
#include <string_view>

class CBinkAnimBloc;

class CBinkObject : public CInterfaceObject {
public:
    // Longest video name a widget takes ("Video\" and ".bik" fill the rest
    // of the path's 64 places).
    static constexpr std::size_t kMaxVideoName = 53;

    explicit CBinkObject(const std::string &name);
    // Removes its bloc from the manager.
    ~CBinkObject() override;

    // Ignores the pointer: a video takes no input.
    int ProcessInput(CInterfaceInput *input) override;
    void Draw() override;

    // Names the video; playNow starts it at once. A widget that has its bloc
    // already only reports. A name that is too long or that leaves the
    // video folder is refused (reported; nothing plays).
    void SetBink(std::string_view name, bool loop, bool playNow);
    // Asks for playing; makes the bloc when there is none.
    void Play();

    // The running bloc, or null.
    CBinkAnimBloc *GetBloc() const;
    bool IsLooping() const { return m_Loop; }
    bool IsPlaying() const { return m_Playing; }
    const std::string &GetBinkPath() const { return m_BinkPath; }

private:
    void CreateBloc();
    void DropBloc();

    int m_Bloc = 0; // the bloc's id in g_BinkManager, 0 for none
    bool m_Loop = false;
    bool m_Playing = false;
    std::string m_BinkPath;
};
