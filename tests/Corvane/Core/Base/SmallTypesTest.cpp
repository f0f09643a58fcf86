/*
 * Tests small independent helpers: scaled image rectangles, deferred deletion, bit arrays, message
 * dispatch, delegates and fraction reduction. The deletion and messenger tests let destructors and
 * handlers append to a log, then compare the whole log, so a missing, repeated or misplaced call
 * fails. Messenger is used through static calls, with receivers and senders identified by address.
 * The delegate tests check which function is reached, what an empty callback returns and what a
 * copy shares.
 */
#include "Corvane/Core/Base/BitArray.h"
#include "Corvane/Core/Base/DeferredDelete.h"
#include "Corvane/Core/Base/Fraction.h"
#include "Corvane/Core/Base/ImageInfo.h"
#include "Corvane/Core/Base/Messages.h"
#include "Corvane/Core/Base/Messenger.h"

#include <gtest/gtest.h>
#include <limits>

#include <string>
#include <vector>

namespace
{

TEST(ImageInfo, Defaults)
{
    base::ImageInfo info;
    EXPECT_EQ(info.opacity, 255);
    EXPECT_TRUE(info.hasImage);
    EXPECT_FALSE(info.inMemory);
    EXPECT_FALSE(info.inAtlas);
    EXPECT_EQ(info.texU, 0.0f);
    EXPECT_EQ(info.texV, 0.0f);
    EXPECT_EQ(info.texWidth, 1.0f);
    EXPECT_EQ(info.texHeight, 1.0f);
    EXPECT_EQ(info.scale, 1.0f);
    // The OR is zero only if all four fields are zero.
    EXPECT_EQ(info.x | info.y | info.width | info.height, 0);
}

TEST(ImageInfo, ScaledRectangleTruncatesTowardZero)
{
    // With scale 0.5, 3 becomes 1.5 and then 1, while -3 becomes -1.5 and then -1; rounding down
    // would give -2. Likewise 101 gives 50 and 7 gives 3.
    base::ImageInfo info(L"layer", 3, -3, 101, 7, 128, 4, true, true, 0.5f);
    EXPECT_EQ(info.x, 1);
    EXPECT_EQ(info.y, -1);
    EXPECT_EQ(info.width, 50);
    EXPECT_EQ(info.height, 3);
    EXPECT_EQ(info.opacity, 128);
    EXPECT_EQ(info.index, 4);
    EXPECT_FALSE(info.inAtlas);
    EXPECT_EQ(info.texWidth, 1.0f);
}

// Rectangles come from layered-image files: values whose scaled form leaves the int range must
// saturate, not reach an undefined float-to-int conversion.
TEST(ImageInfo, ScaledRectangleOutsideTheIntRangeSaturates)
{
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    const struct
    {
        int value;
        float scale;
        // The limit applies to the product: kMax / 2 times 4 is about 2^32, so it ends at kMax.
        // NaN compares false with both limits and therefore needs a result of its own, 0.
        int expected;
    } cases[] = {
        {kMax, 1.0f, kMax}, // the float nearest kMax is 2^31, one past it
        {kMin, 1.0f, kMin}, // -2^31 is exact
        {kMax / 2, 4.0f, kMax},
        {kMin / 2, 4.0f, kMin},
        {1, std::numeric_limits<float>::infinity(), kMax},
        {-1, std::numeric_limits<float>::infinity(), kMin},
        {5, std::numeric_limits<float>::quiet_NaN(), 0},
        {1000, 2.0f, 2000},
    };
    for (const auto& c : cases)
    {
        // All four rectangle fields get the same value, so x and height stand for a position and a
        // size.
        const base::ImageInfo info(L"layer", c.value, c.value, c.value, c.value, 255, 0, true, false, c.scale);
        EXPECT_EQ(info.x, c.expected) << c.value << " * " << c.scale;
        EXPECT_EQ(info.height, c.expected) << c.value << " * " << c.scale;
    }
}

// Logs its id when destroyed and, if given a manager, queues one more object there from inside the
// destructor.
class Deletable : public base::DeferredDeletable
{
public:
    Deletable(std::vector<int>* log, int id, base::DeferredDeleteManager* chain = nullptr)
        : m_log(log), m_id(id), m_chain(chain)
    {
    }
    ~Deletable() override
    {
        m_log->push_back(m_id);
        // Re-enters the manager while Flush is deleting this object. The new object has no manager
        // of its own, so the chain ends after one step.
        if (m_chain)
            m_chain->Add(new Deletable(m_log, m_id * 10));
    }

private:
    std::vector<int>* m_log;
    int m_id;
    base::DeferredDeleteManager* m_chain;
};

TEST(DeferredDeleteManager, FlushDeletesInOrderIncludingObjectsAddedMeanwhile)
{
    std::vector<int> log;
    base::DeferredDeleteManager manager;
    manager.Add(new Deletable(&log, 1, &manager));
    // A null entry is accepted and leaves no trace in the log.
    manager.Add(nullptr);
    manager.Add(new Deletable(&log, 2));
    manager.Flush();
    // Object 10 is queued while 1 is being deleted, behind 2, and still goes in the same Flush.
    EXPECT_EQ(log, (std::vector<int>{1, 2, 10}));
    EXPECT_TRUE(manager.IsEmpty());
    // A pointer left in the list would be deleted twice here.
    manager.Flush();
    EXPECT_EQ(log.size(), 3u);
}

TEST(BitArray, BitsAndBytes)
{
    base::BitArray bits(9, false);
    EXPECT_EQ(base::BitArray::ByteCount(bits.GetCount()), 2u);
    // The value comes before the index. Bit 8 is the lowest bit of byte 1, since 8 / 8 is 1 and 8
    // % 8 is 0, hence 0x01 below.
    bits.SetBit(true, 8);
    EXPECT_TRUE(bits.GetBit(8));
    EXPECT_EQ(bits.GetBytes()[1], 0x01);
    EXPECT_EQ(bits.GetBytes()[0], 0x00);
    bits.SetBit(false, 8);
    EXPECT_FALSE(bits.GetBit(8));

    base::BitArray ones(12, true);
    // Bit 11 lies in the second, partly used byte, so the fill must reach beyond the whole bytes.
    EXPECT_TRUE(ones.GetBit(11));
}

TEST(BitArray, Resize)
{
    base::BitArray bits(8, false);
    bits.SetBit(true, 3);
    bits.Resize(16, true);
    EXPECT_TRUE(bits.GetBit(3));
    EXPECT_EQ(bits.GetBytes()[1], 0x00); // new bytes are zeroed
    bits.Resize(0, true);
    // An array of size 0 has no buffer, so check the count before reading through this pointer.
    EXPECT_EQ(bits.GetBytes(), nullptr);
    EXPECT_EQ(bits.GetCount(), 0u);
}

// Each log entry names the receiver, the handler and the payload or sender, so one string shows
// who was called with what.
struct Receiver
{
    std::vector<std::string>* log;
    std::string name;
    void First(const SwitchScreenModeMessage& m) { log->push_back(name + ".first:" + (m.windowed ? "w" : "f")); }
    void Second(const SwitchScreenModeMessage& m) { log->push_back(name + ".second:" + (m.windowed ? "w" : "f")); }
    // The sender is only tested for null and never dereferenced, so any address will do.
    void FromSender(const SwitchScreenModeMessage&, const void* sender)
    {
        log->push_back(name + (sender ? ".sender" : ".nosender"));
    }
};

TEST(Messenger, ReplacingAHandlerAndSending)
{
    std::vector<std::string> log;
    Receiver r{&log, "r"};
    base::Messenger::Send(SwitchScreenModeMessage{true}); // nobody registered yet
    EXPECT_TRUE(log.empty());

    EXPECT_TRUE(base::Messenger::RegisterHandler(&r, &Receiver::First));
    // The second registration for the same receiver and message type replaces the first, so only
    // Second is called, though both calls return true.
    EXPECT_TRUE(base::Messenger::RegisterHandler(&r, &Receiver::Second));
    base::Messenger::Send(SwitchScreenModeMessage{false});
    EXPECT_EQ(log, (std::vector<std::string>{"r.second:f"}));
}

TEST(Messenger, SendMessageWithSenderCallsPairEntriesThenReceiver)
{
    std::vector<std::string> log;
    Receiver r{&log, "s"};
    int sender = 0;
    base::Messenger::RegisterHandler(&r, &Receiver::First);
    base::Messenger::RegisterHandler(&r, &sender, &Receiver::FromSender);
    // A null sender in a registration matches any sender. Sending from &sender therefore calls
    // both pair entries and then First; sending with null calls only this entry and then First.
    base::Messenger::RegisterHandler(&r, nullptr, &Receiver::FromSender);
    base::Messenger::SendMessage(SwitchScreenModeMessage{true}, &r, &sender);
    EXPECT_EQ(log, (std::vector<std::string>{"s.sender", "s.sender", "s.first:w"}));
    log.clear();
    base::Messenger::SendMessage(SwitchScreenModeMessage{true}, &r, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"s.nosender", "s.first:w"}));
}

