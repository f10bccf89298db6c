// Plays the desktop player from outside, as a person would: preloaded into the player, it
// hands the player's event loop a tap of the mouse at set moments and, at the end, a quit,
// so a whole run of the player as played (every frame drawn and presented, the sound device
// open) can be measured from outside. Any build of the player takes it.
//   LD_PRELOAD=libdf_play_shim.so DF_PLAY="9:540,1105 95:quit" drummelfoss --frame 1080x1920
// Each step is SECONDS:X,Y (a tap at window pixels) or SECONDS:quit. Seconds are counted in
// presented frames, 60 to a second: every presented frame has run at least one step of the
// game, so on a loaded machine, where the game runs several steps to a frame, its time is
// at least as far on, and a step is never early.
#include <SDL.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Step {
    double at = 0;
    bool quit = false;
    int x = 0, y = 0;
};

std::vector<Step> parseSteps(const char* text) {
    std::vector<Step> steps;
    while (text && *text) {
        while (*text == ' ') ++text;
        if (!*text) break;
        Step s;
        int used = 0;
        if (std::sscanf(text, "%lf:quit%n", &s.at, &used) == 1 && used > 0) {
            s.quit = true;
        } else if (std::sscanf(text, "%lf:%d,%d%n", &s.at, &s.x, &s.y, &used) != 3 || used == 0) {
            std::fprintf(stderr, "play shim: cannot read the step at '%s'\n", text);
            std::exit(2);
        }
        steps.push_back(s);
        text += used;
    }
    return steps;
}

struct Player {
    using Poll = int (*)(SDL_Event*);
    using Swap = void (*)(SDL_Window*);
    Poll realPoll = reinterpret_cast<Poll>(dlsym(RTLD_NEXT, "SDL_PollEvent"));
    Swap realSwap = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
    std::vector<Step> steps = parseSteps(std::getenv("DF_PLAY"));
    size_t next = 0;
    long presented = 0;
    double upAt = -1;  // the tap's finger lifts at this moment
    Step down;
};

Player& player() {
    static Player p;
    return p;
}

void mouseButton(SDL_Event* e, Uint32 type, const Step& s) {
    std::memset(e, 0, sizeof *e);
    e->type = type;
    e->button.type = type;
    e->button.timestamp = SDL_GetTicks();
    e->button.windowID = 1;
    e->button.button = SDL_BUTTON_LEFT;
    e->button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e->button.clicks = 1;
    e->button.x = s.x;
    e->button.y = s.y;
}

}  // namespace

extern "C" void SDL_GL_SwapWindow(SDL_Window* window) {
    Player& p = player();
    ++p.presented;
    if (p.realSwap) p.realSwap(window);
}

extern "C" int SDL_PollEvent(SDL_Event* e) {
    Player& p = player();
    const double since = double(p.presented) / 60.0;
    if (e && p.upAt >= 0 && since >= p.upAt) {
        p.upAt = -1;
        mouseButton(e, SDL_MOUSEBUTTONUP, p.down);
        return 1;
    }
    if (e && p.upAt < 0 && p.next < p.steps.size() && since >= p.steps[p.next].at) {
        const Step s = p.steps[p.next++];
        if (s.quit) {
            std::memset(e, 0, sizeof *e);
            e->type = SDL_QUIT;
            e->quit.timestamp = SDL_GetTicks();
            return 1;
        }
        // Lifted six frames later: frames in between see the finger down.
        p.down = s;
        p.upAt = since + 0.1;
        mouseButton(e, SDL_MOUSEBUTTONDOWN, s);
        return 1;
    }
    return p.realPoll ? p.realPoll(e) : 0;
}
