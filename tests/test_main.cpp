// Entry of every test program: the module values are set as the programs set them at start.
#include <gtest/gtest.h>

#include "foundation/text.h"

int main(int argc, char** argv) {
  InitUtilityModule();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
