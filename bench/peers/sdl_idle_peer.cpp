// The plain SDL2 programs the game's idle cost is measured beside: a 1366 x 768 window that is
// cleared and presented 60 times a second ("clear"), or that also draws one 1024 x 768 textured
// quad a frame with SDL's own renderer ("quad"). Runs until SDL_QUIT (SIGTERM, SIGINT) or for the
// seconds given.
//   corvane_sdl_idle_peer clear|quad [seconds]

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

int main(int argc, char** argv)
{
    const bool quad = argc > 1 && std::strcmp(argv[1], "quad") == 0;
    if (argc < 2 || (!quad && std::strcmp(argv[1], "clear") != 0))
    {
        std::fprintf(stderr, "usage: %s clear|quad [seconds]\n", argv[0]);
        return 2;
    }
    const double seconds = argc > 2 ? std::atof(argv[2]) : 0;
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
    {
        std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("peer", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1366, 768, 0);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (!renderer)
    {
        std::fprintf(stderr, "no renderer: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Texture* texture = nullptr;
    if (quad)
    {
        // A picture with a gradient, so that the quad is no flat colour the driver could shortcut.
        std::vector<Uint32> pixels(1024 * 768);
        for (int y = 0; y < 768; ++y)
            for (int x = 0; x < 1024; ++x)
                pixels[size_t(y) * 1024 + x] = 0xFF000000u | Uint32(x & 0xFF) << 16 | Uint32(y & 0xFF) << 8 | 0x40u;
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 1024, 768);
        if (!texture || SDL_UpdateTexture(texture, nullptr, pixels.data(), 1024 * 4) != 0)
        {
            std::fprintf(stderr, "no texture: %s\n", SDL_GetError());
            return 1;
        }
    }
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto step = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 60));
    auto next = start + step;
    unsigned long long frames = 0;
    for (bool running = true; running;)
    {
        for (SDL_Event e; SDL_PollEvent(&e);)
            if (e.type == SDL_QUIT)
                running = false;
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        if (texture)
        {
            const SDL_Rect place{171, 0, 1024, 768};
            SDL_RenderCopy(renderer, texture, nullptr, &place);
        }
        SDL_RenderPresent(renderer);
        ++frames;
        if (seconds > 0 && Clock::now() - start >= std::chrono::duration<double>(seconds))
            break;
        std::this_thread::sleep_until(next);
        next += step;
    }
    std::printf("frames: presented=%llu wall=%.3f\n", frames,
                std::chrono::duration<double>(Clock::now() - start).count());
    if (texture)
        SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
