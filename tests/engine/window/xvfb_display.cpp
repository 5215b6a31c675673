#include "tests/engine/window/xvfb_display.hpp"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

// The GL driver, the desktop bus and fontconfig keep a few allocations for the life of the process;
// they are not ours to free.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\nleak:libLLVM\nleak:swrast_dri.so\nleak:libGLX_mesa.so\nleak:libglapi.so\n"
         "leak:libX11.so\nleak:libSDL2\nleak:libfontconfig.so\n";
}

// SDL opens the GL driver at run time, and with two cores the leak check's record of the driver's
// dynamic thread-local storage came out bogus (a range from 0x1159) and the check crashed at exit.
// That storage holds nothing of ours, so it is not tracked.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }

namespace kribble::testing {

namespace {

// SDL unloads the GL library with the last window, and Mesa its driver with it; kept loaded, the
// driver's leftovers still have a module name the suppressions can match.
void PinGlDriver() {
  for (const char* name : {"libGL.so.1", "libGLX_mesa.so.0", "swrast_dri.so", "libLLVM-15.so.1"}) {
    dlopen(name, RTLD_NOW | RTLD_NODELETE);
  }
}

pid_t g_xvfb = 0;

void StopXvfb() {
  if (g_xvfb > 0) {
    kill(g_xvfb, SIGTERM);
    waitpid(g_xvfb, nullptr, 0);
    g_xvfb = 0;
  }
}

bool ProgramExists(const char* name) {
  std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// Starts Xvfb on the first free display number, which it writes to a pipe once it accepts clients.
bool StartXvfb(std::string& whyNot) {
  if (!ProgramExists("Xvfb")) {
    whyNot = "no DISPLAY and no Xvfb installed";
    return false;
  }
  int fds[2];
  if (pipe(fds) != 0) {
    whyNot = "no DISPLAY and no pipe for Xvfb";
    return false;
  }
  pid_t pid = fork();
  if (pid == 0) {
    // Gone with the test program, also when it crashes before its exit handlers run.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    close(fds[0]);
    int devnull = open("/dev/null", O_WRONLY);
    if (devnull >= 0) {
      dup2(devnull, STDOUT_FILENO);
      dup2(devnull, STDERR_FILENO);
    }
    std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    whyNot = "no DISPLAY and Xvfb does not start";
    return false;
  }
  std::string number;
  char c;
  // Xvfb writes the number and a newline when ready; a dead Xvfb closes the pipe, which ends the read.
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) {
    waitpid(pid, nullptr, 0);
    whyNot = "no DISPLAY and Xvfb exited without one";
    return false;
  }
  g_xvfb = pid;
  std::atexit(StopXvfb);
  setenv("DISPLAY", (":" + number).c_str(), 1);
  return true;
}

}  // namespace

namespace {
int displayState = 0;  // 0 unknown, 1 usable, -1 not
}  // namespace

bool EnsureOwnDisplay(std::string& whyNot) {
  if (displayState == 0) unsetenv("DISPLAY");
  return EnsureDisplay(whyNot);
}

bool EnsureDisplay(std::string& whyNot) {
  int& state = displayState;
  static std::string reason;
  if (state == 0) {
    // The same software renderer everywhere, so pixels do not depend on the machine's GPU.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    PinGlDriver();
    const char* display = std::getenv("DISPLAY");
    bool have = display && *display;
    if (!have) have = StartXvfb(reason);
    state = have ? 1 : -1;
  }
  whyNot = reason;
  return state == 1;
}

Result<Window*> SharedTestWindow() {
  static Window* window = nullptr;
  static std::string error;
  if (!window && error.empty()) {
    WindowOptions options;
    options.vsync = false;
    // Tests draw into windows of any size, down to a pixel.
    options.minWidth = 0;
    options.minHeight = 0;
    auto opened = Window::Open(options);
    if (opened) {
      window = opened->release();
    } else {
      error = opened.error();
    }
  }
  if (!window) return Error{error};
  glm::ivec2 size = window->framebufferSize();
  if (size.x != 540 || size.y != 960) window->Resize(540, 960);
  return window;
}

}  // namespace kribble::testing
