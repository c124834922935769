#pragma once
// The body-id limit of the model code. Body ids index tables (the model's
// bodies, the scalings of a model), so an id read from a file or a script is
// checked against this limit before it may size or index one.

// The highest body id accepted anywhere in a model; id 0 is the root.
const int kKaMaxBodyId = 1000000;

// True when 0 <= id <= kKaMaxBodyId.
inline bool KaIsValidBodyId(long long id) { return id >= 0 && id <= kKaMaxBodyId; }
