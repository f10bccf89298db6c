// Plays the desktop player from outside, as a person would: preloaded into the player, it
// hands the player's event loop a tap of the mouse at set moments of real time and, at the
// end, a quit, so a whole run of the player as played (every frame drawn and presented,
// the sound device open) can be measured from outside. Any build of the player takes it.
//   LD_PRELOAD=libdf_play_shim.so DF_PLAY="9:540,1105 95:quit" drummelfoss --frame 1080x1920
// Each step is SECONDS:X,Y (a tap at window pixels) or SECONDS:quit, in seconds from the
// player's first look at its events.
#include <SDL.h>
#include <dlfcn.h>
#include <time.h>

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

double nowSeconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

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
    Poll realPoll = reinterpret_cast<Poll>(dlsym(RTLD_NEXT, "SDL_PollEvent"));
    std::vector<Step> steps = parseSteps(std::getenv("DF_PLAY"));
    size_t next = 0;
    double start = -1;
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

extern "C" int SDL_PollEvent(SDL_Event* e) {
    Player& p = player();
    const double t = nowSeconds();
    if (p.start < 0) p.start = t;
    const double since = t - p.start;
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
        // Lifted a tenth of a second later: frames in between see the finger down.
        p.down = s;
        p.upAt = since + 0.1;
        mouseButton(e, SDL_MOUSEBUTTONDOWN, s);
        return 1;
    }
    return p.realPoll ? p.realPoll(e) : 0;
}
