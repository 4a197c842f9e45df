/*
 * Turns GUID text into a Guid, and an encrypted configuration file into a loaded document by way
 * of a temporary plain file.
 */
#include "kernel/bo/categorylist.h"

#include <filesystem>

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
    std::string plain;
    funcs->GetTempFileName(".~tmp", plain);
    // The plain copy of the configuration does not outlive its reading.
    struct Remove {
        const std::string& file;
        ~Remove() {
            // The error_code overload reports failure without throwing, which in a destructor
            // during unwinding would end the program.
            std::error_code ec;
            std::filesystem::remove(file, ec);
        }
    } remove{plain};
    if (!funcs->DecryptFile(fileName, plain, GetGlobalFileKey(), 0)) {
        LogInfo("系统异常，解密失败！");
        throw std::runtime_error("系统异常，解密失败！");
    }
    // The result is built before the guard's destructor runs, so the plain file still exists while
    // it is read.
    return LoadRoot(plain);
}

}  // namespace qwt
