/*
 * Fetches the operator manager through the view framework's guarded service lookup.
 */
#include "shell/base/shellservices.h"

namespace qwt::shell {

ComPtr<ICZYManager> GetCZYManager() {
    return viewfw::GuardedService<ICZYManager>({"创建操作员信息管理单元出错。", "[ICZYManager]"});
}

}  // namespace qwt::shell
