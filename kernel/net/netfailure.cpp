/*
 * Tries each source in turn while the text is still empty; either pointer may be null, which skips
 * its source.
 */
#include "kernel/net/netfailure.h"

namespace qwt {

std::string NetFailureText(INetManager* net, INetInfo* info) {
    std::string message;
    ComPtr<IErrorInfo> error;
    if (net) net->GetErrorInfo(error);
    if (error) error->GetErrorText(message);
    if (message.empty() && info) info->GetErrorMessage(message);
    if (message.empty()) message = "与税务局端通信失败，请稍后重试。";
    return message;
}

}  // namespace qwt
