#pragma once

#include "tidelink/kd/Internal.h"
#include "tidelink/kd/KDFileSystem.h"
#include "tidelink/kd/kd.h"

#include "Platform/Foundation/NSBundle.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// A waiting loop's bound against a hang: at least the given turns, and on for 30 s of wall time
// after them, so that a busy machine's slow threads never decide a verdict.
class HangBound
{
public:
    explicit HangBound(int turns) : m_turns(turns) {}
    bool Next() { return m_turns-- > 0 || std::chrono::steady_clock::now() < m_deadline; }

private:
    int m_turns;
    std::chrono::steady_clock::time_point m_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
};

// The layer started over folders of the test's own: the resources root, the user's data and cache
// homes, and a bundle identifier, all gone again after the test.
class KdFolders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        char folder[] = "/tmp/kd-folders-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_root = folder;
        std::filesystem::create_directories(m_root + "/app");
        std::filesystem::create_directories(m_root + "/share");
        std::filesystem::create_directories(m_root + "/cache");
        setenv("XDG_DATA_HOME", (m_root + "/share").c_str(), 1);
        setenv("XDG_CACHE_HOME", (m_root + "/cache").c_str(), 1);
        setenv("KD_APP_PATH", appPath().c_str(), 1);
        NSBundle::registerInfoDictionary(
            {{"CFBundleIdentifier", "com.example.kdtest"}, {"CFBundleDisplayName", "KD Test"}, {"Shade", "blue"}});
        kd::ForgetLocale();
        kdInitialize();
    }

    void TearDown() override
    {
        kdShutdown();
        for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "KD_APP_PATH", "KD_LOCALE", "KD_APP_NAME"})
            unsetenv(name);
        NSBundle::registerInfoDictionary({});
        kd::ForgetLocale();
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

    std::string appPath() const { return m_root + "/app"; }
    std::string dataPath() const { return m_root + "/share/com.example.kdtest"; }
    std::string cachePath() const { return m_root + "/cache/com.example.kdtest"; }
    const std::string& root() const { return m_root; }

    static void WriteFile(const std::string& path, const std::string& text)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    // The whole content of a layer path, or "(none)" when it does not open.
    static std::string ReadAll(const char* path) { return ReadStream(kdFopen(path, "r")); }

    // The rest of the stream, which is closed; "(none)" for no stream.
    static std::string ReadStream(KDFile* file)
    {
        if (!file)
            return "(none)";
        std::string text;
        char buffer[256];
        for (KDsize n; (n = kdFread(buffer, 1, sizeof buffer, file)) > 0;)
            text.append(buffer, n);
        kdFclose(file);
        return text;
    }

private:
    std::string m_root;
};
