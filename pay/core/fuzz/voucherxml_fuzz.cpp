// The bank-side voucher answer of the XML channel ("jkxxGrid"): every voucher, its lines and
// amounts read, the numbers joined, the total and the lines summed. Unreadable amounts and sums
// past the range are refused with PayRefusal, never read as 0 or wrapped.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "pay/core/channels/vouchers.h"
#include "pay/core/money.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<qwt::pay::VoucherNode> nodes;
    try {
        if (!qwt::pay::ReadVoucherAnswerText(text, nodes)) return 0;
        (void)qwt::pay::JoinedVoucherNumbers(nodes);
        const qwt::Currency total = qwt::pay::VoucherTotal(nodes);
        (void)total.toString(2);
        for (const auto& node : nodes) {
            if (node.yjse && (*node.yjse > qwt::pay::kMaxPayAmount || *node.yjse < -qwt::pay::kMaxPayAmount))
                __builtin_trap();
            (void)qwt::pay::SumVoucherLines(node.lines);
        }
    } catch (const qwt::pay::PayRefusal&) {
        // refused with its message
    }
    return 0;
}
