/*
 * Runs the viewer's loop: Viewer waits briefly for SDL events, turns left-button presses, drags
 * and releases over the panel into TouchWriter calls, then reads the display file through
 * PanelWatch and the GPIO levels, and redraws only when something changed or the redraw period has
 * passed. The panel texture and window size follow each frame's dimensions, starting from the
 * default mode. PanelWatch's messages are printed when the state changes and drawn over the panel
 * whenever it is not Showing. dirty_ is the flag that every step sets when the window needs
 * drawing anew.
 */
#include "viewer.h"

#include "display_file.h"
#include "gpio_levels.h"
#include "gpio_panel.h"
#include "panel_watch.h"
#include "sdl_text.h"
#include "text_font.h"
#include "touch_writer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// Until the first frame tells otherwise, the simulated panel's default mode.
constexpr int kDefaultPanelW = 720;
constexpr int kDefaultPanelH = 1280;
constexpr int kTextPixels = 16; // the UI's own text size
constexpr int kSmallTextPixels = 12;
// The display file gives no signal when a frame lands: look this often.
constexpr Uint32 kPollMs = 10;
// GPIO files are read at most ten times a second, while the display file is read on every pass.
constexpr auto kGpioPollPeriod = std::chrono::milliseconds(100);
// A window manager may uncover the window without a word: draw anew now and then.
constexpr auto kRedrawPeriod = std::chrono::seconds(1);

const SDL_Color kMessageColour{240, 240, 240, 255};

class Viewer {
  public:
    Viewer(SDL_Window *window, SDL_Renderer *renderer, const ViewerOptions &opt);
    ~Viewer();
    Viewer(const Viewer &) = delete;
    Viewer &operator=(const Viewer &) = delete;

    void run();

  private:
    bool handle_event(const SDL_Event &e);
    void handle_press(int wx, int wy);
    void look_at_panel(Clock::time_point now);
    void look_at_gpio(Clock::time_point now);
    void upload(const DisplayFrame &f);
    void layout(int w, int h);
    void draw();
    void draw_panel();
    void tell_touch_problem();
    SDL_Point panel_point(int wx, int wy) const;

    SDL_Window *window_;
    SDL_Renderer *renderer_;
    ViewerOptions opt_;
    DisplayFile display_;
    TouchWriter touch_;
    PanelWatch watch_;
    TextFont font_, small_font_;
    std::unique_ptr<GpioPanel> gpio_panel_;
    SdlTextBlock message_;

    SDL_Texture *texture_ = nullptr;
    // The size of the last layout; upload() compares each frame against it to catch a change of
    // mode.
    int panel_w_ = 0, panel_h_ = 0; // panel pixels
    SDL_Rect panel_rect_{};         // where the panel is drawn, in window pixels
    int window_h_ = 0;
    // UINT64_MAX means nothing uploaded yet, so the first frame's counter always differs.
    uint64_t shown_counter_ = UINT64_MAX;
    // Last levels read; a new read changes the title and redraws only when it differs from these.
    std::array<int, 3> levels_{-2, -2, -2};
    Clock::time_point gpio_read_at_{};
    Clock::time_point drawn_at_{};
    // The errno last reported, so each error is printed once rather than on every event.
    int told_touch_error_ = 0;
    // Set only by a press that started a touch, so a drag that began outside the panel or on a
    // stopped panel sends no moves or release.
    bool pressed_ = false;
    bool dirty_ = true; // something to draw anew
};

Viewer::Viewer(SDL_Window *window, SDL_Renderer *renderer, const ViewerOptions &opt)
    : window_(window), renderer_(renderer), opt_(opt), display_(opt.display_file),
      touch_(opt.sysroot + "/dev/input/event0"), watch_(opt.display_file)
{
    std::string error;
    std::string path = text_font_path();
    // Both sizes come from the same file; if the first fails the second is not tried, and one
    // warning covers both while the viewer runs on without text.
    if (!font_.open(path, kTextPixels, &error) || !small_font_.open(path, kSmallTextPixels, &error))
        fprintf(stderr,
                "panel-viewer: %s; labels and messages stay blank (run scripts/setup, or "
                "set PANEL_FONT_FILE to a Montserrat font file)\n",
                error.c_str());
    gpio_panel_ = std::make_unique<GpioPanel>(renderer, font_, small_font_);
    // The window is sized for the default mode until a frame gives the real one.
    layout(kDefaultPanelW, kDefaultPanelH);
}

Viewer::~Viewer()
{
    if (texture_ != nullptr)
        SDL_DestroyTexture(texture_);
}

