// Local style properties and the lookup of the value in effect.
#include "style_internal.h"

namespace {

// def is the value used when no style sets the property; inherited lets the lookup continue to the
// parent.
struct PropInfo {
    int32_t def;
    bool inherited;
};

// Indexed by property id, so entries must stay in the order of the PROP_ ids, one per id up to
// PROP_COUNT.
constexpr PropInfo prop_info[PROP_COUNT] = {
    {static_cast<int32_t>(0xFFFFFFFFu), false}, // BG_COLOR: white
    {LV_OPA_TRANSP, false},                     // BG_OPA
    {static_cast<int32_t>(0xFF000000u), false}, // BORDER_COLOR: black
    {LV_OPA_COVER, false},                      // BORDER_OPA
    {0, false},                                 // BORDER_WIDTH
    {static_cast<int32_t>(0xFF000000u), false}, // OUTLINE_COLOR
    {LV_OPA_COVER, false},                      // OUTLINE_OPA
    {0, false},                                 // OUTLINE_WIDTH
    {0, false},                                 // OUTLINE_PAD
    {0, false},                                 // RADIUS
    {static_cast<int32_t>(0xFF000000u), true},  // TEXT_COLOR
    {LV_OPA_COVER, true},                       // TEXT_OPA
    {0, false},                                 // PAD_LEFT
    {0, false},                                 // PAD_RIGHT
    {0, false},                                 // PAD_TOP
    {0, false},                                 // PAD_BOTTOM
    {0, true},                                  // COLOR_FILTER_OPA: reaches a button's label
    {static_cast<int32_t>(0xFF000000u), false}, // SHADOW_COLOR
    {LV_OPA_COVER, false},                      // SHADOW_OPA
    {0, false},                                 // SHADOW_WIDTH
    {0, false},                                 // SHADOW_OFS_Y
    {0, false},                                 // TRANSFORM_WIDTH
    {0, false},                                 // TRANSFORM_HEIGHT
};

// Best match in one list; `weight` is the state value of the best so far.
void style_scan(const std::vector<StyleEntry> &list, lv_state_t obj_state, uint32_t part,
                uint8_t prop, int32_t *weight, int32_t *value)
{
    for (const StyleEntry &e : list) {
        // An entry is used only for the same property and part.
        if (e.prop != prop || selector_part(e.selector) != part)
            continue;
        lv_state_t st = selector_state(e.selector);
        // Every state bit in the selector must be set on the object. Among those, the higher state
        // value wins, and only a strictly higher one, so on a tie the list scanned first keeps its
        // value.
        if ((st & ~obj_state) != 0 || static_cast<int32_t>(st) <= *weight)
            continue;
        *weight = st;
        *value = e.value;
    }
}

} // namespace

int32_t style_get_num(const lv_obj_t *obj, uint32_t part, uint8_t prop)
{
    // Parents are searched in their MAIN part whatever part was asked for.
    for (; obj; obj = obj->parent, part = LV_PART_MAIN) {
        // Starting at -1 lets a selector with state 0 match, since 0 beats -1.
        int32_t weight = -1;
        int32_t value = 0;
        // Local styles are scanned before theme styles, so a local entry wins ties with the theme.
        style_scan(obj->local_styles, obj->state, part, prop, &weight, &value);
        if (obj->theme_styles)
            style_scan(*obj->theme_styles, obj->state, part, prop, &weight, &value);
        if (weight >= 0)
            return value;
        // A non-inherited property stops after the object itself and falls back to the default.
        if (!prop_info[prop].inherited)
            break;
    }
    return prop_info[prop].def;
}

lv_color_t style_get_color_filtered(const lv_obj_t *obj, uint32_t part, uint8_t prop)
{
    lv_color_t c = style_get_color(obj, part, prop);
    auto filter = static_cast<lv_opa_t>(style_get_num(obj, part, PROP_COLOR_FILTER_OPA));
    // A filter of 0 means no filter.
    if (filter == 0)
        return c;
    // The original alpha is restored after darkening, so only the colour channels change.
    uint8_t alpha = c.ch.alpha;
    c = lv_color_darken(c, filter);
    c.ch.alpha = alpha;
    return c;
}

