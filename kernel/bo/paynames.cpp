/*
 * Maps report codes and payment states to fixed display names.
 */
#include "kernel/bo/paynames.h"

namespace qwt {

std::string ReportCategoryName(const std::string& bblb) {
    if (bblb == "SB0701") return "综合所得预扣预缴表";
    if (bblb == "SB0702") return "分类所得代扣代缴表";
    if (bblb == "SB0703") return "非居民代扣代缴表";
    if (bblb == "SB0636") return "限售股转让所得扣缴表";
    return {};
}

std::string PayStatusName(std::int32_t status) {
    static const char* const names[] = {"未缴款", "缴款成功", "缴款失败", "无需缴款", "缴款已冻结", "处理中", "状态不明"};
    // The range test guards the index: -1 or 7 gives an empty string.
    return status >= 0 && status <= 6 ? names[status] : "";
}

}  // namespace qwt
