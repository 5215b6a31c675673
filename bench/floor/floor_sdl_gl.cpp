// The floors that Kribble's window is measured against: a bare SDL2 + OpenGL 3.3 program with a
// 540 x 960 window.
//   floor_sdl_gl                  presents one cleared frame, says so on standard output and exits
//   floor_sdl_gl clear SECONDS    clears and presents a frame 60 times a second
//   floor_sdl_gl box SECONDS      the same with a textured box turning in a 360 x 360 viewport (the
//                                 size of the mode screen's model at this window size)
//   floor_sdl_gl box-damage SECONDS  the same box, but only its viewport is cleared, drawn and
//                                 presented (GLX_MESA_copy_sub_buffer), as the kribble window presents
//                                 only what changed
//   floor_sdl_gl events SECONDS   presents one frame, then only polls events 60 times a second
//   floor_sdl_gl MODE SECONDS let-go  any loop: a second into it, lets go of the library pages as an idle
//                                 kribble does (engine/core/library_pages.cpp), to compare like with like
// The loops print "cpu-ms C wall-ms W" at the end: the process's CPU time, all threads, over them.
#include <SDL.h>
#include <SDL_syswm.h>
#include <epoxy/gl.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/core/library_pages.hpp"

namespace {

double CpuMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

GLuint Shader(GLenum kind, const char* source) {
  GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  return s;
}

struct Box {
  GLuint program = 0, vao = 0, vbo = 0, texture = 0;
  GLint mvp = -1;

  void Init() {
    const char* vs = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 uv;
uniform mat4 mvp;
out vec2 v_uv;
void main() { v_uv = uv; gl_Position = mvp * vec4(position, 1.0); })";
    const char* fs = R"(#version 330 core
in vec2 v_uv;
uniform sampler2D skin;
out vec4 colour;
void main() { colour = texture(skin, v_uv); })";
    program = glCreateProgram();
    glAttachShader(program, Shader(GL_VERTEX_SHADER, vs));
    glAttachShader(program, Shader(GL_FRAGMENT_SHADER, fs));
    glLinkProgram(program);
    mvp = glGetUniformLocation(program, "mvp");
    // A unit cube, two triangles a face, each face the whole texture.
    std::vector<float> v;
    const float c[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                           {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    const int faces[6][4] = {{4, 5, 6, 7}, {1, 0, 3, 2}, {5, 1, 2, 6}, {0, 4, 7, 3}, {7, 6, 2, 3}, {0, 1, 5, 4}};
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& f : faces) {
      for (int i : {0, 1, 2, 0, 2, 3}) {
        v.insert(v.end(), {c[f[i]][0] * 0.5f, c[f[i]][1] * 0.5f, c[f[i]][2] * 0.5f, uv[i][0], uv[i][1]});
      }
    }
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(), GL_STATIC_DRAW);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(float), nullptr);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    // A 64 x 64 skin-sized texture of a checker pattern, sampled as the viewer samples a skin.
    std::vector<unsigned char> pixels(64 * 64 * 4);
    for (int i = 0; i < 64 * 64; ++i) {
      bool dark = ((i % 64) / 8 + (i / 64) / 8) % 2 != 0;
      unsigned char g = dark ? 60 : 200;
      pixels[i * 4] = g;
      pixels[i * 4 + 1] = static_cast<unsigned char>(g / 2);
      pixels[i * 4 + 2] = 90;
      pixels[i * 4 + 3] = 255;
    }
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  }

  // Turned by the angle about the vertical axis, leaning 10 degrees towards the camera.
  void Draw(float angle) {
    const float cy = std::cos(angle), sy = std::sin(angle), cx = std::cos(0.17f), sx = std::sin(0.17f);
    // Rotation about y, then the lean about x, scaled to fill the viewport as the model does.
    const float k = 0.55f;
    const float r[3][3] = {{cy, 0, sy}, {sx * sy, cx, -sx * cy}, {-cx * sy, sx, cx * cy}};
    float m[16] = {0};
    for (int row = 0; row < 3; ++row) {
      for (int col = 0; col < 3; ++col) m[col * 4 + row] = k * r[row][col];
    }
    m[15] = 1;
    glEnable(GL_DEPTH_TEST);
    glUseProgram(program);
    glUniformMatrix4fv(mvp, 1, GL_FALSE, m);
    glBindVertexArray(vao);
    glBindTexture(GL_TEXTURE_2D, texture);
    glDrawArrays(GL_TRIANGLES, 0, 36);
    glDisable(GL_DEPTH_TEST);
  }
};

}  // namespace

int main(int argc, char** argv) {
  const char* mode = argc > 1 ? argv[1] : "first";
  const double seconds = argc > 2 ? std::atof(argv[2]) : 0;
  bool letGo = argc > 3 && std::strcmp(argv[3], "let-go") == 0;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "floor_sdl_gl: %s\n", SDL_GetError());
    return 1;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_Window* window = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 540, 960,
                                        SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE);
  SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
  if (!context) {
    std::fprintf(stderr, "floor_sdl_gl: %s\n", SDL_GetError());
    return 1;
  }
  SDL_GL_SetSwapInterval(0);
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
  }
  glClearColor(0.16f, 0.35f, 0.18f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  SDL_GL_SwapWindow(window);
  if (std::strcmp(mode, "first") == 0) {
    std::printf("first frame\n");
  } else {
    const bool damageOnly = std::strcmp(mode, "box-damage") == 0;
    const bool box = damageOnly || std::strcmp(mode, "box") == 0, draws = box || std::strcmp(mode, "clear") == 0;
    Box turning;
    if (box) turning.Init();
    // Mesa's GLX shows one rectangle of the back buffer and leaves the back buffer as it was.
    using CopySubBuffer = void (*)(Display*, ::Window, int, int, int, int);
    CopySubBuffer copySubBuffer = nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (damageOnly) {
      copySubBuffer = reinterpret_cast<CopySubBuffer>(SDL_GL_GetProcAddress("glXCopySubBufferMESA"));
      if (!copySubBuffer || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        std::fprintf(stderr, "floor_sdl_gl: no glXCopySubBufferMESA on an X11 window\n");
        return 1;
      }
      glEnable(GL_SCISSOR_TEST);
      glScissor(90, 345, 360, 360);
    }
    using Clock = std::chrono::steady_clock;
    const auto frame = std::chrono::microseconds(16667);
    const auto start = Clock::now();
    const double cpuStart = CpuMs();
    auto next = start;
    for (int i = 0; Clock::now() - start < std::chrono::duration<double>(seconds); ++i) {
      while (SDL_PollEvent(&event)) {
      }
      if (draws) {
        glViewport(0, 0, 540, 960);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (box) {
          glViewport(90, 345, 360, 360);
          turning.Draw(static_cast<float>(i) * 0.02f);
        }
        if (damageOnly) {
          copySubBuffer(info.info.x11.display, info.info.x11.window, 90, 345, 360, 360);
        } else {
          SDL_GL_SwapWindow(window);
        }
      }
      if (letGo && Clock::now() - start >= std::chrono::seconds(1)) {
        kribble::LetGoOfLibraryPages();
        letGo = false;
      }
      next += frame;
      std::this_thread::sleep_until(next);
    }
    std::printf("cpu-ms %.3f wall-ms %.3f\n", CpuMs() - cpuStart,
                std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::fflush(stdout);
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
