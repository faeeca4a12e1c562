#pragma once
// Objects that the scene fog must not touch: fog is switched off while each
// of them is drawn. Objects carrying the attribute "ExcludeFromFog2" (the
// background and overlay sprites among them) and the targets of the
// ExcludeFogRender blocks get the pair of callbacks below.

class CKBeObject;
class CKRenderContext;
class CKRenderObject;

// Pre-render: saves the fog state and switches fog off. Post-render: puts
// the saved state back. One object may be drawn inside another's callbacks:
// only the outermost pair saves and restores, so fog comes back when the
// outermost object is done. A post-render call without its pre-render call
// leaves fog alone. Both answer true.
bool FogOffPreRender(CKRenderContext *renderContext, CKRenderObject *object, void *argument);
bool FogRestorePostRender(CKRenderContext *renderContext, CKRenderObject *object, void *argument);

// Adds the pair to an object (permanent, no argument), or takes it away.
void SetFogExcluded(CKRenderObject *object, bool excluded);

// Runs when the attribute is set on or removed from an object.
void ExcludeFromFog2AttributeCallback(int type, bool set, CKBeObject *object, void *argument);

// Forgets a fog state saved by a drawing that never finished.
void ResetFogExclusion();
