#pragma once
// The render callbacks the boot installs on the player render context, and the
// interface resources that every screen shares.

#include "plugin/interface/DefaultFont.h"

class CKRenderContext;
class CMorvaneFont;

// Before the scene is drawn: the pan camera's offset.
void MorvanePreRenderCallback(CKRenderContext *context, void *argument);
// After the engine's sprites: the game's 2D layer is processed and drawn.
void MorvanePostSpriteCallback(CKRenderContext *context, void *argument);

// A veil of one colour over the whole view: alpha-blended with the factor as
// its opacity, or added with the colour scaled by the factor.
void DrawScreenOverlay(CKRenderContext *renderContext, float red, float green, float blue, float factor,
                       bool alphaBlend);

// The mouse cursor with its images, the game fonts and the tooltip text.
void InitInterfaceResources();
// The bitmap font "Font" with its pages, unless the interface has it.
void LoadGameFonts();
