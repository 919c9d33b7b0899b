// The kernel tables of one path, and the inline access to the tables in use (an atomic load on
// every kernel call). Files compiled for an instruction set beyond the baseline (x86/*_avx2.cpp)
// must not include this header: its inline functions would be shared with the other files.
#pragma once
#include <atomic>

#include "dsp/dsp_path.h"
#include "dsp/idct_dsp.h"
#include "dsp/output_kernels.h"
#include "dsp/prediction_dsp.h"
#include "dsp/reduced_idct_dsp.h"
#include "dsp/scale_dsp.h"
#include "dsp/start_code_scan.h"

namespace framelift {

struct DspTables {
  IdctDsp idct;
  PredictionDsp prediction;
  BlockDsp block;
  ReducedIdctDsp reduced;
  ScaleDsp scale;
  const OutputKernels* output;
  FindStartCodeFn findStartCode;
  bool available;  // built into the library and run by this CPU
};

// The tables in use; null until SelectDspTables runs (dsp_dispatch.cpp).
extern std::atomic<const DspTables*> activeDspTables;

// Picks the fastest path the CPU runs (once per process), makes it the one in use unless a path
// was forced meanwhile, and returns the tables in use.
const DspTables& SelectDspTables();

// The tables of one path (not kBest), or null when the path is not available. For the tests that
// compare each fast kernel with its reference.
const DspTables* DspTablesFor(DspPath path);

inline const DspTables& ActiveDspTables() {
  const DspTables* tables = activeDspTables.load(std::memory_order_acquire);
  return tables != nullptr ? *tables : SelectDspTables();
}

inline const IdctDsp& GetIdctDsp() { return ActiveDspTables().idct; }
inline const PredictionDsp& GetPredictionDsp() { return ActiveDspTables().prediction; }
inline const BlockDsp& GetBlockDsp() { return ActiveDspTables().block; }
inline const ReducedIdctDsp& GetReducedIdctDsp() { return ActiveDspTables().reduced; }
inline const ScaleDsp& GetScaleDsp() { return ActiveDspTables().scale; }
inline const OutputKernels& ActiveOutputKernels() { return *ActiveDspTables().output; }

}  // namespace framelift
