// The console reporter of the benchmarks that keeps the items per second of each run, so that a program can
// print the ratio of a measurement to its reference at the end.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter
{
public:
  void ReportRuns(const std::vector<Run>& runs) override
  {
    for (const Run& run : runs)
    {
      auto it = run.counters.find("items_per_second");
      if (it != run.counters.end())
        rates[run.benchmark_name()] = it->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // Prints what each run of measured and of reference took (ms per item) and their ratio, when both ran.
  void PrintTimeRatio(const char* what, const char* measured, const char* reference) const
  {
    auto a = rates.find(measured), b = rates.find(reference);
    if (a == rates.end() || b == rates.end() || !(a->second > 0.0) || !(b->second > 0.0))
      return;
    std::printf("%s: %.3f ms against %.3f ms, ratio %.2f\n", what, 1e3 / a->second, 1e3 / b->second,
                b->second / a->second);
  }
  std::map<std::string, double> rates;
};
