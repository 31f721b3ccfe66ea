// The physics settings against a settings file in a scratch folder.
#include "physics/ConfigPhysics.h"
#include "platform/Profile.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct ConfigPhysicsTest : ::testing::Test {
    fs::path root, previous;

    void SetUp() override
    {
        previous = fs::current_path();
        root = fs::temp_directory_path() / ("physics-config-" + std::to_string(::getpid()));
        fs::create_directories(root);
        fs::current_path(root);
        std::snprintf(IniBasePath, sizeof IniBasePath, "%s", (root / "KESTRIX.INI").c_str());
    }
    void TearDown() override
    {
        platform::ForgetPrivateProfiles();
        fs::current_path(previous);
        fs::remove_all(root);
        IniBasePath[0] = '\0';
    }
    // The file on disk once the kept settings are written.
    std::string File()
    {
        EXPECT_TRUE(SaveSettingsFiles());
        std::ifstream in(root / "KESTRIX.ini");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(ConfigPhysicsTest, DefaultsAndFixedGradesWithoutASection)
{
    CONFIG_PHYSICS config("Physics");
    const float friction[7] = {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f, FLT_MAX};
    const float bounce[7] = {0.0f, 0.166666f, 0.333333f, 0.5f, 0.666666f, 0.833333f, 1.0f};
    for (int grade = 0; grade < 7; ++grade) {
        EXPECT_FLOAT_EQ(config.friction[grade], friction[grade]) << grade;
        EXPECT_FLOAT_EQ(config.restitution[grade], bounce[grade]) << grade;
    }
}

TEST_F(ConfigPhysicsTest, DestructionWritesTheTenKeysBounceFirst)
{
    {
        CONFIG_PHYSICS config("Physics");
        config.friction[3] = 0.75f;
    }
    EXPECT_EQ(File(),
              "[Physics]\r\n"
              "COR_Low=0.166666\r\nCOR_MedLow=0.333333\r\nCOR_Med=0.500000\r\nCOR_MedHigh=0.666666\r\n"
              "COR_High=0.833333\r\nCOF_Low=0.200000\r\nCOF_MedLow=0.400000\r\nCOF_Med=0.750000\r\n"
              "COF_MedHigh=0.800000\r\nCOF_High=1.000000\r\n");
    // Read back by the next run; the fixed grades stay fixed.
    CONFIG_PHYSICS again("Physics");
    EXPECT_FLOAT_EQ(again.friction[3], 0.75f);
    EXPECT_FLOAT_EQ(again.friction[6], FLT_MAX);
}

} // namespace
