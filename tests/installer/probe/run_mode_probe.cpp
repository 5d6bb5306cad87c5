// Prints the RunMode byte of its own executable file and exits 0.
#include <cstdio>

int main()
{
    std::FILE* self = std::fopen("/proc/self/exe", "rb");
    if (self == nullptr || std::fseek(self, 9, SEEK_SET) != 0) return 1;
    const int mode = std::fgetc(self);
    std::fclose(self);
    if (mode == EOF) return 1;
    std::printf("RunMode %c\n", mode);
    return 0;
}
