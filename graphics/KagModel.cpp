#include "graphics/KagModel.h"

#include "graphics/KagBody.h"

KagModel::KagModel() = default;

KagModel::~KagModel() { bodies_.deleteAll(); }
