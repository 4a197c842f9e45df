#include "kernel/bo/categorylist.h"

#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/globalvars.h"
#include "kernel/rendezvous.h"

namespace qwt {

Guid CategoryGuidOf(const std::string& text) {
    const auto guid = Guid::fromString(text);
    if (!guid) throw std::invalid_argument("'" + text + "' is not a valid GUID value");
    return *guid;
}

CategoryConfigDocument ReadCategoryConfig(const std::string& fileName) {
    ComPtr<IBaseFuncs> funcs = GetGlobalBaseFuncs();
    if (!funcs) throw ServiceError("创建全局访问接口失败！");
    // Deciphered in memory: the configuration in the clear never reaches the disk.
    std::string plain;
    if (!funcs->DecryptToBuffer(fileName, GetGlobalFileKey(), 0, plain)) {
        LogInfo("系统异常，解密失败！");
        throw std::runtime_error("系统异常，解密失败！");
    }
    return LoadRootText(plain);
}

}  // namespace qwt
