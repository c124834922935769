#pragma once
// Body-tree matching between two models, each with its mapping: whether the
// trees correspond body for body in rest orientation, in rest position where
// it matters, in motion (equal body maps) and in branching, and which body of
// the second model answers to each body of the first (a map of names). Beside
// it, two queries on a body tree and a mapping: whether anything below a body
// moves, and which bodies are the topmost moving ones.
//
// A body moves when the mapping has a body map for its id with an unlocked
// translation or rotation. Rotations and origins are compared element by
// element within 0.001, in double precision. Subtrees in which nothing moves
// match whatever their shape. The walks follow the children arrays and never
// enter a body twice. Nothing here reports on the message stack.

#include <map>

#include "base/KtList.h"
#include "base/KtStr.h"
#include "motion/KaUnlockedMapping.h"

class KaGenericBody;
class KaModel;

// Name of a body of the first model -> name of the matching body of the second.
using KaBodyNameMap = std::map<KtStr, KtStr>;

// The 3x3 rotation parts of the two local matrices agree within the tolerance.
bool KaSameRotation(const KaGenericBody& a, const KaGenericBody& b);
// The origins of the two local matrices agree within the tolerance.
bool KaSameOrigin(const KaGenericBody& a, const KaGenericBody& b);
// The mapping moves the body.
bool KaIsMovingBody(const KaGenericBody& body, const KaUnlockedMapping& mapping);
// Some descendant of the body (not the body itself) moves.
bool KaHasMovingDescendant(const KaGenericBody& body, const KaUnlockedMapping& mapping);
// Appends, below the body, each child that moves and, for a child that does
// not, the same walk below it: the topmost moving bodies, depth first.
void KaCollectMovingBodies(KtList<KaGenericBody*>& list, const KaGenericBody& body, const KaUnlockedMapping& mapping);
// True when the subtrees below a (first model) and b (second model) correspond;
// the pairs of every successful trial go into names. With translationsFree, a
// child whose body map in the first mapping holds an unlocked translation may
// sit at another rest position.
bool KaMatchBodyChildren(const KaGenericBody& a, const KaGenericBody& b, const KaUnlockedMapping& mappingA,
                         const KaUnlockedMapping& mappingB, KaBodyNameMap& names, bool translationsFree);
// True when the two models correspond from their roots (first table entries)
// down; on success *names (when given) is replaced by the map built.
bool KaMatchModelBodies(const KaModel& modelA, const KaUnlockedMapping& mappingA, const KaModel& modelB,
                        const KaUnlockedMapping& mappingB, KaBodyNameMap* names, bool translationsFree);
