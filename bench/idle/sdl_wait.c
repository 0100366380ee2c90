// The peer the game is measured beside: an SDL2 program that draws into its window's own
// surface and then blocks in SDL_WaitEvent. A key paints the window another colour (for
// the key-to-pixel latency); it prints the wall-clock time of its first frame.
#include <SDL.h>
#include <stdio.h>
#include <sys/time.h>

static void paint(SDL_Window* window, Uint32 rgb) {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    SDL_FillRect(surface, NULL,
                 SDL_MapRGB(surface->format, (Uint8)(rgb >> 16), (Uint8)(rgb >> 8), (Uint8)rgb));
    SDL_UpdateWindowSurface(window);
}

int main(void) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* window = SDL_CreateWindow("sdl-wait", 0, 0, 640, 384, 0);
    if (window == NULL) return 1;
    paint(window, 0x004000);
    struct timeval now;
    gettimeofday(&now, NULL);
    fprintf(stderr, "first frame at %lld ms\n", (long long)now.tv_sec * 1000 + now.tv_usec / 1000);
    Uint32 colours[] = {0x004000, 0x400000};
    int turn = 0;
    SDL_Event event;
    while (SDL_WaitEvent(&event)) {
        if (event.type == SDL_QUIT) break;
        if (event.type == SDL_KEYDOWN) paint(window, colours[++turn % 2]);
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED)
            SDL_UpdateWindowSurface(window);
    }
    SDL_Quit();
    return 0;
}
