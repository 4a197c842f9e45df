#pragma once
// A record's link to its payee in the staff register: the held payee record, or the loader the
// item managers set, asked once for the record's payee id until the link is emptied. The
// payee's own fields (name, documents, ...) are read through the link when it holds a payee.
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/payees.h"

namespace qwt {

class PayeeLink {
public:
    // The held payee; without one, the loader's answer for nsrid, asked once.
    ComPtr<INsrItem> get(const std::string& nsrid) const { return ComPtr<INsrItem>(resolve(nsrid)); }
    // None empties the link, so that the loader may be asked again.
    void set(INsrItem* payee) {
        payee_ = payee;
        if (!payee) loaded_ = false;
    }
    // Holds the reference as given, whether the loader was asked left as it is (a copy of
    // another record's payee).
    void hold(INsrItem* payee) { payee_ = payee; }
    // The reference as held, the loader not asked.
    INsrItem* held() const { return payee_.get(); }
    NsrLookupFunc loader() const { return loader_; }
    void setLoader(NsrLookupFunc loader) { loader_ = loader; }
    // The payee's value of a field when there is a payee, else own.
    // Read without a counted reference (the link holds one) and without a copy of own first:
    // every field reader of a payee record assigns its value.
    std::string through(const std::string& nsrid, const std::string& own,
                        void (INsrItem::*reader)(std::string&)) const {
        INsrItem* p = resolve(nsrid);
        if (!p) return own;
        std::string out;
        (p->*reader)(out);
        return out;
    }
    // The same into out, whose room a caller reading many records keeps.
    void readThrough(const std::string& nsrid, const std::string& own, void (INsrItem::*reader)(std::string&),
                     std::string& out) const {
        if (INsrItem* p = resolve(nsrid)) (p->*reader)(out);
        else out = own;
    }

private:
    INsrItem* resolve(const std::string& nsrid) const {
        if (!payee_ && loader_ && !loaded_) {
            ComPtr<INsrItem> found;
            loader_(nsrid, found);
            payee_ = found;
            loaded_ = true;
        }
        return payee_.get();
    }

    mutable ComPtr<INsrItem> payee_;
    NsrLookupFunc loader_ = nullptr;
    mutable bool loaded_ = false;
};

}  // namespace qwt
