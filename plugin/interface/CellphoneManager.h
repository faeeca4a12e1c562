#pragma once
// The mobile phone panel and the line it plays.

class CCellphoneManager {
public:
    void Init();
    void Process();
    void OnCKReset();
};

extern CCellphoneManager g_CellphoneManager;
