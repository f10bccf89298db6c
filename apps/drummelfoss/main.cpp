#include <cstdio>

int main() {
    std::puts("drummelfoss: the player is not built yet");
    return 0;
}