struct SelfRegistering
{
    std::vector<std::string>* log;
    Receiver* other;
    void Handle(const SwitchScreenModeRequestMessage&)
    {
        log->push_back("self");
        // Replaces the receiver's own entry while that entry is being delivered, so delivery must
        // tolerate a change to the handlers it is working on.
        base::Messenger::RegisterHandler(this, &SelfRegistering::Handle);
    }
};

TEST(Messenger, HandlersMayReRegisterDuringDelivery)
{
    std::vector<std::string> log;
    SelfRegistering s{&log, nullptr};
    base::Messenger::RegisterHandler(&s, &SelfRegistering::Handle);
    base::Messenger::Send(SwitchScreenModeRequestMessage{});
    base::Messenger::Send(SwitchScreenModeRequestMessage{});
    // One entry per Send: registering again neither adds a second handler nor triggers another
    // call in the same delivery.
    EXPECT_EQ(log, (std::vector<std::string>{"self", "self"}));
}

TEST(Delegates, MemberDelegatesDispatchVirtualsAndCompare)
{
    struct Base
    {
        virtual ~Base() = default;
        virtual int Value(int a, int b) { return a + b; }
    };
    struct Derived : Base
    {
        int Value(int a, int b) override { return a * b; }
    };
    Derived d;
    base::MemberDelegate2<Base, int, int, int> viaBase(&d, &Base::Value);
    base::MemberDelegate2<Base, int, int, int> again(&d, &Base::Value);
    // The pointer names Base::Value, but the call is virtual: 3 * 4 gives 12, where Base would
    // give 7.
    EXPECT_EQ(viaBase.Call(3, 4), 12);
    // Two delegates for the same object and method agree in both arguments, which is how they can
    // be compared.
    EXPECT_EQ(viaBase.GetArg1(), again.GetArg1());
    EXPECT_EQ(viaBase.GetArg2(), again.GetArg2());

    base::Callback2<int, int, int> empty;
    // An empty callback can be called and returns the zero value of its result type.
    EXPECT_EQ(empty(1, 2), 0);
    base::Callback2<int, int, int> held(new base::StaticDelegate2<int, int, int>([](int a, int b) { return a - b; }));
    base::Callback2<int, int, int> copy = held;
    EXPECT_EQ(copy(5, 2), 3);
    // Copies share one delegate instead of cloning it.
    EXPECT_EQ(copy.GetDelegate(), held.GetDelegate());
}

