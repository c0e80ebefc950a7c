#include "platform/os/removable_media.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

// A directory configured as a disc comes and goes with the directory itself, while the mount
// table is read only when the kernel reports a change.
TEST(SystemRemovableMedia, ConfiguredDirectoryArrivesAndLeaves) {
    TempDir temp;
    const std::string disc = temp.MakeDir("disc1");
    const std::string setting = "DEMO_CD1=" + disc;
    ::setenv("TQ5_DISCS", setting.c_str(), 1);
    auto media = plat::MakeSystemRemovableMedia();
    ::unsetenv("TQ5_DISCS");

    std::string label;
    ASSERT_TRUE(media->GetVolumeLabel(disc, label));
    EXPECT_EQ(label, "DEMO_CD1");
    EXPECT_TRUE(media->IsOnDrive(disc + "/core.vrn"));
    EXPECT_TRUE(media->PollEvents().empty());

    std::filesystem::remove(disc);
    auto events = media->PollEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].id, disc);
    EXPECT_FALSE(events[0].arrived);
    EXPECT_FALSE(media->GetVolumeLabel(disc, label));

    std::filesystem::create_directory(disc);
    events = media->PollEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(events[0].arrived);
    EXPECT_TRUE(media->PollEvents().empty());
}

} // namespace
