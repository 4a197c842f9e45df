#pragma once
// The launcher's control tests still include the form from its old folder; it lives in controls/.
#include "viewfw/tests/controls/kitform.h"
