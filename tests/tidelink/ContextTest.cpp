/*
 * Checks the life of the shared context: who may start, use and stop it, and what a start puts
 * into it. The first thread to start it becomes its owner and stays so across a stop, so the tests
 * run the same calls from the test's thread and from short-lived others and compare results and
 * log lines. The remaining tests look at the identifiers a start collects and at the rule by which
 * a service address from the environment is accepted.
 */
#include "TidelinkFolders.h"

#include "tidelink/Config.h"

#include <thread>

namespace
{

using namespace tidelink;

class ContextTest : public TidelinkFolders
{
};

// The check on another thread, with what it logged.
std::pair<bool, std::string> CheckElsewhere(const char* signature)
{
    // The other thread writes to this local by reference, so the join has to come before the
    // return. The capture covers the whole process and cannot be nested: callers must not have one
    // running.
    std::pair<bool, std::string> seen;
    std::thread other([&] {
        ::testing::internal::CaptureStderr();
        seen.first = CheckContext(signature);
        seen.second = ::testing::internal::GetCapturedStderr();
    });
    other.join();
    return seen;
}

TEST_F(ContextTest, CallsAreRefusedBeforeTheStartAndFromOtherThreads)
{
    // The signature is passed as plain text and comes back unchanged at the end of the message,
    // which lets the tests compare whole lines.
    const char* signature = "virtual int tidelink::IMoreGamesUI_Proxy::Render()";
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(CheckContext(signature));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[tidelink] error: uninitialized context in virtual int tidelink::IMoreGamesUI_Proxy::Render()\n");

    ASSERT_TRUE(StartContext("com.example.game"));
    EXPECT_TRUE(CheckContext(signature));
    const auto [accepted, logged] = CheckElsewhere(signature);
    EXPECT_FALSE(accepted);
    EXPECT_EQ(logged, "[tidelink] error: unexpected thread in virtual int tidelink::IMoreGamesUI_Proxy::Render()\n");

    // A stop asked from the wrong thread does nothing.
    std::thread([] { StopContext(); }).join();
    EXPECT_TRUE(Context().started);
    EXPECT_NE(Context().worker, nullptr);

    StopContext();
    ::testing::internal::CaptureStderr();
    // After a stop the owner thread gets the same refusal as before the first start, not the one
    // about threads.
    EXPECT_FALSE(CheckContext(signature));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("uninitialized context"), std::string::npos);
}

TEST_F(ContextTest, TheOwnerThreadOutlivesAStopAndANewStart)
{
    ASSERT_TRUE(StartContext(nullptr));
    StopContext();
    // A second start from another thread is refused: the owner stays the first caller.
    bool startedElsewhere = true;
    // The context is stopped at this point, so the refusal can come only from the remembered owner
    // and not from a context already running.
    std::thread([&] {
        ::testing::internal::CaptureStderr();
        startedElsewhere = StartContext(nullptr);
        ::testing::internal::GetCapturedStderr();
    }).join();
    EXPECT_FALSE(startedElsewhere);
    EXPECT_FALSE(Context().started) << "a refused start leaves the context stopped";
    ::testing::internal::CaptureStderr();
    // This is the owner thread, yet the check fails because the refused start must not have
    // started anything.
    EXPECT_FALSE(CheckContext("void tidelink::Resume()"));
    ::testing::internal::GetCapturedStderr();

    ASSERT_TRUE(StartContext(nullptr));
    EXPECT_TRUE(CheckContext("void tidelink::Resume()"));
    EXPECT_FALSE(CheckElsewhere("void tidelink::Resume()").first);
}

TEST_F(ContextTest, AFirstStartMakesTheDeviceIdentifierAndLaterStartsKeepIt)
{
    ASSERT_TRUE(StartContext("com.example.game"));
    EXPECT_STREQ(Context().ids[kIdGame], "com.example.game");
    // Kept as a copy, because it is compared again after the context has been stopped and started
    // anew.
    const std::string uuid = Context().ids[kIdDevice];
    EXPECT_TRUE(HasForm(uuid, kUuidForm)) << uuid;
    // With no settings file to begin with, the start itself has to write the new identifier;
    // otherwise the next start would make a different one.
    EXPECT_EQ(Slurp(DataFile("tidelink.cfg")), "uuid=" + uuid + "\n");
    EXPECT_EQ(Context().legacyId, nullptr);
    StopContext();

    setenv("KD_UDID", "platform-id", 1);
    setenv("KD_UDID_LEGACY", "old-id", 1);
    ASSERT_TRUE(StartContext(nullptr));
    EXPECT_STREQ(Context().ids[kIdGame], "null") << "no game id given";
    EXPECT_STREQ(Context().ids[kIdDevice], "platform-id") << "the platform's identifier comes first";
    ASSERT_NE(Context().legacyId, nullptr);
    EXPECT_STREQ(Context().legacyId, "old-id");
    // The platform's identifier is used for this run but does not replace the generated one in the
    // settings.
    EXPECT_EQ(Context().settings["uuid"], uuid);
}

TEST_F(ContextTest, OnlyCheckedOrLoopbackServiceAddressesAreTaken)
{
    struct Row
    {
        const char* address;
        const char* taken;
    } const rows[] = {
        {"", ""},
        {"https://service.example/v1/", "https://service.example/v1/"},
        {"http://service.example/v1/", ""},
        {"http://127.0.0.1:8080/v1/", "http://127.0.0.1:8080/v1/"},
        {"http://localhost:99/v1/", "http://localhost:99/v1/"},
        {"http://127.0.0.1.service.example/v1/", ""},
        {"http://127.0.0.1:1@service.example/v1/", ""},
        {"http://127.0.0.1:/v1/", ""},
        {"ftp://service.example/v1/", ""},
    };
    for (const Row& row : rows)
    {
        setenv("TIDELINK_SERVICE_URL", row.address, 1);
        char buffer[1024];
        ::testing::internal::CaptureStderr();
        EXPECT_STREQ(ResolveServiceAddress(buffer, sizeof buffer), row.taken) << row.address;
        const std::string logged = ::testing::internal::GetCapturedStderr();
        // An empty address also gives an empty result, but there was nothing to refuse, so no
        // error may be logged for it.
        const bool refused = row.address[0] && !row.taken[0];
        EXPECT_EQ(logged.find("[tidelink] error: service address refused") != std::string::npos, refused)
            << row.address << ": " << logged;
    }
    // With the variable gone, the result shows the built-in default and not the last row's
    // address.
    unsetenv("TIDELINK_SERVICE_URL");
    char buffer[1024];
    EXPECT_STREQ(ResolveServiceAddress(buffer, sizeof buffer), "") << "this installation has no service";
}

} // namespace