// Sizes the window for a panel of w x h, scaled down to fit the screen.
void Viewer::layout(int w, int h)
{
    panel_w_ = w;
    panel_h_ = h;
    // Starts as the room the panel and the GPIO column need at full size.
    SDL_Rect usable{0, 0, w + kGpioPanelWidth, h};
    SDL_GetDisplayUsableBounds(0, &usable);
    // The smallest of 1 (never enlarge), the width left beside the GPIO column less 16, and the
    // height less 48: a 720x1280 panel on a 1040-high usable area, with height the tightest, gets
    // 992 / 1280 = 0.775 and is drawn 558x992.
    double scale = std::min({1.0, (usable.w - kGpioPanelWidth - 16.0) / w, (usable.h - 48.0) / h});
    // The floor of 0.1 keeps a tiny or odd screen from giving a zero or negative scale.
    scale = std::max(scale, 0.1);
    panel_rect_ = SDL_Rect{0, 0, std::max(1, int(w * scale)), std::max(1, int(h * scale))};
    // The window is at least kGpioPanelMinHeight tall so the GPIO column fits; draw() fills any
    // strip below the panel.
    window_h_ = std::max(panel_rect_.h, kGpioPanelMinHeight);
    SDL_SetWindowSize(window_, panel_rect_.w + kGpioPanelWidth, window_h_);
    SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    dirty_ = true;
}

// In the window's own pixel format when it stores B, G, R bytes as the display
// file does: the scaling then needs no conversion pass.
Uint32 texture_format(SDL_Window *window)
{
    Uint32 f = SDL_GetWindowPixelFormat(window);
    if (f == SDL_PIXELFORMAT_RGB888 || f == SDL_PIXELFORMAT_ARGB8888)
        return f;
    return SDL_PIXELFORMAT_ARGB8888;
}

void Viewer::upload(const DisplayFrame &f)
{
    int w = static_cast<int>(f.width), h = static_cast<int>(f.height);
    // A new texture is made when the mode changes or an earlier creation failed.
    if (w != panel_w_ || h != panel_h_ || texture_ == nullptr) {
        if (texture_ != nullptr)
            SDL_DestroyTexture(texture_);
        texture_ = SDL_CreateTexture(renderer_, texture_format(window_),
                                     SDL_TEXTUREACCESS_STREAMING, w, h);
        if (texture_ != nullptr) {
            // The frame is copied opaque, with linear filtering so the scaled-down panel stays
            // smooth.
            SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
            SDL_SetTextureScaleMode(texture_, SDL_ScaleModeLinear);
        }
        layout(w, h);
        // Resetting the counter makes the current frame go into the new texture even if its
        // counter was shown before.
        shown_counter_ = UINT64_MAX;
    }
    // An unchanged counter means the same frame, so the upload is skipped; the file's stride is
    // the row pitch.
    if (f.counter != shown_counter_ && texture_ != nullptr) {
        SDL_UpdateTexture(texture_, nullptr, f.pixels, static_cast<int>(f.stride));
        shown_counter_ = f.counter;
        dirty_ = true;
    }
}

void Viewer::look_at_panel(Clock::time_point now)
{
    DisplayFrame frame;
    // A file whose counter is still 0 has been laid out but shows nothing yet.
    bool have = display_.refresh(&frame) && frame.counter > 0;
    // The counter is passed as 0 when there is no frame; PanelWatch does not use it then.
    if (watch_.update(have, have ? frame.counter : 0, now)) {
        fprintf(stderr, "panel-viewer: %s\n", watch_.message().c_str());
        dirty_ = true;
    }
    if (have)
        upload(frame);
    // While Showing the text is empty, wrap() gives no lines, and draw_panel() stops before
    // drawing a band.
    std::string text = watch_.state() == PanelState::Showing ? "" : watch_.message();
    // 8 pixels of margin on each side of the panel.
    message_.set(renderer_, font_, text, panel_rect_.w - 16, kMessageColour);
}

void Viewer::look_at_gpio(Clock::time_point now)
{
    // gpio_read_at_ starts at the clock's zero point, so the first pass reads.
    if (now - gpio_read_at_ < kGpioPollPeriod)
        return;
    gpio_read_at_ = now;
    std::array<int, 3> levels = gpio_levels_read(opt_.sysroot);
    if (levels == levels_)
        return;
    levels_ = levels;
    std::string title = "camera panel";
    for (size_t i = 0; i < levels.size(); i++) {
        title += "  GPIO" + std::to_string(kPanelGpioLines[i]) + "=" +
                 (levels[i] < 0 ? std::string("?") : std::to_string(levels[i]));
    }
    SDL_SetWindowTitle(window_, title.c_str());
    dirty_ = true;
}