TEST(Delegates, ManyArgumentsPassThroughInOrder)
{
    struct Target
    {
        virtual ~Target() = default;
        virtual std::string Join(int a, const std::string& b, bool c, char d)
        {
            return std::to_string(a) + b + (c ? "y" : "n") + d;
        }
    };
    struct Loud : Target
    {
        std::string Join(int a, const std::string& b, bool c, char d) override
        {
            return "!" + Target::Join(a, b, c, d);
        }
    };
    Loud loud;
    using Held = base::CallbackN<std::string, int, const std::string&, bool, char>;
    Held held(new base::MemberDelegateN<Target, std::string, int, const std::string&, bool, char>(
        &loud, &Target::Join));
    EXPECT_EQ(held(4, "x", true, 'z'), "!4xyz");
    Held copy = held;
    EXPECT_EQ(copy.GetDelegate(), held.GetDelegate());
    // The stored address is that of the Target part, the class the delegate was built for, so the
    // cast goes through Target first.
    EXPECT_EQ(copy.GetDelegate()->GetArg1(), static_cast<const void*>(static_cast<Target*>(&loud)));
    EXPECT_TRUE(Held().IsEmpty());
    EXPECT_EQ(Held()(1, "", false, 'a'), "");
}

TEST(ReduceFraction, ScreenSizes)
{
    struct Case
    {
        // 1920 and 1080 share the divisor 120, giving 16 and 9. For 0 and 0 the common divisor is
        // 0, so that pair must come back without a division.
        unsigned a, b, ra, rb;
    } cases[] = {{1920, 1080, 16, 9}, {1024, 768, 4, 3}, {1280, 800, 8, 5}, {7, 7, 1, 1}, {0, 0, 0, 0}};
    for (const Case& c : cases)
    {
        const auto r = base::ReduceFraction(c.a, c.b);
        EXPECT_EQ(r.first, c.ra) << c.a << "/" << c.b;
        EXPECT_EQ(r.second, c.rb) << c.a << "/" << c.b;
    }
}

} // namespace
