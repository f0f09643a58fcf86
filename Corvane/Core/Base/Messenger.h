#pragma once

#include "Corvane/Core/Base/Delegate.h"

#include <map>
#include <utility>

namespace base
{

// Process-wide message dispatch by message type. Main thread only.
class Messenger
{
public:
    template <class M> using ReceiverCallback = Callback1<void, const M&>;
    template <class M> using SenderCallback = Callback2<void, const M&, const void*>;

    template <class M> struct Handlers
    {
        std::map<const void*, ReceiverCallback<M>> receivers;
        std::map<std::pair<const void*, const void*>, SenderCallback<M>> receiverAndSender;
    };

    template <class M> static Handlers<M>& get_handlers()
    {
        static Handlers<M> handlers;
        return handlers;
    }

    // Replaces an earlier handler of the same receiver for M.
    template <class T, class M> static bool RegisterHandler(T* receiver, void (T::*method)(const M&))
    {
        get_handlers<M>().receivers[receiver] =
            ReceiverCallback<M>(new MemberDelegate1<T, void, const M&>(receiver, method));
        return true;
    }

    // A handler of messages from one sender (a null sender: messages sent with or without one).
    template <class T, class M>
    static bool RegisterHandler(T* receiver, const void* sender, void (T::*method)(const M&, const void*))
    {
        get_handlers<M>().receiverAndSender[{receiver, sender}] =
            SenderCallback<M>(new MemberDelegate2<T, void, const M&, const void*>(receiver, method));
        return true;
    }

    template <class M> static void Send(const M& message)
    {
        // A copy, so that handlers may register or replace handlers during delivery.
        const auto receivers = get_handlers<M>().receivers;
        for (const auto& entry : receivers)
            SendMessage(message, entry.first, nullptr);
    }

    template <class M> static void SendMessage(const M& message, const void* receiver, const void* sender)
    {
        Handlers<M>& h = get_handlers<M>();
        auto callPair = [&](const void* s, const void* arg) {
            auto it = h.receiverAndSender.find({receiver, s});
            if (it != h.receiverAndSender.end())
            {
                const SenderCallback<M> callback = it->second;
                callback(message, arg);
            }
        };
        if (sender)
            callPair(sender, sender);
        callPair(nullptr, sender);

        auto it = h.receivers.find(receiver);
        if (it != h.receivers.end())
        {
            const ReceiverCallback<M> callback = it->second;
            callback(message);
        }
    }
};

} // namespace base
