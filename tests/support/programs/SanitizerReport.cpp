// Writes past the end of a heap block on purpose, so that the address sanitizer reports it:
// the check beside it reads whether the report names this file and the line marked below.

#include <cstdio>

int main(int argc, char**) {
    int* values = new int[4];
    const int index = argc + 3;  // 4 with no arguments: one past the end, unknown when compiled
    values[index] = 1;           // the reported line
    std::printf("%d\n", values[index]);
    delete[] values;
    return 0;
}
