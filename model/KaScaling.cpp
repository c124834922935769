#include "model/KaScaling.h"

KaScaling::KaScaling() = default;

KaScaling::~KaScaling() = default;
