#pragma once
// Why a post to the tax servers failed, as the user is told: the network manager's error text,
// else the message the request record carries, else that the servers could not be reached.
#include <string>

#include "kernel/intf/net.h"

namespace qwt {

std::string NetFailureText(INetManager* net, INetInfo* info);

}  // namespace qwt
