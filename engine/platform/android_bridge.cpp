/*
 * Reads static int fields of Java classes through one interface, backed by JNI on Android and by a
 * stub that throws on the desktop. Current() hands out the installed bridge or else the
 * platform's. AndroidJavaClass keeps the bridge it was built with, so a handle is read and
 * released by the bridge that made it, and an installed bridge must outlive such objects.
 */
#include "engine/platform/android_bridge.h"

#if defined(__ANDROID__)
#include <jni.h>
#endif

namespace engine {

namespace {

#if defined(__ANDROID__)
// The JNI environment is handed over by the activity at start-up (SDL's Android
// glue provides it through SDL_AndroidGetJNIEnv).
extern "C" void* SDL_AndroidGetJNIEnv();

class JniBridge final : public AndroidBridge {
  public:
    void* FindClass(const std::string& name) override {
        JNIEnv* env = Env();
        std::string path = name;
        // JNI spells class names with slashes: "android.os.Build$VERSION" becomes
        // "android/os/Build$VERSION".
        for (char& c : path)
            if (c == '.') c = '/';
        jclass local = env->FindClass(path.c_str());
        if (!local || env->ExceptionCheck()) {
            // A pending Java exception forbids most further JNI calls, so it is cleared before the
            // C++ one is thrown.
            env->ExceptionClear();
            throw AndroidError("Java class not found: " + name);
        }
        // A local reference belongs to the current native frame; the global one stays valid until
        // ReleaseClass deletes it.
        jobject global = env->NewGlobalRef(local);
        env->DeleteLocalRef(local);
        return global;
    }
    void ReleaseClass(void* cls) override {
        if (cls) Env()->DeleteGlobalRef(static_cast<jobject>(cls));
    }
    int GetStaticInt(void* cls, const std::string& field) override {
        JNIEnv* env = Env();
        jclass c = static_cast<jclass>(cls);
        jfieldID id = env->GetStaticFieldID(c, field.c_str(), "I");
        if (!id || env->ExceptionCheck()) {
            env->ExceptionClear();
            throw AndroidError("Java static int field not found: " + field);
        }
        return env->GetStaticIntField(c, id);
    }

  private:
    static JNIEnv* Env() {
        auto* env = static_cast<JNIEnv*>(SDL_AndroidGetJNIEnv());
        if (!env) throw AndroidError("no JNI environment");
        return env;
    }
};
using PlatformBridge = JniBridge;
#else
class DesktopBridge final : public AndroidBridge {
  public:
    bool IsAndroidDevice() const override { return false; }
    void* FindClass(const std::string&) override { throw AndroidError("no Android runtime"); }
    void ReleaseClass(void*) override {}
    int GetStaticInt(void*, const std::string&) override {
        throw AndroidError("no Android runtime");
    }
};
using PlatformBridge = DesktopBridge;
#endif

AndroidBridge* g_installed = nullptr;

}  // namespace

AndroidBridge& AndroidBridge::Current() {
    static PlatformBridge platform;
    return g_installed ? *g_installed : platform;
}

void AndroidBridge::Install(AndroidBridge* bridge) {
    g_installed = bridge;
}

// bridge_ is declared before cls_, so it is bound first. If FindClass throws, the destructor
// doesn't run and nothing is released.
AndroidJavaClass::AndroidJavaClass(const std::string& name)
    : bridge_(AndroidBridge::Current()), cls_(bridge_.FindClass(name)) {}

AndroidJavaClass::~AndroidJavaClass() {
    bridge_.ReleaseClass(cls_);
}

int AndroidJavaClass::GetStaticInt(const std::string& field) {
    return bridge_.GetStaticInt(cls_, field);
}

}  // namespace engine
