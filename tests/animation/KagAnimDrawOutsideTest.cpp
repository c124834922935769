// An animation driven the way a program outside the library drives it: a
// two-body model read from a file, posed by a motion through a mapping, drawn
// into a 200 × 200 viewport under an orthographic ±10 projection, and picked.
// Every picture is compared pixel by pixel with the bodies' squares projected
// here from the motion's values; pixels within 1.5 pixels of an edge are not
// compared. This program runs on its own Xvfb.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "animation/KagAnim.h"
#include "graphics/KagModel.h"
#include "graphics/KagPicker.h"
#include "motion/KaBodyPose.h"
#include "motion/KaFrame.h"
#include "motion/KaMotion.h"
#include "motion/KaUnlockedBodyMap.h"
#include "motion/KaUnlockedMapping.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/TestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

const int kSize = 200;
const float kHalf = 10.0f;
const uint32_t kRed = 0x0000FF, kBlue = 0xFF0000, kGreen = 0x00FF00, kYellow = 0x00FFFF, kWhite = 0xFFFFFF;

// A drawable that notes the saveMatrix of every draw.
struct Recorder : KagDrawable {
  explicit Recorder(const char* n, std::vector<std::string>* log) : log(log) { name = n; }
  void draw(bool saveMatrix) override { log->push_back(std::string(name.chars()) + (saveMatrix ? "+" : "-")); }
  std::vector<std::string>* log;
};

struct Point {
  float x, y;
};

// The corners of a square of half side h in body space, carried to window pixels by m.
std::vector<Point> project(const KtCoordSystem& m, float h) {
  std::vector<Point> out;
  for (auto [x, y] : std::vector<std::pair<float, float>>{{-h, -h}, {h, -h}, {h, h}, {-h, h}}) {
    KtPoint p;
    KtCoordSystem::transformPoint(p, KtPoint(x, y, 0), m);
    out.push_back({(p.x + kHalf) / (2 * kHalf) * kSize, (p.y + kHalf) / (2 * kHalf) * kSize});
  }
  return out;
}

// Signed distances of q to the edges of a convex polygon (positive inside for
// either winding); inside when all share a sign.
bool inside(const std::vector<Point>& poly, Point q, float& nearest) {
  nearest = 1e9f;
  int positive = 0, negative = 0;
  for (size_t i = 0; i < poly.size(); ++i) {
    Point a = poly[i], b = poly[(i + 1) % poly.size()];
    float ex = b.x - a.x, ey = b.y - a.y;
    float len = std::sqrt(ex * ex + ey * ey);
    float d = (ex * (q.y - a.y) - ey * (q.x - a.x)) / len;
    // Distance to the segment, for the edge band.
    float t = std::clamp(((q.x - a.x) * ex + (q.y - a.y) * ey) / (len * len), 0.0f, 1.0f);
    float dx = a.x + t * ex - q.x, dy = a.y + t * ey - q.y;
    nearest = std::min(nearest, std::sqrt(dx * dx + dy * dy));
    (d >= 0 ? positive : negative)++;
  }
  return positive == 0 || negative == 0;
}

class KagAnimOutside : public ::testing::Test {
protected:
  void SetUp() override {
    model.load(testsupport::fixturePath("animation", "two_bodies_draw_v2.mdl").c_str());
    ASSERT_EQ(testsupport::takeMessages(), "");
    ASSERT_NE(model.body(2), nullptr);
    auto* arm = new KaUnlockedBodyMap(1);
    arm->appendTransform(1, 1);  // TX
    arm->appendTransform(2, 2);  // TY
    arm->appendTransform(6, 3);  // RZ
    mapping.addBodyMap(arm);
    auto* hand = new KaUnlockedBodyMap(2);
    hand->appendTransform(6, 4);  // RZ
    mapping.addBodyMap(hand);
    const float values[3][4] = {{0, 0, 0, 0}, {2, 1, 0.5f, 0.8f}, {-3, -2, -0.7f, 1.2f}};
    const int ids[3] = {1, 2, 4};
    for (int k = 0; k < 3; ++k) {
      KaFrame f(ids[k], 4);
      for (int v = 0; v < 4; ++v) f.values()[v].value = values[k][v];
      motion.appendFrame(f);
    }
    anim = new KagAnim(&model, &mapping, &motion, nullptr);
    anim->setMotion(&motion);
  }
  void TearDown() override { delete anim; }

