#pragma once
// A required reference left empty fails the test that hit it, unless the test expects it: a
// test of what the game does without a reference holds a WiringSlips for that stretch and can
// then check which fields were missed.
#include <string>
#include <vector>

namespace TestSupport {

class WiringSlips {
  public:
    WiringSlips();
    ~WiringSlips();
    WiringSlips(const WiringSlips&) = delete;
    WiringSlips& operator=(const WiringSlips&) = delete;

    // "owner.field" for every slip seen while this was held, in order.
    const std::vector<std::string>& Seen() const { return _seen; }
    bool Saw(const std::string& field) const;

  private:
    friend void ReportWiringSlip(const std::string& owner, const std::string& field);
    std::vector<std::string> _seen;
    std::vector<std::string> _fields;
    WiringSlips* _outer;
};

// Installed by the tests' main: records into the innermost WiringSlips, or fails the test.
void InstallWiringSlipCheck();

}  // namespace TestSupport
