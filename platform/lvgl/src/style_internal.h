// Style properties: ids, defaults and the lookup that picks the value in effect.
#ifndef LV_STYLE_INTERNAL_H
#define LV_STYLE_INTERNAL_H

#include "lv_internal.h"

enum StyleProp : uint8_t {
    PROP_BG_COLOR,
    PROP_BG_OPA,
    PROP_BORDER_COLOR,
    PROP_BORDER_OPA,
    PROP_BORDER_WIDTH,
    PROP_OUTLINE_COLOR,
    PROP_OUTLINE_OPA,
    PROP_OUTLINE_WIDTH,
    PROP_OUTLINE_PAD,
    PROP_RADIUS,
    PROP_TEXT_COLOR,
    PROP_TEXT_OPA,
    PROP_PAD_LEFT,
    PROP_PAD_RIGHT,
    PROP_PAD_TOP,
    PROP_PAD_BOTTOM,
    PROP_COLOR_FILTER_OPA, // darkens every colour of the part and its children's (the pressed look)
    PROP_SHADOW_COLOR,
    PROP_SHADOW_OPA,
    PROP_SHADOW_WIDTH,
    PROP_SHADOW_OFS_Y,
    PROP_TRANSFORM_WIDTH,  // grows the drawn part on the left and right
    PROP_TRANSFORM_HEIGHT, // and on the top and bottom, leaving its layout
    PROP_COUNT
};

inline uint32_t selector_part(uint32_t selector)
{
    return selector & 0xFF0000u;
}

inline lv_state_t selector_state(uint32_t selector)
{
    return static_cast<lv_state_t>(selector & 0xFFFFu);
}

// The value for the part in the object's current state: the matching style whose
// state is the most specific wins (local styles before the theme's on a tie);
// inherited properties then come from the parent; else the default.
int32_t style_get_num(const lv_obj_t *obj, uint32_t part, uint8_t prop);

inline lv_color_t style_get_color(const lv_obj_t *obj, uint32_t part, uint8_t prop)
{
    lv_color_t c;
    c.full = static_cast<uint32_t>(style_get_num(obj, part, prop));
    return c;
}

// A colour property with the part's colour filter applied.
lv_color_t style_get_color_filtered(const lv_obj_t *obj, uint32_t part, uint8_t prop);

// Sets a local property and redraws the object.
void style_set_local(lv_obj_t *obj, uint8_t prop, int32_t value, uint32_t selector);

#endif