  // Viewport, projection and an empty black picture.
  void startPicture() {
    glViewport(0, 0, kSize, kSize);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-kHalf, kHalf, -kHalf, kHalf, -kHalf, kHalf);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    projection = testgl::getFloats(GL_PROJECTION_MATRIX, 16);
  }

  // The model-view stack and the projection are as startPicture left them.
  void expectStacksKept(const char* what) {
    EXPECT_EQ(testgl::getFloats(GL_MODELVIEW_STACK_DEPTH, 1)[0], 1.0f) << what;
    EXPECT_EQ(testgl::getFloats(GL_PROJECTION_MATRIX, 16), projection) << what;
  }

  std::vector<uint32_t> readPicture() {
    glFinish();
    std::vector<uint32_t> pixels(kSize * kSize);
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
  }

  // The world matrix of a body at the frame: its motion transform and local
  // matrix, then its parent's, then the animation's matrix.
  KtCoordSystem world(int id, const KaFrame& f) {
    KtCoordSystem m, step, local;
    for (int b = id; b > 0; b = b == 2 ? 1 : 0) {
      KaBodyCoordSystem(step, f.values(), KaReadOnlyBodyMapWrapper(mapping.bodyMap(b)));
      local = KtCoordSystem::identity;
      if (b == 2) local.setOrigin(KtPoint(5, 0, 0));
      step *= local;
      m *= step;
    }
    m *= anim->matrix;
    return m;
  }

  // Draws and compares with the projected squares: hand over arm, the arm in
  // armColour and the hand in handColour, the hand left out when hidden; an
  // empty picture for a null frame. "" when they agree.
  std::string drawAndCompare(const KaFrame* f, uint32_t armColour = kRed, uint32_t handColour = kBlue,
                             bool handShown = true) {
    startPicture();
    anim->draw(true);
    expectStacksKept("draw");
    std::vector<uint32_t> pixels = readPicture();
    std::vector<Point> arm, hand;
    if (f) {
      arm = project(world(1, *f), 2);
      hand = project(world(2, *f), 1);
    }
    int compared = 0;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        Point q{x + 0.5f, y + 0.5f};
        uint32_t expected = 0;
        float dArm = 1e9f, dHand = 1e9f;
        if (f && inside(arm, q, dArm)) expected = armColour;
        if (f && handShown && inside(hand, q, dHand)) expected = handColour;
        if (dArm < 1.5f || (handShown && dHand < 1.5f)) continue;
        ++compared;
        uint32_t got = pixels[size_t(y * kSize + x)] & 0xFFFFFF;
        if (got != expected) {
          std::ostringstream s;
          s << "pixel " << x << "," << y << ": " << std::hex << got << " instead of " << expected;
          return s.str();
        }
      }
    EXPECT_GT(compared, kSize * kSize / 2);
    return "";
  }

  // The window pixel where a body point lands at the frame.
  Point pixelOf(int id, const KaFrame& f, float x, float y) {
    KtPoint p;
    KtCoordSystem::transformPoint(p, KtPoint(x, y, 0), world(id, f));
    return {(p.x + kHalf) / (2 * kHalf) * kSize, (p.y + kHalf) / (2 * kHalf) * kSize};
  }

  // The colours around a pixel of the last picture.
  bool colourNear(const std::vector<uint32_t>& pixels, Point at, uint32_t rgb) {
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx) {
        int x = int(at.x) + dx, y = int(at.y) + dy;
        if (x >= 0 && y >= 0 && x < kSize && y < kSize && (pixels[size_t(y * kSize + x)] & 0xFFFFFF) == rgb)
          return true;
      }
    return false;
  }

  int countColour(const std::vector<uint32_t>& pixels, uint32_t rgb) {
    return int(std::count_if(pixels.begin(), pixels.end(), [rgb](uint32_t p) { return (p & 0xFFFFFF) == rgb; }));
  }

  // Picks at a pixel; the hits.
  KtArray<KagPickAnimBody> pick(Point at) {
    startPicture();
    KagPicker& picker = KagPicker::instance();
    picker.beginPick(at.x, at.y);
    anim->draw(true);
    picker.endPick();
    expectStacksKept("pick");
    return picker.hits();
  }

  const KaFrame& frame(int index) { return *motion.frame(index); }

  KagModel model;
  KaUnlockedMapping mapping;
  KaMotion motion;
  KagAnim* anim = nullptr;
  std::vector<float> projection;
};

TEST_F(KagAnimOutside, FramesMatchTheProjectedBodies) {
  ZTCL_REQUIRE_GL();
  anim->compileMaterials(false);
  const int frames[3] = {1, 2, 4};
  for (int k = 0; k < 3; ++k) {
    anim->setFrame(frames[k]);
    EXPECT_EQ(drawAndCompare(&frame(k)), "") << "frame " << frames[k];
  }
  anim->setFrame(3);
  EXPECT_EQ(drawAndCompare(nullptr), "") << "frame 3 has no data";
  anim->frameFallback = 1;
  EXPECT_EQ(drawAndCompare(&frame(1)), "") << "frame 3 falls back to 2";
  anim->frameFallback = 0;

  anim->setFrame(2);
  anim->matrix.rotateZ(0.4f);
  anim->matrix.setOrigin(KtPoint(-1.5f, 2, 0));
  EXPECT_EQ(drawAndCompare(&frame(1)), "") << "moved matrix";
  anim->matrix = KtCoordSystem::identity;

  anim->hideBody(2);
  EXPECT_EQ(drawAndCompare(&frame(1), kRed, kBlue, false), "") << "hidden body 2";
  anim->showBody(2);
  EXPECT_EQ(drawAndCompare(&frame(1)), "") << "shown again";
  anim->releaseMaterials(false);
}

