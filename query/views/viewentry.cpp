/*
 * Picks the query view for a function code by exact text and hands that view's result straight
 * back. The host handle and params play no part in the choice.
 */
#include "query/views/viewentry.h"

#include <cstdlib>
#include <ctime>
#include <string>

#include "kernel/getters.h"
#include "kernel/intf/uiservice.h"
#include "kernel/rtl/text.h"
#include "query/views/queryviews.h"

std::intptr_t InternalViewCenter(std::intptr_t, const char* funcCode, const char* params) {
    namespace views = qwt::query::views;
    (void)params;
    // Tested before the std::string below, which must not be built from null.
    if (!funcCode) return -1;
    // A function-local static, so rand is seeded once, on the first call with a code.
    static const bool seeded = (std::srand(static_cast<unsigned>(std::time(nullptr))), true);
    (void)seeded;
    const std::string code = funcCode;
    if (code == "11-01-00-00") return views::ShowQueryReport();
    if (code == "11-03-00-00") {
        if (auto ui = qwt::GetUIService()) ui->ShowInfo("该功能已迁移到【查询统计】-【缴税记录查询】。", 0);
        return -1;
    }
    if (code == "11-02-00-00") return views::ShowQueryGRSBReport();
    if (qwt::sameText(code, "11-04-00-00")) return views::ShowJsjlcxView();
    return -1;
}