void Viewer::draw_panel()
{
    // While Waiting the panel area is plain grey, even if a texture from an earlier run is still
    // there.
    bool waiting = watch_.state() == PanelState::Waiting || texture_ == nullptr;
    if (waiting) {
        SDL_SetRenderDrawColor(renderer_, 40, 40, 40, 255);
        SDL_RenderFillRect(renderer_, &panel_rect_);
    } else {
        SDL_RenderCopy(renderer_, texture_, nullptr, &panel_rect_);
    }
    if (message_.height() == 0)
        return;
    // The band has 8 pixels above and below the text.
    SDL_Rect band{panel_rect_.x, panel_rect_.y, panel_rect_.w, message_.height() + 16};
    if (waiting) {
        // Waiting: the band sits centred on the grey area with no shading; otherwise it darkens
        // the top of the last frame.
        band.y += (panel_rect_.h - band.h) / 2;
    } else { // over the last frame, which stays visible beneath
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        // Alpha 190 darkens the frame beneath without hiding it; the blend mode is reset after so
        // later fills stay opaque.
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 190);
        SDL_RenderFillRect(renderer_, &band);
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    }
    message_.draw(renderer_, SDL_Rect{band.x, band.y + 8, band.w, band.h - 16});
}

void Viewer::draw()
{
    draw_panel();
    // When the window is taller than the scaled panel, the strip below it is filled grey.
    if (panel_rect_.h < window_h_) {
        SDL_Rect below{0, panel_rect_.h, panel_rect_.w, window_h_ - panel_rect_.h};
        SDL_SetRenderDrawColor(renderer_, 40, 40, 40, 255);
        SDL_RenderFillRect(renderer_, &below);
    }
    gpio_panel_->draw(SDL_Rect{panel_rect_.w, 0, kGpioPanelWidth, window_h_}, levels_);
    SDL_RenderPresent(renderer_);
}

// Window pixel to panel pixel, clamped to the panel.
SDL_Point Viewer::panel_point(int wx, int wy) const
{
    // Integer scaling from window to panel: with 720 panel pixels drawn 558 wide, wx 279 gives 279
    // * 720 / 558 = 360; the clamp keeps edge pixels inside the panel.
    int x = (wx - panel_rect_.x) * panel_w_ / panel_rect_.w;
    int y = (wy - panel_rect_.y) * panel_h_ / panel_rect_.h;
    return SDL_Point{std::clamp(x, 0, panel_w_ - 1), std::clamp(y, 0, panel_h_ - 1)};
}

void Viewer::tell_touch_problem()
{
    int error = touch_.error();
    // A success does not reset told_touch_error_, so the same errno coming back after a recovery
    // is not printed again.
    if (error == 0 || error == told_touch_error_)
        return;
    told_touch_error_ = error;
    fprintf(stderr, "panel-viewer: cannot send touches to %s/dev/input/event0: %s\n",
            opt_.sysroot.c_str(),
            error == EAGAIN ? "the FIFO is full (the panel does not read it)" : strerror(error));
}

// A press starts a touch only on a panel that shows frames: touches written for a
// stopped one would wait in the FIFO and reach whatever program reads it next.
void Viewer::handle_press(int wx, int wy)
{
    SDL_Point at{wx, wy};
    // Presses on the GPIO column or outside the panel do nothing.
    if (!SDL_PointInRect(&at, &panel_rect_))
        return;
    if (watch_.state() != PanelState::Showing)
        return; // the window says why
    SDL_Point p = panel_point(wx, wy);
    touch_.press(p.x, p.y);
    pressed_ = true;
}

// False once the window is closed.
bool Viewer::handle_event(const SDL_Event &e)
{
    switch (e.type) {
    case SDL_QUIT:
        return false;
    case SDL_WINDOWEVENT:
        // Any window event, such as a resize or an uncovering, asks for a redraw.
        dirty_ = true;
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT)
            handle_press(e.button.x, e.button.y);
        break;
    case SDL_MOUSEMOTION:
        if (pressed_) {
            SDL_Point p = panel_point(e.motion.x, e.motion.y);
            touch_.move(p.x, p.y);
        }
        break;
    case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT && pressed_) {
            touch_.release();
            pressed_ = false;
        }
        break;
    default:
        break;
    }
    // Checked after every event, since sends happen while handling them; a failure in pump() shows
    // at the next event.
    tell_touch_problem();
    return true;
}

void Viewer::run()
{
    for (;;) {
        SDL_Event e;
        // Waits at most kPollMs for the first event, then takes every queued one before looking at
        // the files.
        if (SDL_WaitEventTimeout(&e, kPollMs)) {
            do {
                if (!handle_event(e))
                    return;
            } while (SDL_PollEvent(&e));
        }
        // Pumped each pass, so a held release goes out within about one poll after the reader
        // drains.
        touch_.pump();
        Clock::time_point now = Clock::now();
        look_at_panel(now);
        look_at_gpio(now);
        if (dirty_ || now - drawn_at_ >= kRedrawPeriod) {
            draw();
            drawn_at_ = now;
            dirty_ = false;
        }
    }
}

} // namespace

void viewer_run(SDL_Window *window, SDL_Renderer *renderer, const ViewerOptions &opt)
{
    // The Viewer lives only for the run, so its destructor frees the panel texture before main
    // destroys the renderer.
    Viewer viewer(window, renderer, opt);
    viewer.run();
}
