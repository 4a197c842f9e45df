#pragma once
// The names every payment library shows for the report categories of the withholding
// declarations and for the payment states of a batch or record.
#include <cstdint>
#include <string>

namespace qwt {

// "SB0701" "综合所得预扣预缴表", "SB0702" "分类所得代扣代缴表", "SB0703" "非居民代扣代缴表",
// "SB0636" "限售股转让所得扣缴表"; empty for any other code.
std::string ReportCategoryName(const std::string& bblb);
// 0 "未缴款" ... 6 "状态不明"; empty for any other value.
std::string PayStatusName(std::int32_t status);

}  // namespace qwt
