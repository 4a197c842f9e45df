/*
 * Passes writes of configuration properties through a collect, notify, apply cycle. A setter first
 * hands its text to SetValue, which records it in pending_. EndUpdate shows that list to the
 * listeners and then calls the setters a second time with applying_ set, and this time they store.
 * updating_ marks an open bracket and decides whether SetValue records or opens a bracket of its
 * own.
 */
#include "kernel/globalvars/baseglobalvar.h"

#include <exception>

#include "kernel/info/errorinfo.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/text.h"

namespace qwt {

namespace {

constexpr int kPendingHashSize = 389;

// Rethrowing is the only way to get back at the type behind the pointer. It must not be null, so
// call this from a catch block with std::current_exception().
std::string messageOf(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return ex.what();
    } catch (...) {
        return "未知错误";
    }
}

}  // namespace

TBaseGlobalVar::TBaseGlobalVar() {
    // The host's error-information class when it is there; a local one keeps the object usable
    // where no host runs.
    CreateErrorInfo(errorInfo_);
    if (!errorInfo_) errorInfo_ = makeCom<TErrorInfo>();
    GetListFactory()->NewNamedStringList(kPendingHashSize, pending_);
}

TBaseGlobalVar::~TBaseGlobalVar() = default;

void TBaseGlobalVar::GetErrorInfo(ComPtr<IErrorInfo>& out) { out = errorInfo_; }

void TBaseGlobalVar::RegisterChangeNotify(const std::string& name, const ChangeHandler& handler) {
    std::string key = trim(name);
    if (key.empty()) return;
    for (auto& [listener, h] : listeners_) {
        if (sameText(listener, key)) {
            // Replaced in place, so the listener keeps its turn in the calling order.
            h = handler;
            return;
        }
    }
    listeners_.emplace_back(std::move(key), handler);
}

// The name alone decides; the handler argument is ignored. Registration keeps one entry per name,
// so the first match is the one to remove.
void TBaseGlobalVar::UnregisterChangeNotify(const std::string& name, const ChangeHandler&) {
    std::string key = trim(name);
    for (auto it = listeners_.begin(); it != listeners_.end(); ++it) {
        if (sameText(it->first, key)) {
            listeners_.erase(it);
            return;
        }
    }
}

void TBaseGlobalVar::BeginUpdate() {
    // Brackets do not nest: a second BeginUpdate drops what the first one collected, and the first
    // EndUpdate closes both.
    updating_ = true;
    if (pending_) pending_->Clear();
}

void TBaseGlobalVar::CancelUpdate() {
    updating_ = false;
    if (pending_) pending_->Clear();
}

void TBaseGlobalVar::EndUpdate() {
    if (!updating_) return;
    try {
        // updating_ is still true here, so a property a listener writes is recorded in pending_
        // and applied in this same round.
        DoChangeNotify(pending_);
        // A listener may have replaced the list; apply what it holds now. The entries are taken
        // first so that nothing a setter does while applying can change what is being walked.
        std::vector<std::pair<std::string, std::string>> changes;
        if (pending_) {
            int n = pending_->GetCount();
            changes.reserve(static_cast<std::size_t>(n));
            for (int i = 0; i < n; ++i) {
                std::string name, value;
                pending_->GetName(i, name);
                pending_->GetValue(i, 0, value);
                changes.emplace_back(std::move(name), std::move(value));
            }
        }
        for (const auto& [name, value] : changes) {
            applying_ = true;
            try {
                SetPropValueByName(name, value);
            } catch (...) {
                // Left set, this flag would make later setters store at once and bypass the
                // listeners.
                applying_ = false;
                throw;
            }
            applying_ = false;
        }
    } catch (...) {
        // With changes A, B and C where B raises, A stays stored while B and C are dropped.
        LogError("[TBaseGlobalVar.EndUpdate]" + messageOf(std::current_exception()));
    }
    if (pending_) pending_->Clear();
    updating_ = false;
}

void TBaseGlobalVar::SetValue(const std::string& name, const std::string& value) {
    if (updating_) {
        std::string values[2];
        values[0] = value;
        // Nothing is stored until EndUpdate, so the old text is the applied value, not an earlier
        // write from the same bracket. It goes second because EndUpdate applies column 0.
        GetPropValueByName(name, values[1]);
        if (pending_) pending_->Add(name, values, 2);
        return;
    }
    try {
        BeginUpdate();
        // The setter comes back into SetValue, now with updating_ true, and only records.
        // EndUpdate then calls it again to store.
        SetPropValueByName(name, value);
        EndUpdate();
    } catch (...) {
        CancelUpdate();
        // Dropped as the protocol asks, but not silently.
        LogError("[TBaseGlobalVar.SetValue]" + messageOf(std::current_exception()));
    }
}

void TBaseGlobalVar::ReportUnknownProperty(const std::string& message) {
    TBusinessObject::ReportUnknownProperty(message);
    if (errorInfo_) errorInfo_->SetError(-1, message);
}

void TBaseGlobalVar::DoChangeNotify(ComPtr<INamedStringList>& changes) {
    // Because of the copy, a listener removed during the round is still called in it, and one
    // added waits for the next.
    TraceScope trace("TBaseGlobalVar.DoChangeNotify");
    // A copy: a listener may register or unregister while it is being called.
    auto listeners = listeners_;
    try {
        for (const auto& [name, handler] : listeners)
            if (handler) handler.proc(handler.context, nullptr, changes);
    } catch (...) {
        LogError("[TBaseGlobalVar.DoChangeNotify]" + messageOf(std::current_exception()));
    }
}

void TBaseGlobalVar::Clear() {
    TraceScope trace("TBaseGlobalVar.Clear");
    try {
        TBusinessObject::Clear();
    } catch (...) {
        LogError("[TBaseGlobalVar.Clear]" + messageOf(std::current_exception()));
    }
}

std::string TBaseGlobalVar::valueText(const char* propName, const PropValue& value) const {
    // The text follows the property's declared kind; a name without a property entry is written as
    // a plain Variant.
    if (const PropInfo* p = props().find(propName)) return propValueToVariantText(*p, value);
    PropInfo any;
    any.kind = PropKind::Variant;
    return propValueToVariantText(any, value);
}

}  // namespace qwt
