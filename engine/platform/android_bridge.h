#pragma once
// The bridge to the Android runtime. On Android it reads Java fields through
// JNI. On the desktop there is no Android runtime: IsAndroidDevice() says so as
// a value, without a log line, and a read raises AndroidError("no Android
// runtime"). Tests install a bridge of their own.

#include <memory>
#include <stdexcept>
#include <string>

namespace engine {

class AndroidError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class AndroidBridge {
  public:
    virtual ~AndroidBridge() = default;
    // True when the bridge reaches an Android runtime, so its reads can succeed:
    // the platform's on Android and, by default, a bridge installed in its place
    // (a test's phone). False for the desktop's. Never raises, never logs.
    virtual bool IsAndroidDevice() const { return true; }
    // A handle to a Java class by its binary name ("android.os.Build$VERSION");
    // released by ReleaseClass. Raises AndroidError on failure.
    virtual void* FindClass(const std::string& name) = 0;
    virtual void ReleaseClass(void* cls) = 0;
    // Reads a static int field of a class. Raises AndroidError on failure.
    virtual int GetStaticInt(void* cls, const std::string& field) = 0;

    // The bridge in use: the platform's (JNI on Android, none on the desktop)
    // unless one was installed. Not owned; nullptr restores the platform's.
    static AndroidBridge& Current();
    static void Install(AndroidBridge* bridge);
};

// A Java class handle that is released when it goes out of scope, also when a
// read through it raises.
class AndroidJavaClass {
  public:
    explicit AndroidJavaClass(const std::string& name);
    ~AndroidJavaClass();
    AndroidJavaClass(const AndroidJavaClass&) = delete;
    AndroidJavaClass& operator=(const AndroidJavaClass&) = delete;
    int GetStaticInt(const std::string& field);

  private:
    AndroidBridge& bridge_;
    void* cls_;
};

}  // namespace engine
