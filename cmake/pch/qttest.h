// The Qt Widgets headers and the test framework, for the view tests.
#pragma once

#include "cmake/pch/qt.h"

#include <gtest/gtest.h>
