#include "files/BuildInfo.h"

#include <gtest/gtest.h>

#include <string_view>

// The build's version is the one every text of the product shows (log header, load records, the
// about text, the plug-in's metadata), and the build number defaults to the shipped one.
TEST(BuildInfo, CarriesTheProductsVersionAndBuildNumber)
{
    EXPECT_EQ(std::string_view(mvs::buildInfo::version), "1.1.0");
    EXPECT_EQ(std::string_view(mvs::buildInfo::buildNumber), "40");
}
