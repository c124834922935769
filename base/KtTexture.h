#pragma once
// KtTexture is the common interface of the system's textures: no data and no
// code of its own. The drawable textures (graphics/KgTexture.h) derive from it;
// deleting through it deletes the whole texture.

class KtTexture {
public:
  KtTexture() = default;
  KtTexture(const KtTexture&) = delete;
  KtTexture& operator=(const KtTexture&) = delete;
  virtual ~KtTexture() = default;
};
