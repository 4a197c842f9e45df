#pragma once
// Services the host side implements and every library reaches through the factory under the
// instance name "Default". Each has its own header; this one gathers them.
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/excel.h"
#include "kernel/intf/httpclient.h"
#include "kernel/intf/installkeys.h"
#include "kernel/intf/platformmanager.h"
#include "kernel/intf/textservice.h"
#include "kernel/intf/uiservice.h"
