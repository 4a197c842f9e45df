/*
 * Collects the addresses of the four creator functions in one struct and registers them together;
 * no manager is created at this point.
 */
#include "net/netregister.h"

#include "kernel/globalvars/netmanagers.h"

namespace qwt {

void RegisterNetManagers() {
    NetManagerFactories factories;
    factories.xml = &CreateXmlNetManager;
    factories.sxfw = &CreateSxfwNetManager;
    factories.json = &CreateJsonNetManager;
    factories.cloud = &CreateCloudNetManager;
    RegisterNetManagerFactories(factories);
}

void UnregisterNetManagers() { UnregisterNetManagerFactories(); }

}  // namespace qwt
