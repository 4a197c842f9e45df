// For test programs that carry the global-variables service without globalsvc: the network
// managers are registered when the program loads, as globalsvc registers them when it loads.
#include "net/netregister.h"

namespace qwt {
namespace {

struct NetManagersRegisteredOnLoad {
    NetManagersRegisteredOnLoad() { RegisterNetManagers(); }
};
const NetManagersRegisteredOnLoad g_netManagersRegisteredOnLoad;

}  // namespace
}  // namespace qwt
