#pragma once
// Helpers shared by the transform, body-map and mapping tests: lists and
// arrays from literals, body maps from an order and ids, frame values, the
// text of a printed object and of a list of codes or ids.
#include <initializer_list>
#include <sstream>
#include <string>

#include "modelfile/KaModel.h"
#include "motion/KaMotion.h"
#include "motion/KaUnlockedMapping.h"
#include "tests/motion/MotionTestSupport.h"

namespace mappingtest {

inline void fillList(KtList<int>& out, std::initializer_list<int> items) {
  for (int i : items) out.append(i);
}

template <class T>
KtDArray<T> arrayOf(std::initializer_list<T> items) {
  KtDArray<T> out;
  for (const T& i : items) out.append(i);
  return out;
}

// A complete body map from six codes (list order) and six ids indexed by code - 1.
inline KaUnlockedBodyMap bodyMap(int id, std::initializer_list<int> order, std::initializer_list<int> ids) {
  KtList<int> orderList, idList;
  fillList(orderList, order);
  fillList(idList, ids);
  return KaUnlockedBodyMap(id, orderList, idList);
}

// The canonical body map TX TY TZ RZ RY RX with the ids of codes 1-6.
inline KaUnlockedBodyMap bodyMap(int id, std::initializer_list<int> ids) {
  return bodyMap(id, {1, 2, 3, 6, 5, 4}, ids);
}

inline KaFrameValues values(std::initializer_list<float> items) {
  KaFrameValues out;
  for (float v : items) out.append(KaVar(v));
  return out;
}

// The numbers separated by blanks.
template <class Container>
std::string joined(const Container& items) {
  std::ostringstream s;
  bool first = true;
  for (const auto& i : items) {
    if (!first) s << ' ';
    first = false;
    s << i;
  }
  return s.str();
}

inline std::string joinedList(const KtList<int>& items) {
  std::ostringstream s;
  for (KtListReadCursor<int> c(&items); !c.atEnd(); c.next()) s << (s.tellp() > 0 ? " " : "") << c.item();
  return s.str();
}

// The codes of the body map's transforms in list order.
inline std::string codes(const KaUnlockedBodyMap& map) {
  std::ostringstream s;
  for (KtListReadCursor<KaUnlockedTransform*> c(&map.transforms()); !c.atEnd(); c.next())
    s << (s.tellp() > 0 ? " " : "") << KaTransformationCodeName(c.item()->transformationCode());
  return s.str();
}

template <class T>
std::string printed(const T& object) {
  std::ostringstream s;
  s << object;
  return s.str();
}

// A body of the model under the parent id, at rest at the origin relative to its parent.
inline KaBody* addBody(KaModel& model, int id, int parentId, const char* name, KtPoint origin = KtPoint()) {
  KtCoordSystem m;
  m.setOrigin(origin);
  return model.createBody(id, parentId, name, m);
}

// A root and bodies 1 to depth in one chain, each one unit along Y from its parent.
inline void addChain(KaModel& model, int depth) {
  model.addRootBody();
  for (int id = 1; id <= depth; ++id) addBody(model, id, id - 1, ("b" + std::to_string(id)).c_str(), KtPoint(0, 1, 0));
}

// A motion of frames with the ids, each holding the values.
inline KaMotion motionOf(std::initializer_list<std::pair<int, KaFrameValues>> frames) {
  KaMotion motion;
  for (const auto& f : frames) motion.appendFrame(KaFrame(f.first, f.second));
  return motion;
}

// Frames first..last whose single value is the id, without the skipped id.
inline KaMotion countingMotion(int first, int last, int skip = -1) {
  KaMotion m;
  for (int id = first; id <= last; ++id)
    if (id != skip) m.appendFrame(KaFrame(id, values({float(id)})));
  return m;
}

// "id:value" of every frame, by the first value.
inline std::string idValues(const KaMotion& m) {
  std::ostringstream s;
  for (int i = 0; i < m.frameCount(); ++i)
    s << (i ? " " : "") << m.frame(i)->id() << ":" << float(m.frame(i)->values()[0]);
  return s.str();
}

// A mapping of copies of the body maps, its number of system variables from their ids.
inline void addBodyMaps(KaUnlockedMapping& mapping, std::initializer_list<KaUnlockedBodyMap> maps) {
  for (const KaUnlockedBodyMap& m : maps) mapping.addBodyMapCopy(m);
}

}  // namespace mappingtest
