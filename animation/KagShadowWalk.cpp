/*
 * Drives both shadow-volume passes over an animation tree. KagShadowUpdateForLight puts the light
 * into eye coordinates and runs an update walk; KagShadowDrawVolumes runs a drawing walk. The
 * walks descend animations and then bodies, stacking their matrices on the GL model-view matrix.
 * Whether a body gets KagShadowUpdateBody or KagShadowDrawGroups depends only on whether
 * params.light is set.
 */
#include "animation/KagShadowWalk.h"

#include "animation/KagAnim.h"
#include "graphics/KagBody.h"
#include "graphics/KagModel.h"
#include "graphics/KagShadow.h"
#include "graphics/KgGL.h"
#include "model/KaLight.h"

void KagShadowUpdateForLight(KagShadowParams& params, const KaLight& light) {
  const KaLightPosAttr* position = light.position();
  if (!position) return;
  KaLightPosAttr eye(position->x, position->y, position->z, position->w);
  if (!light.eyeCoordinates) {
    KtCoordSystem animationMatrix, modelView, m;
    if (params.animation) params.animation->getMatrix(animationMatrix);
    KgGetModelViewMatrix(modelView.m);
    KtCoordSystem::multiply(m, animationMatrix, modelView);
    const float in[4] = {position->x, position->y, position->z, position->w};
    float out[4];
    KtCoordSystem::transformVector4(out, in, m);
    eye.set(out);
  }
  // params.light points at the local eye position only for the walk below, and it is cleared
  // before eye goes out of scope.
  params.light = &eye;
  params.visibleVolumes = light.visibleShadowVolumes ? 1 : 0;
  if (const Ka_LightRGBAttr* diffuse = light.diffuse()) {
    params.colour[0] = diffuse->r;
    params.colour[1] = diffuse->g;
    params.colour[2] = diffuse->b;
  }
  if (params.animation) KagShadowWalkAnimation(*params.animation, params);
  params.light = nullptr;
}

void KagShadowDrawVolumes(KagShadowParams& params) {
  // A null light sends every body down the drawing branch.
  params.light = nullptr;
  if (params.animation) KagShadowWalkAnimation(*params.animation, params);
}

void KagShadowWalkAnimation(KagAnim& animation, KagShadowParams& params) {
  // Set per animation before its bodies are walked, so a child's value applies only to the child's
  // own bodies.
  params.skipLitFaces = animation.noShadows;
  KgPushMatrix();
  KtCoordSystem m;
  KgMultMatrixf(animation.composeMatrix(m).m);
  if (animation.model)
    if (KagBody* root = animation.model->body(0)) KagShadowWalkBody(animation, *root, params);
  for (KagAnim* child : animation.children)
    if (child) KagShadowWalkAnimation(*child, params);
  KgPopMatrix();
}

void KagShadowWalkBody(KagAnim& animation, KagBody& body, KagShadowParams& params) {
  KgPushMatrix();
  KtCoordSystem m;
  KgMultMatrixf(body.getMatrix(m).m);
  if (const KaFrame* frame = animation.currentFrameRecord(false))
    if (animation.bodyMatrix(m, body, frame)) KgMultMatrixf(m.m);
  if (body.shadowData && animation.bodyCastsShadow(body.id())) {
    if (params.light)
      KagShadowUpdateBody(*body.shadowData, params);
    else
      KagShadowDrawGroups(*body.shadowData, params);
  }
  for (int i = 0; i < body.childCount(); ++i)
    if (KagBody* child = body.child(i)) KagShadowWalkBody(animation, *child, params);
  KgPopMatrix();
}
