#pragma once
// A run's registered payees found by id. A run asks for its payees in the order of their ids (the
// month's rows come so): kept here sorted by id, each is found next to the one found before it,
// where the register's hashed index lands anywhere in a large register's memory at every look-up
// (with a hundred thousand payees that was a fourteenth of a month's run).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/intf/payees.h"

namespace qwt::wagetax {

class PayeeFinder {
public:
    explicit PayeeFinder(INsrItems* list) : list_(list) {}

    // What PayeeIn(list, nsrid) gives: the first record of the list with the id (compared as the
    // list compares its keys), or none. A list changed since the ids were taken is asked itself.
    ComPtr<INsrItem> find(const std::string& nsrid);

private:
    struct Entry {
        std::string key;  // the id as the list compares it
        int index;        // the first record with it
    };
    void take();
    const Entry* near(std::string_view nsrid);
    int compare(std::string_view key, std::string_view nsrid) const;

    ComPtr<INsrItems> list_;
    std::vector<Entry> entries_;
    bool taken_ = false;
    bool keepCase_ = false;
    int count_ = 0;
    std::size_t last_ = 0;  // the entry found last
    std::string held_;      // the id the found record holds now
};

}  // namespace qwt::wagetax
