// SPDX-License-Identifier: MIT
#pragma once
// The functions of SDL, and of Xlib, that the window and the speaker call: one table each,
// X(result, name, parameters, arguments), for the build that opens the libraries only when
// a surface first needs them (platform/kit/late_library.h). A new call of either library
// is a new row here; the build that opens them late fails to link without it.

#include <SDL.h>
#include <SDL_syswm.h>

#define KALVORINTH_SDL_FUNCTIONS(X)                                                                          \
  X(int, SDL_InitSubSystem, (Uint32 flags), (flags))                                                          \
  X(void, SDL_QuitSubSystem, (Uint32 flags), (flags))                                                         \
  X(Uint32, SDL_WasInit, (Uint32 flags), (flags))                                                             \
  X(void, SDL_Quit, (void), ())                                                                               \
  X(const char*, SDL_GetError, (void), ())                                                                    \
  X(SDL_bool, SDL_SetHint, (const char* name, const char* value), (name, value))                              \
  X(const char*, SDL_GetCurrentVideoDriver, (void), ())                                                       \
  X(SDL_AudioDeviceID, SDL_OpenAudioDevice,                                                                   \
    (const char* device, int iscapture, const SDL_AudioSpec* desired, SDL_AudioSpec* obtained,                \
     int allowed_changes),                                                                                    \
    (device, iscapture, desired, obtained, allowed_changes))                                                  \
  X(void, SDL_PauseAudioDevice, (SDL_AudioDeviceID dev, int pause_on), (dev, pause_on))                       \
  X(void, SDL_LockAudioDevice, (SDL_AudioDeviceID dev), (dev))                                                \
  X(void, SDL_UnlockAudioDevice, (SDL_AudioDeviceID dev), (dev))                                              \
  X(void, SDL_CloseAudioDevice, (SDL_AudioDeviceID dev), (dev))                                               \
  X(int, SDL_PollEvent, (SDL_Event * event), (event))                                                         \
  X(int, SDL_WaitEvent, (SDL_Event * event), (event))                                                         \
  X(int, SDL_WaitEventTimeout, (SDL_Event * event, int timeout), (event, timeout))                            \
  X(Uint8, SDL_EventState, (Uint32 type, int state), (type, state))                                           \
  X(void, SDL_StartTextInput, (void), ())                                                                     \
  X(SDL_Window*, SDL_CreateWindow, (const char* title, int x, int y, int w, int h, Uint32 flags),             \
    (title, x, y, w, h, flags))                                                                               \
  X(void, SDL_DestroyWindow, (SDL_Window * window), (window))                                                 \
  X(void, SDL_ShowWindow, (SDL_Window * window), (window))                                                    \
  X(void, SDL_SetWindowTitle, (SDL_Window * window, const char* title), (window, title))                      \
  X(void, SDL_RaiseWindow, (SDL_Window * window), (window))                                                   \
  X(Uint32, SDL_GetWindowFlags, (SDL_Window * window), (window))                                              \
  X(int, SDL_GetWindowDisplayIndex, (SDL_Window * window), (window))                                          \
  X(int, SDL_GetDisplayBounds, (int display_index, SDL_Rect* rect), (display_index, rect))                    \
  X(int, SDL_GetDisplayUsableBounds, (int display_index, SDL_Rect* rect), (display_index, rect))              \
  X(int, SDL_GetNumVideoDisplays, (void), ())                                                                 \
  X(int, SDL_GetWindowBordersSize, (SDL_Window * window, int* top, int* left, int* bottom, int* right),        \
    (window, top, left, bottom, right))                                                                       \
  X(void, SDL_GetWindowPosition, (SDL_Window * window, int* x, int* y), (window, x, y))                       \
  X(void, SDL_SetWindowPosition, (SDL_Window * window, int x, int y), (window, x, y))                         \
  X(void, SDL_GetWindowSize, (SDL_Window * window, int* w, int* h), (window, w, h))                           \
  X(void, SDL_SetWindowSize, (SDL_Window * window, int w, int h), (window, w, h))                             \
  X(void, SDL_SetWindowMinimumSize, (SDL_Window * window, int min_w, int min_h), (window, min_w, min_h))      \
  X(int, SDL_SetWindowFullscreen, (SDL_Window * window, Uint32 flags), (window, flags))                       \
  X(void, SDL_SetWindowIcon, (SDL_Window * window, SDL_Surface* icon), (window, icon))                        \
  X(SDL_bool, SDL_GetWindowWMInfo, (SDL_Window * window, SDL_SysWMinfo* info), (window, info))                \
  X(SDL_Surface*, SDL_CreateRGBSurfaceWithFormatFrom,                                                         \
    (void* pixels, int width, int height, int depth, int pitch, Uint32 format),                               \
    (pixels, width, height, depth, pitch, format))                                                            \
  X(void, SDL_FreeSurface, (SDL_Surface * surface), (surface))                                                \
  X(SDL_Renderer*, SDL_CreateRenderer, (SDL_Window * window, int index, Uint32 flags), (window, index, flags)) \
  X(void, SDL_DestroyRenderer, (SDL_Renderer * renderer), (renderer))                                         \
  X(int, SDL_GetRendererOutputSize, (SDL_Renderer * renderer, int* w, int* h), (renderer, w, h))              \
  X(int, SDL_SetRenderDrawColor, (SDL_Renderer * renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a),               \
    (renderer, r, g, b, a))                                                                                   \
  X(int, SDL_RenderClear, (SDL_Renderer * renderer), (renderer))                                              \
  X(int, SDL_RenderCopy,                                                                                      \
    (SDL_Renderer * renderer, SDL_Texture* texture, const SDL_Rect* srcrect, const SDL_Rect* dstrect),        \
    (renderer, texture, srcrect, dstrect))                                                                    \
  X(void, SDL_RenderPresent, (SDL_Renderer * renderer), (renderer))                                           \
  X(int, SDL_RenderReadPixels,                                                                                \
    (SDL_Renderer * renderer, const SDL_Rect* rect, Uint32 format, void* pixels, int pitch),                  \
    (renderer, rect, format, pixels, pitch))                                                                  \
  X(SDL_Texture*, SDL_CreateTexture, (SDL_Renderer * renderer, Uint32 format, int access, int w, int h),      \
    (renderer, format, access, w, h))                                                                         \
  X(void, SDL_DestroyTexture, (SDL_Texture * texture), (texture))                                             \
  X(int, SDL_SetTextureScaleMode, (SDL_Texture * texture, SDL_ScaleMode scale_mode), (texture, scale_mode))   \
  X(int, SDL_UpdateTexture, (SDL_Texture * texture, const SDL_Rect* rect, const void* pixels, int pitch),     \
    (texture, rect, pixels, pitch))

#if defined(KALVORINTH_X11) && defined(SDL_VIDEO_DRIVER_X11)
#define KALVORINTH_XLIB_FUNCTIONS(X)                                                                         \
  X(XErrorHandler, XSetErrorHandler, (XErrorHandler handler), (handler))                                      \
  X(Atom, XInternAtom, (Display * display, const char* name, Bool only_if_exists), (display, name, only_if_exists)) \
  X(int, XGetWindowProperty,                                                                                  \
    (Display * display, Window window, Atom property, long offset, long length, Bool remove, Atom type,       \
     Atom* actual_type, int* actual_format, unsigned long* items, unsigned long* bytes_after,                 \
     unsigned char** data),                                                                                   \
    (display, window, property, offset, length, remove, type, actual_type, actual_format, items, bytes_after, \
     data))                                                                                                   \
  X(int, XFree, (void* data), (data))                                                                         \
  X(int, XSync, (Display * display, Bool discard), (display, discard))                                        \
  X(int, XPutBackEvent, (Display * display, XEvent* event), (display, event))
#endif
