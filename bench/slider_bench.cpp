// Builds slider groups of 1,000 and of 100,000 random slider names and prints
// the build time beside that of std::sort on the same names, then the speed of
// findSlider in lookups per second (every name once, in random order, plus as
// many absent names) beside std::unordered_map<std::string, int> on the same
// keys: best and median of interleaved rounds, and their ratio.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "graphics/KagSlider.h"

namespace {

const int kRounds = 7;

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Names like those of a face rig: a prefix, a part and a number.
std::vector<std::string> randomNames(int n, std::mt19937& rng) {
  static const char* prefixes[] = {"jaw", "lip", "brow", "cheek", "eye", "lid", "nose", "tongue"};
  std::uniform_int_distribution<int> pick(0, 7);
  std::uniform_int_distribution<int> number(0, 999999999);
  std::vector<std::string> names;
  names.reserve(size_t(n));
  for (int i = 0; i < n; ++i)
    names.push_back(std::string(prefixes[pick(rng)]) + "_" + (pick(rng) < 4 ? "L" : "R") + "_" +
                    std::to_string(number(rng)));
  return names;
}

void run(int n, std::mt19937& rng) {
  std::vector<std::string> names = randomNames(n, rng);
  KtDArray<KagSlider> sliders(n);
  for (int i = 0; i < n; ++i) {
    sliders[i].id = i;
    sliders[i].name = names[size_t(i)].c_str();
  }

  KagSliderGroup group;
  double t0 = now();
  group.setSliders(sliders);
  double build = now() - t0;

  std::vector<std::string> copy = names;
  t0 = now();
  std::sort(copy.begin(), copy.end(), [](const std::string& a, const std::string& b) {
    return std::strcmp(a.c_str(), b.c_str()) < 0;
  });
  double sorted = now() - t0;

  std::vector<KtStr> keys;
  for (const std::string& s : names) keys.push_back(s.c_str());
  for (const std::string& s : names) keys.push_back((s + "_absent").c_str());
  std::shuffle(keys.begin(), keys.end(), rng);
  std::vector<std::string> stdKeys;
  for (const KtStr& k : keys) stdKeys.push_back(k.chars());
  std::unordered_map<std::string, int> peer;
  for (int i = 0; i < n; ++i) peer.emplace(names[size_t(i)], i);

  // Interleaved rounds of every key once, findSlider then the peer.
  int passes = std::max(1, 2000000 / int(keys.size()));
  std::vector<double> ours, theirs;
  long found = 0, peerFound = 0;
  for (int r = 0; r < kRounds; ++r) {
    t0 = now();
    for (int p = 0; p < passes; ++p)
      for (const KtStr& k : keys) found += group.findSlider(k) >= 0;
    ours.push_back(double(passes) * double(keys.size()) / (now() - t0) / 1e6);
    t0 = now();
    for (int p = 0; p < passes; ++p)
      for (const std::string& k : stdKeys) peerFound += peer.find(k) != peer.end();
    theirs.push_back(double(passes) * double(keys.size()) / (now() - t0) / 1e6);
  }
  std::sort(ours.begin(), ours.end());
  std::sort(theirs.begin(), theirs.end());
  double oursBest = ours.back(), oursMedian = ours[ours.size() / 2];
  double theirsBest = theirs.back(), theirsMedian = theirs[theirs.size() / 2];
  std::printf("%7d sliders: group built in %8.3f ms (std::sort of the names %8.3f ms)\n", n, build * 1e3,
              sorted * 1e3);
  std::printf("         M lookups/s best / median: findSlider %6.2f / %6.2f, std::unordered_map %6.2f / %6.2f;"
              " ratio %4.2f / %4.2f (%ld, %ld found)\n",
              oursBest, oursMedian, theirsBest, theirsMedian, oursBest / theirsBest, oursMedian / theirsMedian, found,
              peerFound);
}

}  // namespace

int main() {
  std::mt19937 rng(29);
  run(1000, rng);
  run(100000, rng);
  return 0;
}
