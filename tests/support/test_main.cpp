/*
 * Runs the tests with the wiring check installed beforehand.
 */
#include <gtest/gtest.h>

#include "support/wiring_slips.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    TestSupport::InstallWiringSlipCheck();
    return RUN_ALL_TESTS();
}
