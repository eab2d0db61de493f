#include <cstdio>

int main(int argc, char** argv)
{
    (void)argc;
    (void)argv;
    std::fprintf(stderr, "brisenda: start-up is not wired yet\n");
    return 0;
}
