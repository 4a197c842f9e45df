// The common headers, the test framework and the JSON library, for the test programs.
#pragma once

#include "cmake/pch/core.h"

#include <gtest/gtest.h>
// Compiled here with its templates instantiated once: a batch of the tests' unoptimised code
// that reads it took a fifth to a quarter less processor time. The optimised libraries' header
// leaves it out: there it made a batch slower (their code generation, not the parsing, is the cost).
#include <nlohmann/json.hpp>
