// Measures a GUI program's start-up on an X server: the time from starting
// the process to the mapping of its main window, and its peak resident
// memory once that window is up. A message box that the program shows
// before its main window is closed at once, as a user would, and the time
// it stood open is not counted.
//
// Usage: kestrova_startup_bench RUNS WINDOW_TITLE [BOX_TITLE] -- PROGRAM [ARGS...]
// Prints one line per run and the medians: "ms=<time> kib=<peak memory>".

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <sys/select.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

std::string WindowName(Display* display, Window window)
{
    const Atom names[] = {XInternAtom(display, "_NET_WM_NAME", False), XA_WM_NAME};
    for (Atom name : names) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, window, name, 0, 1024, False, AnyPropertyType, &type, &format, &count, &after,
                               &data) == Success && data) {
            std::string text(reinterpret_cast<char*>(data), count);
            XFree(data);
            if (!text.empty())
                return text;
        }
    }
    return {};
}

void Close(Display* display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

long PeakKib(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    }
    return -1;
}

// Waits for the next event, at most until `deadline`; false on time-out.
bool NextEvent(Display* display, XEvent& event, Clock::time_point deadline)
{
    while (!XPending(display)) {
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero())
            return false;
        const auto us = std::chrono::duration_cast<std::chrono::microseconds>(left).count();
        timeval tv{time_t(us / 1000000), suseconds_t(us % 1000000)};
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(ConnectionNumber(display), &fds);
        select(ConnectionNumber(display) + 1, &fds, nullptr, nullptr, &tv);
    }
    XNextEvent(display, &event);
    return true;
}

struct Run
{
    double ms = -1;
    double boxMs = -1;   // when the message box came up, if there was one
    long kib = -1;
};

Run Measure(Display* display, const std::string& windowTitle, const std::string& boxTitle, char** command)
{
    Run run;
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, True);
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(command[0], command);
        std::perror(command[0]);
        _exit(127);
    }
    Clock::duration boxOpen{};
    const Clock::time_point deadline = start + std::chrono::seconds(30);
    XEvent event;
    while (NextEvent(display, event, deadline)) {
        if (event.type != MapNotify)
            continue;
        const std::string name = WindowName(display, event.xmap.window);
        const Clock::time_point at = Clock::now();
        if (!boxTitle.empty() && name == boxTitle) {
            // Answered at once; only the moment spent here is taken off.
            run.boxMs = Ms(at - start);
            Close(display, event.xmap.window);
            boxOpen += Clock::now() - at;
            continue;
        }
        if (name == windowTitle) {
            run.ms = Ms(at - start - boxOpen);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            run.kib = PeakKib(pid);
            Close(display, event.xmap.window);
            break;
        }
    }
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return run;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return run;
}

} // namespace

int main(int argc, char* argv[])
{
    int dashes = 1;
    while (dashes < argc && std::strcmp(argv[dashes], "--") != 0)
        ++dashes;
    if (dashes < 3 || dashes > 4 || dashes + 1 >= argc) {
        std::fprintf(stderr, "usage: %s RUNS WINDOW_TITLE [BOX_TITLE] -- PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    const std::string windowTitle = argv[2];
    const std::string boxTitle = dashes == 4 ? argv[3] : "";
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    std::vector<double> times;
    std::vector<long> peaks;
    for (int i = 0; i < runs; ++i) {
        const Run run = Measure(display, windowTitle, boxTitle, argv + dashes + 1);
        std::printf("run %d: ms=%.1f kib=%ld (message box at %.1f ms)\n", i + 1, run.ms, run.kib, run.boxMs);
        if (run.ms < 0) {
            std::fprintf(stderr, "the window \"%s\" did not appear\n", windowTitle.c_str());
            return 1;
        }
        times.push_back(run.ms);
        peaks.push_back(run.kib);
    }
    std::sort(times.begin(), times.end());
    std::sort(peaks.begin(), peaks.end());
    std::printf("median: ms=%.1f kib=%ld\n", times[times.size() / 2], peaks[peaks.size() / 2]);
    XCloseDisplay(display);
    return 0;
}
