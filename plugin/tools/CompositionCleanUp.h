#pragma once
// Clean-ups of a whole composition, run by the tools and before the game's
// scene compositions are saved.

class CKContext;
struct CKBehaviorContext;

// Particle-system behaviours get local parameter 16 set to 1; the targets of
// "ObjectParticleSystem" behaviours have their current mesh hidden.
void FixParticleSystems(const CKBehaviorContext &behaviorContext);
void FixParticleSystems(CKContext *context);

// Destroys the object animations that no keyed animation lists.
void DestroyUselessObjectAnimations(const CKBehaviorContext &behaviorContext);
void DestroyUselessObjectAnimations(CKContext *context);
