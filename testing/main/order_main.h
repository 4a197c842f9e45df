#pragma once
// The test programs' run (testing/main/order_main.cpp): RUN_ALL_TESTS, recording the order the
// cases ran in, or the cases of a recorded order run in reverse. A program with a main of its own
// calls it after InitGoogleTest.

namespace qwt::testorder {

int Run();

}  // namespace qwt::testorder
