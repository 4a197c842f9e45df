#pragma once
// The component model: counted interfaces with GUIDs, the smart pointer that holds them, and the
// variadic base that writes QueryInterface and the reference count once.
//
// Every interface derives *virtually* from IInterface (or from its parent interface), so that an
// interface extending IBusinessObject shares the one IBusinessObject that TBusinessObject
// implements. Interfaces declare `static constexpr Guid IID` and may declare
// `static constexpr Guid ServiceIID` when the registry name differs from their own identity
// (two interfaces that carry one GUID text).
#include <atomic>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

#include "kernel/com/guid.h"

namespace qwt {

using HResult = std::int32_t;
inline constexpr HResult S_OK = 0;
inline constexpr HResult E_NOINTERFACE = static_cast<HResult>(0x80004002u);
inline constexpr HResult E_POINTER = static_cast<HResult>(0x80004003u);

struct IInterface {
    static constexpr Guid IID = Guid::parse("{00000000-0000-0000-C000-000000000046}");
    virtual HResult QueryInterface(const Guid& iid, void** out) = 0;
    virtual std::int32_t AddRef() = 0;
    virtual std::int32_t Release() = 0;

protected:
    ~IInterface() = default;
};

template <class T>
concept ComInterface = requires { T::IID; } && std::is_base_of_v<IInterface, T>;

// The registry name of an interface: its ServiceIID when it has one, else its IID.
template <ComInterface T>
constexpr Guid serviceIidOf() {
    if constexpr (requires { T::ServiceIID; })
        return T::ServiceIID;
    else
        return T::IID;
}

struct AdoptRef {};
inline constexpr AdoptRef adoptRef{};

// Intrusive smart pointer for every counted reference.
template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    ComPtr(T* p) : p_(p) { if (p_) p_->AddRef(); }
    ComPtr(AdoptRef, T* p) : p_(p) {}  // takes over a reference the caller already holds
    ComPtr(const ComPtr& o) : ComPtr(o.p_) {}
    ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    ComPtr(const ComPtr<U>& o) : ComPtr(static_cast<T*>(o.get())) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    ComPtr(ComPtr<U>&& o) noexcept : p_(o.detach()) {}
    ~ComPtr() { reset(); }

    ComPtr& operator=(const ComPtr& o) { ComPtr(o).swap(*this); return *this; }
    ComPtr& operator=(ComPtr&& o) noexcept { ComPtr(std::move(o)).swap(*this); return *this; }
    ComPtr& operator=(T* p) { ComPtr(p).swap(*this); return *this; }
    ComPtr& operator=(std::nullptr_t) { reset(); return *this; }

    void reset() { if (T* p = std::exchange(p_, nullptr)) p->Release(); }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    T* detach() { return std::exchange(p_, nullptr); }
    void swap(ComPtr& o) noexcept { std::swap(p_, o.p_); }
    // Releases what is held and gives the address for an out-argument that stores a counted reference.
    T** put() { reset(); return &p_; }
    void** putVoid() { return reinterpret_cast<void**>(put()); }

    // QueryInterface for U; empty when the object does not implement it.
    template <ComInterface U>
    ComPtr<U> as() const {
        ComPtr<U> r;
        if (p_) p_->QueryInterface(U::IID, r.putVoid());
        return r;
    }

    friend bool operator==(const ComPtr& a, const ComPtr& b) { return a.p_ == b.p_; }
    friend bool operator==(const ComPtr& a, std::nullptr_t) { return a.p_ == nullptr; }

private:
    T* p_ = nullptr;
};

// QueryInterface on a raw pointer; empty result when unsupported or null.
template <ComInterface U, class T>
ComPtr<U> queryAs(T* p) {
    ComPtr<U> r;
    if (p) p->QueryInterface(U::IID, r.putVoid());
    return r;
}

namespace com_detail {
// Walks an interface and its declared parents; the out pointer is cast to the exact interface
// asked for, since with virtual bases the addresses differ.
template <class I>
bool tryChain(const Guid& iid, void** out, I* p) {
    if (iid == I::IID) {
        *out = p;
        return true;
    }
    if constexpr (requires { typename I::Parent; })
        return tryChain<typename I::Parent>(iid, out, static_cast<typename I::Parent*>(p));
    else
        return false;
}
}  // namespace com_detail

// Root of every counted object that is not a business object. The count starts at 1 so that
// references taken during construction cannot free the object; makeCom adopts that reference.
class ComRoot {
public:
    ComRoot() = default;
    ComRoot(const ComRoot&) = delete;
    ComRoot& operator=(const ComRoot&) = delete;
    virtual ~ComRoot() = default;

    virtual HResult QueryInterface(const Guid& iid, void** out) {
        if (out) *out = nullptr;
        return E_NOINTERFACE;
    }
    virtual std::int32_t AddRef() { return refCount_.fetch_add(1, std::memory_order_relaxed) + 1; }
    virtual std::int32_t Release() {
        std::int32_t n = refCount_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (n == 0) delete this;
        return n;
    }
    std::int32_t refCount() const { return refCount_.load(std::memory_order_relaxed); }

protected:
    std::atomic<std::int32_t> refCount_{1};
};

// Adds the interfaces Ifaces to Base: QueryInterface answers each of them (and their parents,
// declared as `using Parent = ...;`) and defers everything else to Base.
template <class Base, class... Ifaces>
class ComImplements : public Base, public virtual Ifaces... {
public:
    using Base::Base;

    HResult QueryInterface(const Guid& iid, void** out) override {
        if (!out) return E_POINTER;
        if ((tryOne<Ifaces>(iid, out) || ...)) {
            AddRef();
            return S_OK;
        }
        return Base::QueryInterface(iid, out);
    }
    std::int32_t AddRef() override { return Base::AddRef(); }
    std::int32_t Release() override { return Base::Release(); }

private:
    template <class I>
    bool tryOne(const Guid& iid, void** out) {
        return com_detail::tryChain<I>(iid, out, static_cast<I*>(this));
    }
};

// Adds the interfaces to a plain counted root; QueryInterface(IInterface) gives the first one.
template <class... Ifaces>
class ComObject : public ComImplements<ComRoot, Ifaces...> {
public:
    HResult QueryInterface(const Guid& iid, void** out) override {
        if (out && iid == IInterface::IID) {
            *out = static_cast<IInterface*>(static_cast<First*>(this));
            this->AddRef();
            return S_OK;
        }
        return ComImplements<ComRoot, Ifaces...>::QueryInterface(iid, out);
    }

private:
    using First = std::tuple_element_t<0, std::tuple<Ifaces...>>;
};

// Creates a counted object and hands out the one reference it starts with.
template <class T, class... Args>
ComPtr<T> makeCom(Args&&... args) {
    return ComPtr<T>(adoptRef, new T(std::forward<Args>(args)...));
}

}  // namespace qwt
