// The common headers and the test framework, for the test programs.
#pragma once

#include "cmake/pch/core.h"

#include <gtest/gtest.h>
