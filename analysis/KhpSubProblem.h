#pragma once
// Body groups and sub-problems of the analysis. A root is a body whose parent
// is "ReferenceSystemZero"; a body group is the union of root subtrees that a
// shared system variable or an artificial marker pair across two subtrees ties
// together. Each group can be posed on its own, from a KhpSubProblem: copies of
// the problem definition, body definition and limits cut down to the group's
// bodies, markers and system variables and renumbered from 1.
// A body whose parent is neither "ReferenceSystemZero" nor a body of the
// definition hangs nowhere and so belongs to no group, nor do its markers.
// These functions report nothing themselves; the definition operations they
// call report through the message stack. Parent chains that loop are walked a
// bounded number of steps, and deep trees are walked without recursion.

#include "base/KtArray.h"
#include "base/KtStr.h"
#include "defs/KhBodyDef.h"
#include "defs/KhProbDef.h"
#include "defs/KhSysVarLimits.h"

// A problem definition with its body definition and limits, held by value.
// Members go in reverse: the limits first, the problem definition last.
struct KhpSubProblem {
  KhProbDef probDef;
  KhBodyDef bodyDef;
  KhSysVarLimits limits;
};

// lists gets one entry more than p has bodies: entry 0 the bodies whose parent
// is "ReferenceSystemZero", entry i + 1 the children of body i, by index into
// p's body array in array order. A parent name is looked up by binary search
// among the sorted names; a body whose parent is found nowhere is in no entry.
void KhpBuildChildLists(const KhProbDef& p, KtDArray<KtDArray<int>>& lists);

// The index into roots (body indices) of the root above the body named name,
// following parent names; -1 when a name on the way is no body, or after as
// many steps as p has bodies (a parent cycle).
int KhpRootOfBody(const KhProbDef& p, const KtDArray<int>& roots, const KtStr& name);

// Appends the names of the bodies below body (depth first, pre-order, children
// in list order); body -1 walks entry 0 of the lists.
void KhpAppendSubtreeNames(KtDArray<KtStr>& names, const KhProbDef& p, int body, const KtDArray<KtDArray<int>>& lists);

// Appends the system variable ids that body and the bodies below it use
// (KhPDDBodyMap::sysVarIds, body first, then its subtree in pre-order), each
// id once: ids already in the list are not appended again.
void KhpSubtreeSysVarIds(KtDArray<int>& ids, const KhProbDef& p, int body, const KtDArray<KtDArray<int>>& lists);

// The 1-based positions whose flag is 0, ascending.
KtDArray<int> KhpZeroFlagIds(const KtArray<int>& flags);

// The inverse of an old-id to new-id map (map[old - 1] = new, 0: removed): n
// entries, out[new - 1] = old, 0 where no old id maps. New ids outside 1 .. n
// are left out.
KtDArray<int> KhpInvertIdMap(const KtArray<int>& map, int n);

// Splits p into body groups, in ascending order of the largest root index of
// each group. Per group: names lists its roots in root order, each followed by
// its subtree; markerFlags has p.lastMarkerId() entries, 1 at id - 1 for each
// marker on a body of the group (an artificial pair goes with its first body,
// both of its ids); varFlags has p.lastSysVarId() entries, 1 at id - 1 for each
// system variable that a body of the group uses. The outputs are replaced.
void KhpFindBodyGroups(KtDArray<KtDArray<KtStr>>& names, KtDArray<KtDArray<int>>& markerFlags,
                       KtDArray<KtDArray<int>>& varFlags, const KhProbDef& p);

// Cuts the sub-problem of one group out of whole: copies with the group's
// markers only (renumbered from 1 in the order real, fix, double, artificial,
// a double marker's doubled number following; 0 when the doubled marker is
// not in the group), the group's bodies (body-definition bodies that the
// problem definition lacks stay), and the group's system variables
// (renumbered from 1; the limits follow). markerIds[k - 1] and sysVarIds[k - 1]
// get the whole problem's id of local marker and variable k.
void KhpExtractSubProblem(KhpSubProblem& sub, KtDArray<int>& markerIds, KtDArray<int>& sysVarIds,
                          const KhpSubProblem& whole, const KtDArray<KtStr>& names, const KtArray<int>& markerFlags,
                          const KtArray<int>& varFlags);
