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

class CKObject;

// Puts the destination where the composition refers to the source: object
// values of local parameters, scenes, groups, and through body parts, meshes,
// materials and first textures of the same names. Returns the number of
// references changed.
int ReplaceReferences(const CKBehaviorContext &behaviorContext, CKObject *source, CKObject *destination,
                      bool copyLocalMatrix);
int ReplaceReferences(CKContext *context, CKObject *source, CKObject *destination, bool copyLocalMatrix);
