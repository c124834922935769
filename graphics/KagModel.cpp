#include "graphics/KagModel.h"

KagModel::KagModel() = default;

KagModel::~KagModel() = default;
