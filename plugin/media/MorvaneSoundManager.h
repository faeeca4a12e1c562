#pragma once
// Every game sound, music track, footstep and spoken line plays through here.

class CMorvaneSoundManager {
public:
    void Init();
    void Process();
    void OnCKReset();
    void PauseAll();
    void ResumeAll();
};

extern CMorvaneSoundManager g_SoundManager;
