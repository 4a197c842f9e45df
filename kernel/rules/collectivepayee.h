#pragma once
// The three collective payees that stand on income records without a staff-register entry: a
// listed company's shareholders group ("50_XX" and the agent's code), the rural credit
// cooperatives and the payee of a summarised declaration, each with the special document type of
// the document-type dictionary. Both income families make them here.
#include <string>
#include <string_view>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/intf/payees.h"

namespace qwt {

// A new payee record for the collective id (letters compared without case): its document type,
// number, name and id set; none for any other id. With listedOnly the shareholders group is made
// only for a listed company. Raises ServiceError when the dictionary or the register is gone.
ComPtr<INsrItem> NewCollectivePayee(const std::string& nsrid, bool listedOnly);
// Whether the id is one of the collective payees' (under the same rule).
bool IsCollectivePayeeId(const std::string& nsrid, bool listedOnly);

// The collective ids under the same rule, read once for a run over many records (an import's
// rows) in which neither the agent nor the dictionary changes: telling each row's payee apart then
// asks neither the dictionary nor the agent and joins no key text. Raises ServiceError when the
// dictionary is gone.
class CollectivePayeeIds {
public:
    explicit CollectivePayeeIds(bool listedOnly);
    // Whether the document type and number, joined by "_", are one of the ids.
    bool isDocument(std::string_view type, std::string_view number) const;

private:
    std::vector<std::string> ids_;
};

}  // namespace qwt
