/*
 * Checks how the engine reaches Android's Java classes, on a desktop with no bridge and with a
 * fake one installed. The installed bridge is global state, so the test that sets it also takes it
 * away.
 */
#include "engine/platform/android_bridge.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"

namespace {

using engine::AndroidBridge;

class Phone final : public AndroidBridge {
  public:
    // Any non-null pointer will do as a class handle, so the fake hands out itself.
    void* FindClass(const std::string&) override { return this; }
    void ReleaseClass(void*) override { ++released; }
    int GetStaticInt(void*, const std::string&) override { return 34; }
    int released = 0;
};

#if !defined(__ANDROID__)
TEST(AndroidBridge, TheDesktopSaysItIsNoAndroidDeviceWithoutALogLine) {
    engine::LogCapture log;
    EXPECT_FALSE(AndroidBridge::Current().IsAndroidDevice());
    EXPECT_TRUE(log.Entries().empty());
    // Reading anyway is a caller's mistake, and says what is missing.
    EXPECT_THROW(engine::AndroidJavaClass("android.os.Build$VERSION"), engine::AndroidError);
}
#endif

TEST(AndroidBridge, AnInstalledBridgeStandsInForAnAndroidRuntimeUntilRemoved) {
    Phone phone;
    AndroidBridge::Install(&phone);
    EXPECT_TRUE(AndroidBridge::Current().IsAndroidDevice());
    {
        engine::AndroidJavaClass version("android.os.Build$VERSION");
        EXPECT_EQ(version.GetStaticInt("SDK_INT"), 34);
    }
    // The class object gave its handle back when the inner scope closed.
    EXPECT_EQ(phone.released, 1);
    // phone is a local, so it must be uninstalled before it goes.
    AndroidBridge::Install(nullptr);
    EXPECT_NE(&AndroidBridge::Current(), &phone);
}

}  // namespace
