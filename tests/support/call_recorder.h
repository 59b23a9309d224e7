#pragma once

// Records what the runtime does, for tests that count calls or check their order.

#include <algorithm>
#include <vector>

#include "forms/runtime.h"

namespace quastrum::testing {

class CallRecorder : public forms::RuntimeObserver {
 public:
  void onCall(const forms::CallRecord& record) override { calls.push_back(record); }

  long count(forms::Call call) const {
    return std::count_if(calls.begin(), calls.end(), [&](const auto& record) { return record.call == call; });
  }

  std::vector<forms::CallRecord> calls;
};

}  // namespace quastrum::testing
