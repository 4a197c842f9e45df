#pragma once
// The host's schedule manager: the donation-deduction schedule of a month, kept in the agent's
// database (table QWT_JZKCFB, its version under "hostschedule"), registered with the service
// factory under its interface id.
#include "kernel/com/com.h"
#include "kernel/intf/schedule.h"
#include "kernel/intf/servicefactory.h"

namespace qwt {

// A new schedule manager; it reaches the database, the agent and the staff register through the
// global-variables service when it is called.
ComPtr<IQWT_ScheduleManager> NewScheduleManager();

// Registers a new schedule manager as the service of IQWT_ScheduleManager.
void RegisterScheduleManager(IServiceFactory* factory);

}  // namespace qwt
