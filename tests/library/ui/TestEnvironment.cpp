// Every test of this binary keeps the user's settings and form placements in
// a temporary configuration folder, never in the real one.
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

class TempConfigEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        setenv("XDG_CONFIG_HOME", dir_.path().toLocal8Bit().constData(), 1);
    }

private:
    QTemporaryDir dir_;
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new TempConfigEnvironment);

} // namespace
