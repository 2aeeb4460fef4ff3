/*
 * Sends each missing reference to the innermost live WiringSlips, or fails the test when there is
 * none. The objects form a stack linked through _outer.
 */
#include "support/wiring_slips.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/wiring.h"

namespace TestSupport {

namespace {
WiringSlips* g_innermost = nullptr;
}

WiringSlips::WiringSlips() : _outer(g_innermost) {
    g_innermost = this;
}
WiringSlips::~WiringSlips() {
    // Correct only if objects die in reverse order of creation, as nested scopes ensure.
    g_innermost = _outer;
}

// Compares the field name alone, whatever its owner.
bool WiringSlips::Saw(const std::string& field) const {
    return std::find(_fields.begin(), _fields.end(), field) != _fields.end();
}

void ReportWiringSlip(const std::string& owner, const std::string& field) {
    if (g_innermost) {
        g_innermost->_seen.push_back(owner + "." + field);
        g_innermost->_fields.push_back(field);
        return;
    }
    ADD_FAILURE() << "wiring slip: " << owner << "." << field << " cannot be null!";
}

void InstallWiringSlipCheck() {
    Platform::SetMissingReferenceHandler([](const std::string& owner, std::string_view field) {
        ReportWiringSlip(owner, std::string(field));
    });
}

}  // namespace TestSupport
