// The main of every test program that has none of its own (a static library's object: a program
// defining main keeps its own and calls qwt::testorder::Run()).
#include <gtest/gtest.h>

#include "testing/main/order_main.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return qwt::testorder::Run();
}