TEST_F(KagAnimOutside, OverrideColourAndSelectionBoxes) {
  ZTCL_REQUIRE_GL();
  anim->compileMaterials(false);
  anim->setFrame(2);
  anim->drawAttr.overrideColor.set(0xFF00FF00);
  EXPECT_EQ(drawAndCompare(&frame(1), kGreen, kGreen), "") << "override colour";
  anim->drawAttr.overrideColor.unset();
  EXPECT_EQ(drawAndCompare(&frame(1)), "") << "override colour unset";

  // The box's top edge, half a unit beyond the body's bounds.
  Point edge = pixelOf(1, frame(1), 0, 2.5f);
  struct Case {
    bool selected;
    int current;             // the current body's id, -1 for none
    uint32_t colour, other;  // colour 0: no box
  } cases[] = {{true, 1, kYellow, kWhite}, {true, -1, kWhite, kYellow}, {true, 2, kWhite, kYellow},
               {false, 1, 0, 0},          {false, -1, 0, 0}};
  for (const Case& c : cases) {
    if (c.selected)
      anim->selectBody(1);
    else
      anim->deselectBody(1);
    if (c.current < 0)
      anim->clearCurrentBody();
    else
      anim->setCurrentBody(c.current);
    startPicture();
    anim->draw(true);
    std::vector<uint32_t> pixels = readPicture();
    std::string what = "selected " + std::to_string(c.selected) + " current " + std::to_string(c.current);
    if (c.colour) {
      EXPECT_TRUE(colourNear(pixels, edge, c.colour)) << what;
      EXPECT_EQ(countColour(pixels, c.other), 0) << what;
    } else {
      EXPECT_EQ(countColour(pixels, kYellow) + countColour(pixels, kWhite), 0) << what;
    }
  }
  anim->releaseMaterials(false);
}

TEST_F(KagAnimOutside, PicksTheBodyUnderThePoint) {
  ZTCL_REQUIRE_GL();
  anim->compileMaterials(false);
  anim->setFrame(2);
  KagPicker& picker = KagPicker::instance();
  Point centre = pixelOf(1, frame(1), 0, 0);
  KtArray<KagPickAnimBody> hits = pick(centre);
  ASSERT_EQ(hits.count(), 1);
  EXPECT_EQ(hits[0].body, model.body(1));
  EXPECT_EQ(hits[0].owner, anim);
  EXPECT_NEAR(hits[0].depth, 0.5f, 0.01f);
  EXPECT_EQ(picker.currentOwner(), nullptr);
  int used = picker.usedCount();
  EXPECT_GT(used, 0);
  EXPECT_EQ(pick(centre).count(), 1);
  EXPECT_EQ(picker.usedCount(), used) << "a second pick reuses the records";

  EXPECT_EQ(pick(Point{3, kSize - 3}).count(), 0) << "empty space";

  anim->pickable = 0;
  EXPECT_EQ(pick(centre).count(), 0) << "not pickable";
  EXPECT_EQ(drawAndCompare(&frame(1)), "") << "not pickable, still drawn";
  anim->releaseMaterials(false);
}

TEST_F(KagAnimOutside, AttachedDrawablesAndTheirList) {
  ZTCL_REQUIRE_GL();
  std::vector<std::string> log;
  Recorder a("A", &log), b("B", &log), c("C", &log);
  std::ostringstream empty;
  anim->printDrawables(empty);
  EXPECT_EQ(empty.str(), "  There are no drawables on this animation.\n");
  anim->attachDrawable(&a);
  anim->attachDrawable(&b);
  anim->attachDrawable(&c);
  std::ostringstream listed;
  anim->printDrawables(listed);
  EXPECT_EQ(listed.str(), "  The list of drawables on this animation are:\n    A\n    B\n    C\n");

  anim->setFrame(1);
  startPicture();
  anim->draw(true);
  EXPECT_EQ(log, (std::vector<std::string>{"A+", "B+", "C-"}));
  log.clear();
  anim->setFrame(-1);
  EXPECT_EQ(drawAndCompare(nullptr), "") << "no model at frame -1";
  EXPECT_EQ(log, (std::vector<std::string>{"A+", "B+", "C-"}));
  for (KagDrawable* d : {&a, &b, &c}) EXPECT_EQ(anim->detachDrawable(d), d);
}

TEST_F(KagAnimOutside, MaterialAlphaWithTheListsReleased) {
  ZTCL_REQUIRE_GL();
  anim->compileMaterials(false);
  anim->releaseMaterials(false);
  EXPECT_TRUE(anim->setMaterialAlpha(0, false, 0.5f));
  EXPECT_FALSE(anim->setMaterialAlpha(0, false, 0.5f));
  EXPECT_TRUE(anim->clearMaterialAlpha(0, false));
  EXPECT_FALSE(anim->clearMaterialAlpha(0, false));
}

}  // namespace

}  // namespace ZTCL_TEST_FILE_ID
