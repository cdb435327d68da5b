// Times one editing step on a fresh copy of an object per iteration, or the clone of that copy that serves as its
// reference. Copies are made, undone and freed outside the timing, and a first step runs untimed, so that each
// kind is timed with the memory its own earlier steps left behind: the first touch of fresh memory costs ten times
// a later one on this machine, and one such step would otherwise be timed alone.
#pragma once
#include <benchmark/benchmark.h>

#include <functional>

#include "api.h"

using FreshCopyStep = std::function<void(BaseDocument*, BaseObject*)>;

// step(doc, copy) edits the copy with its undo step (undone untimed afterwards); a null step clones the copy.
inline void TimeStepsOnFreshCopies(benchmark::State& state, BaseDocument* doc, const BaseObject* source,
                                   const FreshCopyStep& step)
{
  auto once = [&](bool timed) {
    BaseObject* copy = static_cast<BaseObject*>(source->GetClone());
    doc->InsertObject(copy, nullptr, nullptr);
    if (timed)
      state.ResumeTiming();
    if (step)
      step(doc, copy);
    else
    {
      BaseObject* again = static_cast<BaseObject*>(copy->GetClone());
      benchmark::DoNotOptimize(again);
      BaseObject::Free(again);
    }
    if (timed)
      state.PauseTiming();
    if (step)
      doc->DoUndo(); // keeps the undo stack from growing with every run
    BaseObject::Free(copy);
  };
  once(false);
  for (auto _ : state)
  {
    state.PauseTiming();
    once(true);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations());
}
