#pragma once
// The water ripple effect drawn over the background of some scenes.

class WaterEffect {
public:
    void Clear();
};

extern WaterEffect g_WaterEffect;
