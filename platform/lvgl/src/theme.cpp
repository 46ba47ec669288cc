// The default theme, light: LVGL's primary blue on white cards over a light
// grey screen; rounded blue buttons with a soft grey shadow that darken and grow
// while pressed; switches with a grey track, a blue indicator when checked and a
// white knob; a half-transparent primary outline around whatever has keypad focus.
#include "style_internal.h"

// Each list is one kind of object's theme styles; theme_apply stores a pointer to one of these
// vectors in the object, so the lists must stay alive, and unchanged in place, for as long as any
// object still uses them.
struct _lv_theme_t {
    std::vector<StyleEntry> scr;
    std::vector<StyleEntry> card;
    std::vector<StyleEntry> btn;
    std::vector<StyleEntry> sw;
};

namespace {

// Style entries hold every value as an int32_t, so a colour travels as its raw `full` bits;
// style_get_color turns the number back into a colour the same way.
int32_t rgb(lv_color_t c)
{
    return static_cast<int32_t>(c.full);
}

// Sizes scale with the display's density and size class, as the theme's do.
struct ThemeMetrics {
    lv_coord_t pad_def;
    lv_coord_t pad_small;
    lv_coord_t radius_card;
    lv_coord_t radius_btn;
    lv_coord_t border;
    lv_coord_t outline;
    // Used negated as all four knob paddings, so the knob shrinks by this much on each side.
    lv_coord_t knob_inset;
    lv_coord_t shadow_width;
    lv_coord_t shadow_ofs_y;
    // Applied as the transform width and height while pressed, so a pressed button is drawn larger
    // by this much on each side without moving its layout.
    lv_coord_t press_grow;
};

// Size class comes from the horizontal resolution alone, then each size is scaled by the display's
// dpi. Example: a 480-wide display at 160 dpi, where _LV_DPX_CALC returns n unchanged, is medium
// and gets pad_def 20, pad_small 12, radius_card 8 and radius_btn 12.
ThemeMetrics theme_metrics(const lv_disp_t *disp)
{
    lv_coord_t dpi = lv_disp_get_dpi(disp);
    lv_coord_t hor = disp->driver->hor_res;
    auto dpx = [dpi](lv_coord_t n) { return _LV_DPX_CALC(dpi, n); };
    // The bounds are inclusive: exactly 720 is large and exactly 320 is small.
    bool large = hor >= 720;
    bool small = hor <= 320;
    ThemeMetrics m;
    m.pad_def = dpx(large ? 24 : small ? 12 : 20);
    m.pad_small = dpx(large ? 14 : small ? 8 : 12);
    m.radius_card = dpx(large ? 12 : 8);
    m.radius_btn = dpx(large ? 16 : small ? 8 : 12);
    m.border = dpx(2);
    m.outline = dpx(3);
    m.knob_inset = dpx(4);
    m.shadow_width = dpx(3);
    m.shadow_ofs_y = dpx(dpx(4)); // scaled twice, as the theme does: 2 px at 130 dpi
    m.press_grow = dpx(3);
    return m;
}

// Every entry is keyed on LV_STATE_FOCUS_KEY alone, so the outline shows only for keypad focus,
// set off from the edge by a gap as wide as the outline itself.
void add_focus_outline(std::vector<StyleEntry> &s, const ThemeMetrics &m, lv_color_t primary)
{
    s.push_back({LV_STATE_FOCUS_KEY, PROP_OUTLINE_COLOR, rgb(primary)});
    s.push_back({LV_STATE_FOCUS_KEY, PROP_OUTLINE_WIDTH, m.outline});
    s.push_back({LV_STATE_FOCUS_KEY, PROP_OUTLINE_PAD, m.outline});
    s.push_back({LV_STATE_FOCUS_KEY, PROP_OUTLINE_OPA, LV_OPA_50});
}

// State 0 makes these the fallback for every state; a matching entry with a more specific state
// wins over them.
void add_pad(std::vector<StyleEntry> &s, lv_coord_t hor, lv_coord_t ver)
{
    s.push_back({0, PROP_PAD_LEFT, hor});
    s.push_back({0, PROP_PAD_RIGHT, hor});
    s.push_back({0, PROP_PAD_TOP, ver});
    s.push_back({0, PROP_PAD_BOTTOM, ver});
}

void theme_build(_lv_theme_t *t, const ThemeMetrics &m)
{
    lv_color_t primary = lv_palette_main(LV_PALETTE_BLUE);
    lv_color_t text = lv_palette_darken(LV_PALETTE_GREY, 4);
    lv_color_t grey = lv_palette_lighten(LV_PALETTE_GREY, 2);
    // The colour filter opacity used by both buttons and switches while pressed.
    constexpr int32_t pressed_darken = 35;

    // Used only for objects with no parent, whatever their class.
    t->scr = {{0, PROP_BG_COLOR, rgb(lv_palette_lighten(LV_PALETTE_GREY, 4))},
              {0, PROP_BG_OPA, LV_OPA_COVER},
              {0, PROP_TEXT_COLOR, rgb(text)}};

    t->card = {{0, PROP_BG_COLOR, rgb(lv_color_white())}, {0, PROP_BG_OPA, LV_OPA_COVER},
               {0, PROP_BORDER_COLOR, rgb(grey)},         {0, PROP_BORDER_WIDTH, m.border},
               {0, PROP_RADIUS, m.radius_card},           {0, PROP_TEXT_COLOR, rgb(text)}};
    add_pad(t->card, m.pad_def, m.pad_def);
    add_focus_outline(t->card, m, primary);

    // The pressed entries leave the colours as they are and only darken them through the filter
    // and grow the drawn size.
    t->btn = {{0, PROP_BG_COLOR, rgb(primary)},
              {0, PROP_BG_OPA, LV_OPA_COVER},
              {0, PROP_RADIUS, m.radius_btn},
              {0, PROP_TEXT_COLOR, rgb(lv_color_white())},
              {0, PROP_SHADOW_COLOR, rgb(lv_palette_main(LV_PALETTE_GREY))},
              {0, PROP_SHADOW_OPA, LV_OPA_50},
              {0, PROP_SHADOW_WIDTH, m.shadow_width},
              {0, PROP_SHADOW_OFS_Y, m.shadow_ofs_y},
              {LV_STATE_PRESSED, PROP_COLOR_FILTER_OPA, pressed_darken},
              {LV_STATE_PRESSED, PROP_TRANSFORM_WIDTH, m.press_grow},
              {LV_STATE_PRESSED, PROP_TRANSFORM_HEIGHT, m.press_grow}};
    add_pad(t->btn, m.pad_def, m.pad_small);
    add_focus_outline(t->btn, m, primary);

    // Selectors OR a part (high byte, see selector_part) with a state (low 16 bits); entries with
    // no part bits belong to the main part, the track. The indicator's colour and opacity are set
    // only for the checked state.
    t->sw = {{0, PROP_BG_COLOR, rgb(grey)},
             {0, PROP_BG_OPA, LV_OPA_COVER},
             {0, PROP_RADIUS, LV_RADIUS_CIRCLE},
             {LV_PART_INDICATOR, PROP_RADIUS, LV_RADIUS_CIRCLE},
             {LV_PART_INDICATOR | LV_STATE_CHECKED, PROP_BG_COLOR, rgb(primary)},
             {LV_PART_INDICATOR | LV_STATE_CHECKED, PROP_BG_OPA, LV_OPA_COVER},
             {LV_PART_KNOB, PROP_BG_COLOR, rgb(lv_color_white())},
             {LV_PART_KNOB, PROP_BG_OPA, LV_OPA_COVER},
             {LV_PART_KNOB, PROP_RADIUS, LV_RADIUS_CIRCLE},
             {LV_PART_KNOB, PROP_PAD_LEFT, -m.knob_inset},
             {LV_PART_KNOB, PROP_PAD_RIGHT, -m.knob_inset},
             {LV_PART_KNOB, PROP_PAD_TOP, -m.knob_inset},
             {LV_PART_KNOB, PROP_PAD_BOTTOM, -m.knob_inset},
             {LV_STATE_PRESSED, PROP_COLOR_FILTER_OPA, pressed_darken}};
    add_focus_outline(t->sw, m, primary);
}

} // namespace

// Metrics are read from this display once; the lists are not rebuilt if its resolution or dpi
// later changes.
void theme_init(lv_disp_t *disp)
{
    auto *t = new _lv_theme_t;
    theme_build(t, theme_metrics(disp));
    disp->theme = t;
}

void theme_deinit(lv_disp_t *disp)
{
    delete disp->theme;
    // With no theme, theme_apply returns early and leaves an object's theme_styles as it was.
    disp->theme = nullptr;
}

// Matches the exact class, not its base classes; an object of any other class keeps whatever
// theme_styles it already had.
void theme_apply(lv_obj_t *obj)
{
    const lv_disp_t *disp = lv_obj_get_disp(obj);
    const _lv_theme_t *t = disp ? disp->theme : nullptr;
    if (t == nullptr)
        return;
    // The parent check comes first, so a screen gets the screen list even when its class is
    // lv_obj_class.
    if (obj->parent == nullptr)
        obj->theme_styles = &t->scr;
    else if (obj->class_p == &lv_obj_class)
        obj->theme_styles = &t->card;
    else if (obj->class_p == &lv_btn_class)
        obj->theme_styles = &t->btn;
    else if (obj->class_p == &lv_switch_class)
        obj->theme_styles = &t->sw;
}
