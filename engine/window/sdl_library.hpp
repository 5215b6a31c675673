// SdlLibrary: SDL2, opened when the first window opens, so that runs without a window
// load neither them nor the libraries they bring (private to the window backend).
#pragma once

#include <SDL.h>

#include <string>

namespace kribble {

#define KRIBBLE_SDL_FUNCTIONS(X) \
  X(sdl, SDL_GL_SetAttribute) \
  X(sdl, SDL_QuitSubSystem) \
  X(sdl, SDL_SetHint) \
  X(sdl, SDL_PumpEvents) \
  X(sdl, SDL_FreeSurface) \
  X(sdl, SDL_DestroyWindow) \
  X(sdl, SDL_WasInit) \
  X(sdl, SDL_ShowWindow) \
  X(sdl, SDL_SetWindowSize) \
  X(sdl, SDL_SetClipboardText) \
  X(sdl, SDL_PollEvent) \
  X(sdl, SDL_InitSubSystem) \
  X(sdl, SDL_HideWindow) \
  X(sdl, SDL_GetWindowSize) \
  X(sdl, SDL_GetWindowFlags) \
  X(sdl, SDL_GetKeyName) \
  X(sdl, SDL_GetError) \
  X(sdl, SDL_GL_SwapWindow) \
  X(sdl, SDL_GL_SetSwapInterval) \
  X(sdl, SDL_GL_GetDrawableSize) \
  X(sdl, SDL_GL_DeleteContext) \
  X(sdl, SDL_GL_CreateContext) \
  X(sdl, SDL_GL_GetProcAddress) \
  X(sdl, SDL_GL_LoadLibrary) \
  X(sdl, SDL_GL_UnloadLibrary) \
  X(sdl, SDL_CreateWindow) \
  X(sdl, SDL_ConvertSurfaceFormat) \
  X(sdl, SDL_CreateRGBSurfaceWithFormatFrom) \
  X(sdl, SDL_CreateSystemCursor) \
  X(sdl, SDL_GetCurrentVideoDriver) \
  X(sdl, SDL_ResetHint) \
  X(sdl, SDL_GL_GetCurrentWindow) \
  X(sdl, SDL_FreeCursor) \
  X(sdl, SDL_SetCursor) \
  X(sdl, SDL_SetWindowIcon) \
  X(sdl, SDL_SetWindowMinimumSize) \
  X(sdl, SDL_SetWindowFullscreen) \
  X(sdl, SDL_GetWindowPosition) \
  X(sdl, SDL_SetWindowPosition) \
  X(sdl, SDL_GetNumVideoDisplays) \
  X(sdl, SDL_GetDisplayUsableBounds) \
  X(sdl, SDL_RaiseWindow) \
  X(sdl, SDL_RestoreWindow)

struct SdlLibrary {
#define KRIBBLE_DECLARE(lib, name) decltype(&::name) name = nullptr;
  KRIBBLE_SDL_FUNCTIONS(KRIBBLE_DECLARE)
#undef KRIBBLE_DECLARE
  std::string error;  // why they could not be loaded; then no function is set
};

// Loads them on the first call.
const SdlLibrary& Sdl();
// Whether Sdl() was called and succeeded, without loading anything.
bool SdlLoaded();

}  // namespace kribble
