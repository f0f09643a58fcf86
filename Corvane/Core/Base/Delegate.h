/*
 * Binds a function or an object's method behind an abstract call interface, so that code can store
 * and invoke a callback without knowing what it is bound to. The delegate classes do the binding
 * for a given number of arguments, and the callback classes hold them by shared ownership. A call
 * on a callback passes through the virtual Call to the bound target. GetArg1 and GetArg2 together
 * give the identity of that target, so two separately made delegates can be found to mean the same
 * one.
 */
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace base
{

namespace detail
{
// A comparable identity for a member-function pointer, taken from its bytes.
template <class F> std::size_t MemberIdentity(F f)
{
    // A member-function pointer cannot be cast to an integer and may be wider than size_t, so its
    // bytes are copied out and all of them go into the hash.
    unsigned char bytes[sizeof(F)];
    std::memcpy(bytes, &f, sizeof(F));
    return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(bytes), sizeof(F)));
}
} // namespace detail

// GetArg1 and GetArg2 identify what a delegate is bound to, so that delegates can be compared.
template <class R> class Delegate0
{
public:
    virtual const void* GetArg1() const = 0;
    virtual std::size_t GetArg2() const = 0;
    // Callbacks delete delegates through this base type, which needs the destructor to be virtual.
    virtual ~Delegate0() = default;
    virtual R Call() = 0;
};

template <class R, class A1> class Delegate1
{
public:
    virtual const void* GetArg1() const = 0;
    virtual std::size_t GetArg2() const = 0;
    virtual ~Delegate1() = default;
    virtual R Call(A1 a1) = 0;
};

template <class R, class A1, class A2> class Delegate2
{
public:
    virtual const void* GetArg1() const = 0;
    virtual std::size_t GetArg2() const = 0;
    virtual ~Delegate2() = default;
    virtual R Call(A1 a1, A2 a2) = 0;
};

// Calls one method on one object. The object is neither owned nor checked for null, so it must
// stay alive for as long as the delegate can be called.
template <class T, class R> class MemberDelegate0 : public Delegate0<R>
{
public:
    using Method = R (T::*)();
    MemberDelegate0(T* object, Method method) : m_object(object), m_method(method) {}
    const void* GetArg1() const override { return m_object; }
    std::size_t GetArg2() const override { return detail::MemberIdentity(m_method); }
    R Call() override { return (m_object->*m_method)(); }

private:
    T* m_object;
    Method m_method;
};

template <class T, class R, class A1> class MemberDelegate1 : public Delegate1<R, A1>
{
public:
    using Method = R (T::*)(A1);
    MemberDelegate1(T* object, Method method) : m_object(object), m_method(method) {}
    const void* GetArg1() const override { return m_object; }
    std::size_t GetArg2() const override { return detail::MemberIdentity(m_method); }
    R Call(A1 a1) override { return (m_object->*m_method)(a1); }

private:
    T* m_object;
    Method m_method;
};

template <class T, class R, class A1, class A2> class MemberDelegate2 : public Delegate2<R, A1, A2>
{
public:
    using Method = R (T::*)(A1, A2);
    MemberDelegate2(T* object, Method method) : m_object(object), m_method(method) {}
    const void* GetArg1() const override { return m_object; }
    std::size_t GetArg2() const override { return detail::MemberIdentity(m_method); }
    R Call(A1 a1, A2 a2) override { return (m_object->*m_method)(a1, a2); }

private:
    T* m_object;
    Method m_method;
};

// Binds a plain function. With no object involved, the function's address alone is the identity
// and the second part is 0.
template <class R, class A1, class A2> class StaticDelegate2 : public Delegate2<R, A1, A2>
{
public:
    using Function = R (*)(A1, A2);
    explicit StaticDelegate2(Function function) : m_function(function) {}
    const void* GetArg1() const override { return reinterpret_cast<const void*>(m_function); }
    std::size_t GetArg2() const override { return 0; }
    R Call(A1 a1, A2 a2) override { return m_function(a1, a2); }

private:
    Function m_function;
};

// Any number of arguments, for callbacks that take more than two.
template <class R, class... A> class DelegateN
{
public:
    virtual const void* GetArg1() const = 0;
    virtual std::size_t GetArg2() const = 0;
    virtual ~DelegateN() = default;
    virtual R Call(A... a) = 0;
};

// The variadic form of the member delegates, with the same rule that the bound object must outlive
// its calls.
template <class T, class R, class... A> class MemberDelegateN : public DelegateN<R, A...>
{
public:
    using Method = R (T::*)(A...);
    MemberDelegateN(T* object, Method method) : m_object(object), m_method(method) {}
    const void* GetArg1() const override { return m_object; }
    std::size_t GetArg2() const override { return detail::MemberIdentity(m_method); }
    R Call(A... a) override { return (m_object->*m_method)(a...); }

private:
    T* m_object;
    Method m_method;
};

// Shared holders of a delegate; copies share it, the last release deletes it. An empty holder
// does nothing when called.
template <class R, class A1> class Callback1
{
public:
    Callback1() = default;
    // Takes ownership of a delegate made with new. Give each raw pointer to one callback only and
    // copy that callback to share it: a second one built from the same pointer would delete it
    // again.
    explicit Callback1(Delegate1<R, A1>* delegate) : m_delegate(delegate) {}

    R operator()(A1 a1) const
    {
        // The empty case returns a value-initialised R, such as 0, false or a null pointer, so R
        // must be void or default-constructible.
        if (!m_delegate)
            return R();
        return m_delegate->Call(a1);
    }
    bool IsEmpty() const { return !m_delegate; }
    // Gives a view for comparing identities; it is null for an empty callback and ownership stays
    // with the holders.
    const Delegate1<R, A1>* GetDelegate() const { return m_delegate.get(); }

private:
    std::shared_ptr<Delegate1<R, A1>> m_delegate;
};

template <class R, class A1, class A2> class Callback2
{
public:
    Callback2() = default;
    explicit Callback2(Delegate2<R, A1, A2>* delegate) : m_delegate(delegate) {}

    R operator()(A1 a1, A2 a2) const
    {
        if (!m_delegate)
            return R();
        return m_delegate->Call(a1, a2);
    }
    bool IsEmpty() const { return !m_delegate; }
    const Delegate2<R, A1, A2>* GetDelegate() const { return m_delegate.get(); }

private:
    std::shared_ptr<Delegate2<R, A1, A2>> m_delegate;
};

template <class R, class... A> class CallbackN
{
public:
    CallbackN() = default;
    explicit CallbackN(DelegateN<R, A...>* delegate) : m_delegate(delegate) {}

    R operator()(A... a) const
    {
        if (!m_delegate)
            return R();
        // The arguments are passed on as named variables, so by-value ones are copied again here
        // and move-only types do not compile.
        return m_delegate->Call(a...);
    }
    bool IsEmpty() const { return !m_delegate; }
    const DelegateN<R, A...>* GetDelegate() const { return m_delegate.get(); }

private:
    std::shared_ptr<DelegateN<R, A...>> m_delegate;
};

} // namespace base
