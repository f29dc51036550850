// Measures a candidate against a baseline of the same run, so that a figure means the same on any
// machine, and prints one line for each figure.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace kd::bench {

template <typename Work>
double Seconds(Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The candidate's best time over the baseline's. They take turns, so that load hits both alike.
// Each should run for a millisecond or more.
template <typename Candidate, typename Baseline>
double BestRatio(Candidate&& candidate, Baseline&& baseline, int rounds = 25) {
  double bestCandidate = std::numeric_limits<double>::infinity();
  double bestBaseline = bestCandidate;
  for (int round = 0; round < rounds; ++round) {
    bestBaseline = std::min(bestBaseline, Seconds(baseline));
    bestCandidate = std::min(bestCandidate, Seconds(candidate));
  }
  return bestCandidate / bestBaseline;
}

// Keeps the compiler from dropping the work that filled `memory`.
inline void KeepResult(const void* memory) { asm volatile("" : : "r"(memory) : "memory"); }

class Report {
 public:
  void Figure(const std::string& name, double value, double limit) {
    const bool met = value <= limit;
    std::printf("%-56s %7.2f  limit %5.2f  %s\n", name.c_str(), value, limit, met ? "ok" : "OVER");
    std::fflush(stdout);
    allMet_ = allMet_ && met;
  }

  int ExitCode() const { return allMet_ ? EXIT_SUCCESS : EXIT_FAILURE; }

 private:
  bool allMet_ = true;
};

}  // namespace kd::bench
