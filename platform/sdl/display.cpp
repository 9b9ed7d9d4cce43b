// SPDX-License-Identifier: MIT
#include "platform/sdl/display.h"

#include <algorithm>

#include "packaging/icon.h"

namespace kalvorinth::sdl {
namespace {

// A title bar and a frame, for a window whose borders the system does not tell before it is
// made and shown (X11's window managers tell them only then).
constexpr Borders assumed_borders{32, 4, 4, 4};

// The largest whole multiple of the frame that fits the work area of a display, with the
// window's title bar and borders, centred there.
std::optional<Rect> fitting(int display, Borders borders) {
  SDL_Rect area;
  if (SDL_GetDisplayUsableBounds(display, &area) != 0) return std::nullopt;
  return first_window({area.x, area.y, area.w, area.h}, borders);
}

// Whether a place lies wholly in the work area of one of the displays.
bool on_a_display(Rect place) {
  for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
    SDL_Rect area;
    if (SDL_GetDisplayUsableBounds(i, &area) == 0 && place.x >= area.x && place.y >= area.y &&
        place.x + place.w <= area.x + area.w && place.y + place.h <= area.y + area.h)
      return true;
  }
  return false;
}

// Where the window is made: at the scale asked, centred; where it was last, if that is on a
// display still; else as large as fits the first display.
Rect first_place(const DisplaySettings& settings, bool& fitted) {
  constexpr int centred = SDL_WINDOWPOS_CENTERED;
  fitted = false;
  if (settings.scale > 0) return {centred, centred, 320 * settings.scale, 240 * settings.scale};
  if (const auto& place = settings.place; place && place->w >= 320 && place->h >= 240 && on_a_display(*place))
    return *place;
  fitted = true;
  return fitting(0, assumed_borders).value_or(Rect{centred, centred, WindowDisplay::default_width,
                                                   WindowDisplay::default_height});
}

}  // namespace

WindowDisplay::WindowDisplay(const DisplaySettings& settings) : mode_(settings.mode) {
  bool fitted = false;
  const Rect place = first_place(settings, fitted);
  // Hidden until it is in full screen, if it starts there, the way the display allows.
  const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
  window_ = SDL_CreateWindow("Kalvorinth", place.x, place.y, place.w, place.h, flags);
  if (!window_) throw DisplayError(std::string("cannot open a window: ") + SDL_GetError());
  SDL_SetWindowMinimumSize(window_, 320, 240);
  // Fitted again where the system tells the window's borders now (Windows).
  Borders borders;
  if (fitted && SDL_GetWindowBordersSize(window_, &borders.top, &borders.left, &borders.bottom, &borders.right) == 0 &&
      borders.top > 0) {
    if (const std::optional<Rect> better = fitting(std::max(0, SDL_GetWindowDisplayIndex(window_)), borders);
        better && !(*better == place)) {
      SDL_SetWindowSize(window_, better->w, better->h);
      SDL_SetWindowPosition(window_, better->x, better->y);
    }
  }
  constexpr int icon_size = 64;
  std::vector<std::uint8_t> icon = icon_rgba(icon_size);
  if (SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(icon.data(), icon_size, icon_size, 32, icon_size * 4,
                                                                SDL_PIXELFORMAT_RGBA32)) {
    SDL_SetWindowIcon(window_, surface);
    SDL_FreeSurface(surface);
  }
  const Uint32 vsync = settings.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | vsync);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, vsync);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (!renderer_) {
    const std::string message = std::string("cannot draw in the window: ") + SDL_GetError();
    SDL_DestroyWindow(window_);
    throw DisplayError(message);
  }
  x11_ = std::make_unique<X11Watch>(window_);
  if (settings.fullscreen) set_fullscreen(true);
  SDL_ShowWindow(window_);
}

WindowDisplay::~WindowDisplay() {
  if (texture_) SDL_DestroyTexture(texture_);
  SDL_DestroyRenderer(renderer_);
  x11_->before_destroy();
  SDL_DestroyWindow(window_);
}

void WindowDisplay::output_size(int& width, int& height) const {
  if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) SDL_GetWindowSize(window_, &width, &height);
}

void WindowDisplay::draw(const Screen& screen) {
  render_frame(screen, frame_);
  int out_w = 0, out_h = 0;
  output_size(out_w, out_h);
  const Layout layout = frame_layout(out_w, out_h, frame_.width, frame_.height, mode_);
  if (!texture_ || !(layout.frame == layout_.frame) || layout.prescale_x != layout_.prescale_x ||
      layout.prescale_y != layout_.prescale_y || frame_.width != picture_w_ || frame_.height != picture_h_) {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, layout.frame.w,
                                 layout.frame.h);
    if (!texture_) throw DisplayError(std::string("cannot make a texture: ") + SDL_GetError());
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    scaler_.resize(frame_.width, frame_.height, layout);
    picture_w_ = frame_.width;
    picture_h_ = frame_.height;
    layout_ = layout;
  }
  // Only the rows that changed go to the texture; the renderer copies it as it is.
  if (const RowSpan rows = scaler_.update(frame_); !rows.empty()) {
    const SDL_Rect changed{0, rows.first, scaler_.width(), rows.end - rows.first};
    SDL_UpdateTexture(texture_, &changed,
                      scaler_.pixels().data() + static_cast<std::size_t>(rows.first) * static_cast<std::size_t>(scaler_.width()),
                      scaler_.width() * 4);
  }
  const SDL_Rect frame{layout_.frame.x, layout_.frame.y, layout_.frame.w, layout_.frame.h};
  // The bars beside a frame of another shape than the window are black; a frame that
  // fills the window covers everything itself.
  if (frame.x > 0 || frame.y > 0 || frame.w < out_w || frame.h < out_h) {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
  }
  SDL_RenderCopy(renderer_, texture_, nullptr, &frame);
  shown_version_ = screen.version();
  dirty_ = false;
}

void WindowDisplay::present() { SDL_RenderPresent(renderer_); }

bool WindowDisplay::show(const Screen& screen) {
  if (!dirty_ && screen.version() == shown_version_) return false;
  draw(screen);
  present();
  return true;
}

std::vector<std::uint32_t> WindowDisplay::read_pixels(int& width, int& height) {
  output_size(width, height);
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), width * 4);
  for (std::uint32_t& p : pixels) p &= 0xFFFFFFu;
  return pixels;
}

bool WindowDisplay::fullscreen() const {
  if (!x11_->window_manager()) return fullscreen_;
  return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

std::optional<Rect> WindowDisplay::windowed_place() const {
  if (fullscreen()) return std::nullopt;
  Rect place;
  SDL_GetWindowPosition(window_, &place.x, &place.y);
  SDL_GetWindowSize(window_, &place.w, &place.h);
  return place;
}

void WindowDisplay::toggle_fullscreen() { set_fullscreen(!fullscreen()); }

void WindowDisplay::set_fullscreen(bool on) {
  dirty_ = true;
  if (x11_->window_manager()) {
    SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    return;
  }
  // Nobody would carry SDL's request out (SDL would take the display's size for the
  // window's while the window kept its own): the window covers its display itself, and
  // SDL learns its real size from the X server as for any resize.
  if (on) {
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &bounds) != 0) return;
    SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
    SDL_SetWindowPosition(window_, bounds.x, bounds.y);
    SDL_SetWindowSize(window_, bounds.w, bounds.h);
    SDL_RaiseWindow(window_);
  } else if (fullscreen_) {
    SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
    SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
  }
  fullscreen_ = on;
}

}  // namespace kalvorinth::sdl
