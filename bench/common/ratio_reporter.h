// The console reporter of the benchmarks that keeps the items per second of each run, so that a program can
// print the ratio of a measurement to its reference at the end.
#pragma once
#include <benchmark/benchmark.h>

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
  std::map<std::string, double> rates;
};
