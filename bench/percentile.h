#pragma once
// The benchmarks' figures from their samples: one rule for a median or a
// tail, so that every program's "median" means the same.
#include <algorithm>
#include <cstddef>
#include <vector>

namespace bench {

// The sample at fraction `q` of the sorted samples (0: the least, 0.5: the
// median, 1: the most), by the nearest rank; 0 without samples.
inline double percentile(std::vector<double> values, double q) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto rank = static_cast<std::size_t>(q * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(rank, values.size() - 1)];
}

}  // namespace bench
