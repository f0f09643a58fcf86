/*
 * Checks where formatted output goes and how user conversions take part in it. The first tests
 * send text to a memory stream, to a stream that fills up, to the log and to a buffer without a
 * size. The last registers callbacks: a format names one between '<' and '>', and the callback
 * gets a reference through which it reads its argument and settings and writes its text.
 * Registrations and hooks stay in force between calls, so the test removes its own before it ends.
 */
#include "FormatTestSupport.h"

#include "tidelink/kd/KDFile.h"
#include "tidelink/kd/kd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kdtest::Format;
using kdtest::Output;

namespace
{

// Uses the stored size, since the bytes of a stream need not end in a terminator.
std::string Contents(const kd::KDMemoryStream& stream)
{
    return std::string(reinterpret_cast<const char*>(stream.data()), stream.size());
}

// Takes a few characters, then every Putc fails.
class FullStream final : public KDFile
{
public:
    explicit FullStream(int room) : m_room(room) {}
    // Counts down the room that is left; a refused character is not recorded, so written shows
    // exactly what was accepted.
    KDint Putc(KDint byte) override
    {
        if (m_room == 0)
            return -1;
        --m_room;
        written.push_back(static_cast<char>(byte));
        return byte;
    }
    std::string written;

private:
    int m_room;
};

TEST(FormatSink, StreamOutput)
{
    auto* stream = new kd::KDMemoryStream(nullptr, 0);
    EXPECT_EQ(kdFprintfKHR(stream, "%s %u %X\n", "site", 7u, 0xABCu), 11);
    EXPECT_EQ(kdFprintfKHR(stream, "%d", 42), 2);
    EXPECT_EQ(Contents(*stream), "site 7 ABC\n42");
    EXPECT_LT(kdFprintfKHR(stream, "%y", 1), 0);
    EXPECT_EQ(stream->size(), 13u) << "a bad format writes nothing";
    // The stream is handed to kdFclose and not deleted or used afterwards.
    kdFclose(stream);
}

TEST(FormatSink, FailedPutcGivesMinusOne)
{
    FullStream stream(3);
    int count = -1;
    // The stream takes "abc" and refuses 'd'. The call then gives -1 instead of a count, but %n
    // after the failure still stores 3.
    EXPECT_EQ(kdFprintfKHR(&stream, "abcdef%n", &count), -1);
    EXPECT_EQ(stream.written, "abc");
    EXPECT_EQ(count, 3) << "the characters the stream took";
    FullStream roomy(10);
    EXPECT_EQ(kdFprintfKHR(&roomy, "abcdef"), 6);
}

TEST(FormatSink, LogLinesAreCutAt4095Characters)
{
    const std::string longText(5000, 'x');
    // Capturing has to start before the log call, as the text is read back from standard error.
    testing::internal::CaptureStderr();
    const KDint result = kdLogMessagefKHR("%s|", longText.c_str());
    const std::string logged = testing::internal::GetCapturedStderr();
    // The result counts the 5000 letters and the bar, although the bar falls beyond the cut and is
    // not logged.
    EXPECT_EQ(result, 5001);
    EXPECT_EQ(logged, std::string(4095, 'x'));
}

TEST(FormatSink, UnboundedBuffer)
{
    // kdSprintfKHR is given no size, so the buffer itself must hold the text and its terminator,
    // five characters here.
    char buffer[16];
    EXPECT_EQ(kdSprintfKHR(buffer, "%s-%d", "ab", 5), 4);
    EXPECT_STREQ(buffer, "ab-5");
}

// User conversions.
std::vector<std::string> g_hookCalls;

// Hooks receive a null reference, so they have nothing to format with.
void EnterHook(KDFormatRefKHR* ref)
{
    EXPECT_EQ(ref, nullptr);
    g_hookCalls.push_back("enter");
}

void LeaveHook(KDFormatRefKHR*) { g_hookCalls.push_back("leave"); }

// Writes "<data>=" and the pointed-to int, in hexadecimal when the data says so.
void WriteTagged(KDFormatRefKHR* ref)
{
    const int* value = static_cast<const int*>(kdFormatRefArgument(ref));
    // The tag is written in full before the number, so a width affects the number alone:
    // "%6<t:hex>" gives "hex=" and then FF padded to six characters.
    kdFormatRefPrintf(ref, "%s=", kdFormatRefData(ref));
    if (std::string(kdFormatRefData(ref)) == "hex")
    {
        kdFormatRefSetBase(ref, 16);
        kdFormatRefSetFlag(ref, KD_FORMAT_UPPER_KHR, 1);
    }
    kdFormatRefWriteInt(ref, *value);
}

void WriteSettings(KDFormatRefKHR* ref)
{
    kdFormatRefPrintf(ref, "w%d p%d b%d l%d z%d", kdFormatRefGetWidth(ref), kdFormatRefGetPrecision(ref),
                      kdFormatRefGetBase(ref), kdFormatRefGetFlag(ref, KD_FORMAT_LEFT_KHR),
                      kdFormatRefGetFlag(ref, KD_FORMAT_ZERO_KHR));
}

TEST(FormatSink, UserConversions)
{
    g_hookCalls.clear();
    // Names with a leading colon give no handle, so null does not mean failure for them.
    EXPECT_EQ(kdFormatRegister(EnterHook, ":enter"), nullptr);
    EXPECT_EQ(kdFormatRegister(LeaveHook, ":leave"), nullptr);
    EXPECT_EQ(kdFormatRegister(LeaveHook, ":other"), nullptr);
    KDFormatHandleKHR* handle = kdFormatRegister(WriteTagged, "t");
    ASSERT_NE(handle, nullptr);
    // Registering "t" called each hook once, in this order; setting the hooks themselves called
    // none.
    EXPECT_EQ(g_hookCalls, (std::vector<std::string>{"enter", "leave"}));

    EXPECT_EQ(kdFormatRegister(WriteSettings, "t"), nullptr) << "a name already listed";
    // 64 letters are too many for a name, and the 63 below are accepted.
    EXPECT_EQ(kdFormatRegister(WriteSettings, std::string(64, 'n').c_str()), nullptr);
    KDFormatHandleKHR* settings = kdFormatRegister(WriteSettings, std::string(63, 'n').c_str());
    ASSERT_NE(settings, nullptr);

    const int value = 255;
    EXPECT_EQ(Format(64, "[%<t:abc>]", &value), (Output{"[abc=255]", 9}));
    EXPECT_EQ(Format(64, "[%6<t:hex>]", &value), (Output{"[hex=    FF]", 12}));
    EXPECT_EQ(Format(64, "%<t:abc|ignored>", &value), (Output{"abc=255", 7}));
    const std::string settingsFormat = "%-7.3.8<" + std::string(63, 'n') + ":>";
    // The callback never reads its argument, so a null one is fine.
    EXPECT_EQ(Format(64, settingsFormat.c_str(), nullptr), (Output{"w7 p3 b8 l1 z0", 14}));
    EXPECT_EQ(Format(64, "[%<none:abc>]", &value), (Output{"[]", 2})) << "an unknown name writes nothing";

    // An anonymous handle comes from the arguments.
    KDFormatHandleKHR* anonymous = kdFormatRegister(WriteTagged, nullptr);
    ASSERT_NE(anonymous, nullptr);
    // The handle is taken from the arguments first, then the pointer for the callback, then the 3
    // for %d.
    EXPECT_EQ(Format(64, "%<xyz> %d", anonymous, &value, 3), (Output{"xyz=255 3", 9}));

    g_hookCalls.clear();
    kdFormatUnregister(handle);
    EXPECT_EQ(g_hookCalls, (std::vector<std::string>{"enter", "leave"}));
    EXPECT_EQ(Format(64, "[%<t:abc>]", &value), (Output{"[]", 2}));
    kdFormatUnregister(settings);
    kdFormatUnregister(anonymous);
    // Registering null removes a hook.
    kdFormatRegister(nullptr, ":enter");
    kdFormatRegister(nullptr, ":leave");

    // Overlong data or names make the whole format an error, unlike an unknown name, which just
    // writes nothing.
    const std::string longData = "%<t:" + std::string(257, 'd') + ">";
    EXPECT_LT(Format(64, longData.c_str(), &value).result, 0);
    const std::string longName = "%<" + std::string(65, 'n') + ":x>";
    EXPECT_LT(Format(64, longName.c_str(), &value).result, 0);
}

} // namespace