void style_set_local(lv_obj_t *obj, uint8_t prop, int32_t value, uint32_t selector)
{
    // Paddings and borders move the content, so the geometry follows too.
    obj_change(obj, [&] {
        // An entry with the same property and selector is overwritten, so each pair appears once;
        // the return leaves only the lambda.
        for (StyleEntry &e : obj->local_styles) {
            if (e.prop == prop && e.selector == selector) {
                e.value = value;
                return;
            }
        }
        obj->local_styles.push_back({selector, prop, value});
    });
}

// Each setter stores its value as int32_t; colours go in as their full packed value.
#define LV_STYLE_SETTER(name, type, prop, conv)                                                    \
    void lv_obj_set_style_##name(lv_obj_t *obj, type value, lv_style_selector_t selector)          \
    {                                                                                              \
        style_set_local(obj, prop, conv, selector);                                                \
    }

LV_STYLE_SETTER(bg_color, lv_color_t, PROP_BG_COLOR, static_cast<int32_t>(value.full))
LV_STYLE_SETTER(bg_opa, lv_opa_t, PROP_BG_OPA, value)
LV_STYLE_SETTER(border_color, lv_color_t, PROP_BORDER_COLOR, static_cast<int32_t>(value.full))
LV_STYLE_SETTER(border_opa, lv_opa_t, PROP_BORDER_OPA, value)
LV_STYLE_SETTER(border_width, lv_coord_t, PROP_BORDER_WIDTH, value)
LV_STYLE_SETTER(outline_color, lv_color_t, PROP_OUTLINE_COLOR, static_cast<int32_t>(value.full))
LV_STYLE_SETTER(outline_opa, lv_opa_t, PROP_OUTLINE_OPA, value)
LV_STYLE_SETTER(outline_width, lv_coord_t, PROP_OUTLINE_WIDTH, value)
LV_STYLE_SETTER(outline_pad, lv_coord_t, PROP_OUTLINE_PAD, value)
LV_STYLE_SETTER(radius, lv_coord_t, PROP_RADIUS, value)
LV_STYLE_SETTER(text_color, lv_color_t, PROP_TEXT_COLOR, static_cast<int32_t>(value.full))
LV_STYLE_SETTER(text_opa, lv_opa_t, PROP_TEXT_OPA, value)
LV_STYLE_SETTER(pad_left, lv_coord_t, PROP_PAD_LEFT, value)
LV_STYLE_SETTER(pad_right, lv_coord_t, PROP_PAD_RIGHT, value)
LV_STYLE_SETTER(pad_top, lv_coord_t, PROP_PAD_TOP, value)
LV_STYLE_SETTER(pad_bottom, lv_coord_t, PROP_PAD_BOTTOM, value)

#define LV_STYLE_GETTER(name, type, prop, conv)                                                    \
    type lv_obj_get_style_##name(const lv_obj_t *obj, uint32_t part)                               \
    {                                                                                              \
        return conv;                                                                               \
    }

LV_STYLE_GETTER(bg_color, lv_color_t, PROP_BG_COLOR, style_get_color(obj, part, PROP_BG_COLOR))
LV_STYLE_GETTER(bg_opa, lv_opa_t, PROP_BG_OPA,
                static_cast<lv_opa_t>(style_get_num(obj, part, PROP_BG_OPA)))
LV_STYLE_GETTER(border_color, lv_color_t, PROP_BORDER_COLOR,
                style_get_color(obj, part, PROP_BORDER_COLOR))
LV_STYLE_GETTER(border_width, lv_coord_t, PROP_BORDER_WIDTH,
                style_get_num(obj, part, PROP_BORDER_WIDTH))
LV_STYLE_GETTER(outline_color, lv_color_t, PROP_OUTLINE_COLOR,
                style_get_color(obj, part, PROP_OUTLINE_COLOR))
LV_STYLE_GETTER(outline_width, lv_coord_t, PROP_OUTLINE_WIDTH,
                style_get_num(obj, part, PROP_OUTLINE_WIDTH))
LV_STYLE_GETTER(radius, lv_coord_t, PROP_RADIUS, style_get_num(obj, part, PROP_RADIUS))
LV_STYLE_GETTER(text_color, lv_color_t, PROP_TEXT_COLOR,
                style_get_color(obj, part, PROP_TEXT_COLOR))
LV_STYLE_GETTER(pad_left, lv_coord_t, PROP_PAD_LEFT, style_get_num(obj, part, PROP_PAD_LEFT))
LV_STYLE_GETTER(pad_top, lv_coord_t, PROP_PAD_TOP, style_get_num(obj, part, PROP_PAD_TOP))
