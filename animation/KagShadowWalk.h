#pragma once
// The shadow-volume passes over an animation tree. An update pass takes one
// light into every shadow-casting body's coordinates and classifies its shadow
// data (KagShadowUpdateBody); a drawing pass sends the volumes stored by the
// last update (KagShadowDrawGroups). Both walk params.animation, its model's
// bodies from body 0 down and then its child animations, multiplying the GL
// model-view matrix by each animation's and each body's matrices and the
// body's pose for the current frame; every push is popped again. A body that
// casts a shadow but has no shadow data is passed over; its children are
// still walked. The caller sets up stencil, depth and the switches of params.
// All of it needs a current GL context.

class KaLight;
class KagAnim;
class KagBody;
struct KagShadowParams;

// An update pass for the light: its position in eye coordinates is the stored
// one when the light says so, else its position × (the animation's matrix ×
// the current model-view matrix). The visible-volumes switch and the colour
// come from the light. A light without a position updates nothing.
// params.light is null again afterwards.
void KagShadowUpdateForLight(KagShadowParams& params, const KaLight& light);
// A drawing pass.
void KagShadowDrawVolumes(KagShadowParams& params);
void KagShadowWalkAnimation(KagAnim& animation, KagShadowParams& params);
void KagShadowWalkBody(KagAnim& animation, KagBody& body, KagShadowParams& params);
