// Stands for an installed program that is still running while the remover works.
#include <windows.h>

int main() {
  Sleep(30000);
  return 0;
}
