// Stand-ins for the start-up repairs until the repairs library lands (removed then).
#include "shell/repairs/repairs.h"

namespace qwt::shell::repairs {

bool DoNsrDataTransfer() { return true; }
bool TBZxfjkcPoXX() { return true; }
bool RepairZxfjkcZnjyGX() { return true; }
bool UpdateNsrKHYH() { return true; }
bool HintAndRepairJKZB() { return true; }
bool UpdateTzggIsRead() { return true; }
bool Repair6WBZ() { return true; }

}  // namespace qwt::shell::repairs
