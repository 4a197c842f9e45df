#include "wagetax/core/calc/payeefinder.h"

#include <algorithm>

#include "kernel/bo/declare/taxmldicts.h"
#include "kernel/rtl/text.h"

namespace qwt::wagetax {

void PayeeFinder::take() {
    taken_ = true;
    keepCase_ = list_->GetCaseSensitive();
    count_ = list_->GetCount();
    entries_.clear();
    entries_.reserve(static_cast<std::size_t>(count_));
    std::string id;
    // A register kept in the ids' order (the usual one) is taken as it stands, with no sort.
    bool ordered = true;
    for (int i = 0; i < count_; ++i) {
        ComPtr<INsrItem> payee;
        list_->GetItem(i, payee);
        if (!payee) continue;
        payee->GetNSRID(id);
        entries_.push_back({keepCase_ ? id : upperCase(id), i});
        if (ordered && entries_.size() > 1 && entries_.back().key < entries_[entries_.size() - 2].key) ordered = false;
    }
    // The first record of an id wins, as in the list's own index.
    if (!ordered)
        std::stable_sort(entries_.begin(), entries_.end(),
                         [](const Entry& a, const Entry& b) { return a.key < b.key; });
    entries_.erase(std::unique(entries_.begin(), entries_.end(),
                               [](const Entry& a, const Entry& b) { return a.key == b.key; }),
                   entries_.end());
    last_ = 0;
}

int PayeeFinder::compare(std::string_view key, std::string_view nsrid) const {
    // The same bytes are the same id either way (the usual answer: the id asked is the one found
    // next). The keys are upper-cased already unless the list keeps case; folding them again
    // changes nothing.
    if (key == nsrid) return 0;
    return keepCase_ ? key.compare(nsrid) : compareText(key, nsrid);
}

const PayeeFinder::Entry* PayeeFinder::near(std::string_view nsrid) {
    if (last_ < entries_.size() && compare(entries_[last_].key, nsrid) == 0) return &entries_[last_];
    // Moving last_ along keeps an ordered run free of searches; repeated ids stop at the line
    // before.
    if (last_ + 1 < entries_.size() && compare(entries_[last_ + 1].key, nsrid) == 0) return &entries_[++last_];
    const auto found = std::lower_bound(entries_.begin(), entries_.end(), nsrid,
                                        [this](const Entry& e, std::string_view id) { return compare(e.key, id) < 0; });
    if (found == entries_.end() || compare(found->key, nsrid) != 0) return nullptr;
    last_ = static_cast<std::size_t>(found - entries_.begin());
    return &*found;
}

ComPtr<INsrItem> PayeeFinder::find(const std::string& nsrid) {
    if (!list_) return {};
    if (!taken_) take();
    // An equal count does not rule out a replaced or renamed record, so the id is read again
    // below.
    if (list_->GetCount() == count_ && list_->GetCaseSensitive() == keepCase_) {
        if (const Entry* entry = near(nsrid)) {
            ComPtr<INsrItem> payee;
            list_->GetItem(entry->index, payee);
            // The record still stands there with the id: the list's own index gives the same.
            if (payee) {
                payee->GetNSRID(held_);
                if (compare(entry->key, held_) == 0) return payee;
            }
        }
    }
    // A miss ends here too, so an id given to a record after the copy was taken can still be
    // found.
    return PayeeIn(list_.get(), nsrid);
}

}  // namespace qwt::wagetax
