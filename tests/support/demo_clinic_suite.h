#pragma once
#include "support/test_db.h"
#include <functional>
#include <gtest/gtest.h>

namespace testsupport {

// A suite of tests on one small demo clinic, loaded once for the suite (dated 2024-11-15) with
// what the suite adds to it; each suite (Suite, the deriving class) has a clinic of its own.
template <typename Suite> class DemoClinicSuite : public ::testing::Test {
protected:
    static void loadClinic(int seed, const std::function<void(testdb::ClinicDb&)>& add)
    {
        if (!testdb::serverAvailable())
            return;
        clinic = new testdb::ClinicDb;
        loaded = clinic->loadDemo(seed, QStringLiteral("2024-11-15"));
        if (loaded)
            add(*clinic);
    }
    static void TearDownTestSuite()
    {
        delete clinic;
        clinic = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(testdb::serverAvailable());
        ASSERT_TRUE(loaded) << "the demo clinic did not load";
    }

    static inline testdb::ClinicDb* clinic = nullptr;
    static inline bool loaded = false;
};

}   // namespace testsupport
