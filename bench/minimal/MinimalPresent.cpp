// The start-up benchmark's reference: the least a program can do to show a
// picture, namely open an SDL window with an OpenGL context, clear it and
// present once. It says "Presented" on stderr the moment the present
// returns, then ends.
#include <GL/gl.h>
#include <SDL.h>

#include <cstdio>

int main(int, char**)
{
    constexpr int Width = 640, Height = 480;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* window = SDL_CreateWindow("Present once", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, Width,
                                          Height, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (!window) return 2;
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) return 3;
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(window);
    std::fprintf(stderr, "Presented\n");
    std::fflush(stderr);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
