// The encoder's measuring script answers for itself before it measures anything.

#include "venc_probe.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(MeasureEncoder, HelpTellsItsUsageAndDefaultsAndMeasuresNothing)
{
    struct Case {
        const char *args;
        int status;
    };
    // --help and -h exit with 0 and the argument "two" exits with 2. In every case the usage line
    // comes first with both defaults, and no "==" appears, since that would mark a measurement.
    // 2>&1 captures stderr too, and rfind at 0 tests for a prefix.
    for (const Case &c : {Case{"--help", 0}, Case{"-h", 0}, Case{"two", 2}}) {
        SCOPED_TRACE(c.args);
        int status = -1;
        const std::string out =
            probe_run(std::string(MEASURE_ENCODER) + " " + c.args + " 2>&1", &status);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(out.rfind("usage: tests/platform/mpi/measure-encoder [core] [build-dir]\n", 0),
                  0u)
            << out;
        EXPECT_NE(out.find("(default 2)"), std::string::npos) << out;
        EXPECT_NE(out.find("(default build)"), std::string::npos) << out;
        EXPECT_EQ(out.find("=="), std::string::npos) << "it measured:\n" << out;
    }
}

} // namespace
